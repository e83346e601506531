// SPDX-License-Identifier: GPL-3.0-or-later
// Build-time tool: writes the seed database that the program embeds and copies
// out as calc.db on first use.
#include "store/CalcSchema.h"

#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seed <output.db>\n");
        return 2;
    }
    // Built beside the target and renamed, so a failed run leaves no
    // half-made seed for the next build to embed.
    const std::string target = argv[1];
    const std::string partial = target + ".partial";
    std::remove(partial.c_str());
    const std::string error = CalcSchema::createSeedDatabase(partial.c_str());
    if (!error.empty()) {
        std::fprintf(stderr, "make_seed: %s\n", error.c_str());
        std::remove(partial.c_str());
        return 1;
    }
    std::remove(target.c_str());
    if (std::rename(partial.c_str(), target.c_str()) != 0) {
        std::perror("make_seed");
        return 1;
    }
    return 0;
}
