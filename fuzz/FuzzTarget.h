// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

// Each target is one function over arbitrary bytes. Built for libFuzzer it
// is the fuzzer's entry point and a broken promise aborts (a crash the
// fuzzer keeps); built into the ctest replay it is a plain function and a
// broken promise throws, so that the test names the file and the check.
#ifdef PC_LIBFUZZER
#define PC_FUZZ_TARGET(name) extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
#else
#define PC_FUZZ_TARGET(name) int fuzz##name(const std::uint8_t *data, std::size_t size)
#endif

namespace fuzzing {

[[noreturn]] inline void broken(const char *what, const char *file, int line)
{
#ifdef PC_LIBFUZZER
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    std::abort();
#else
    throw std::runtime_error(std::string(file) + ":" + std::to_string(line) + ": check failed: " + what);
#endif
}

// Reads an input as a sequence of small values; past the end it gives zeros.
class Bytes {
public:
    Bytes(const std::uint8_t *data, std::size_t size)
        : m_p(data)
        , m_end(data + size) {}
    bool empty() const { return m_p >= m_end; }
    std::size_t left() const { return std::size_t(m_end - m_p); }
    std::uint8_t byte() { return m_p < m_end ? *m_p++ : 0; }
    std::uint64_t word(int bytes)
    {
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v = (v << 8) | byte();
        return v;
    }
    // Up to `length` bytes (fewer at the end).
    std::string take(std::size_t length)
    {
        length = std::min(length, left());
        std::string s(reinterpret_cast<const char *>(m_p), length);
        m_p += length;
        return s;
    }

private:
    const std::uint8_t *m_p;
    const std::uint8_t *m_end;
};

} // namespace fuzzing

#define FUZZ_CHECK(cond)                                  \
    do {                                                  \
        if (!(cond))                                      \
            ::fuzzing::broken(#cond, __FILE__, __LINE__); \
    } while (false)
