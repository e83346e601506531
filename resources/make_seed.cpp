// SPDX-License-Identifier: GPL-3.0-or-later
// Build-time tool: writes the seed database that the program embeds and copies
// out as calc.db on first use.
#include "store/CalcSchema.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seed <output.db>\n");
        return 2;
    }
    // Built beside the target and renamed, so a failed run leaves no
    // half-made seed for the next build to embed. The partial name is this
    // run's own: a parallel build may run the rule twice at once (two
    // targets embed the seed), and two writers of one file fail.
    const std::string target = argv[1];
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::string partial = target + "." + std::to_string(now) + "-"
        + std::to_string(reinterpret_cast<std::uintptr_t>(&now)) + ".partial";
    std::remove(partial.c_str());
    const std::string error = CalcSchema::createSeedDatabase(partial.c_str());
    if (!error.empty()) {
        std::fprintf(stderr, "make_seed: %s\n", error.c_str());
        std::remove(partial.c_str());
        return 1;
    }
    // POSIX rename replaces the target at once; Windows' needs it gone.
    if (std::rename(partial.c_str(), target.c_str()) != 0) {
        std::remove(target.c_str());
        if (std::rename(partial.c_str(), target.c_str()) != 0) {
            std::perror("make_seed");
            std::remove(partial.c_str());
            return 1;
        }
    }
    return 0;
}
