#pragma once
// The Windows test programs' checks: each failed one is printed, and the
// program's result counts them.

#include <cstdio>

namespace win_checks {

inline int failures = 0;

inline void check(bool condition, const char* what) {
    if (!condition) {
        std::printf("FAIL: %s\n", what);
        ++failures;
    }
}

// The program's exit code, after the summary line.
inline int finish(const char* passed) {
    if (failures != 0) {
        std::printf("%d failures\n", failures);
        return 1;
    }
    std::printf("%s\n", passed);
    return 0;
}

}  // namespace win_checks
