/*
 * Finds out once per process which vector instructions may be used, so that callers can choose
 * between the vector kernels and plain code.
 */
#include "veltrana-neural/cpu.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <cstdint>

namespace veltrana::neural::cpu {

namespace {

Features detect() {
    Features f;
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return f;
    const bool osxsave = (c >> 27) & 1;
    const bool avx = (c >> 28) & 1;
    const bool fma = (c >> 12) & 1;
    const bool f16c = (c >> 29) & 1;
    // Without OSXSAVE the xgetbv below would raise an illegal-instruction fault, so this test must
    // come first.
    if (!osxsave || !avx) return f;
    std::uint32_t lo = 0, hi = 0;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    // The system saves the SSE and AVX register state across switches.
    if ((lo & 0x6) != 0x6) return f;
    f.fma = fma;
    f.f16c = f16c;
    // AVX2 is reported in leaf 7, which older processors lack; fma and f16c stay set without it.
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d)) f.avx2 = (b >> 5) & 1;
#endif
    return f;
}

}  // namespace

const Features& features() {
    static const Features f = detect();
    return f;
}

}  // namespace veltrana::neural::cpu
