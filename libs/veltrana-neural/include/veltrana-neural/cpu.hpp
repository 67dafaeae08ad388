#pragma once
// The processor features the models choose their paths by, detected once
// per process (cpuid, and xgetbv for the operating system's saving of the
// wide registers).

namespace veltrana::neural::cpu {

struct Features {
    bool avx2 = false;
    bool fma = false;
    bool f16c = false;
};

const Features& features();

}  // namespace veltrana::neural::cpu
