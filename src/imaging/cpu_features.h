#pragma once
// What the processor offers beyond the build's baseline, asked once per process; the vector
// kernels choose their loops by it at run time.

namespace mw {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
inline bool cpuHasAvx2()
{
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}
#endif

} // namespace mw
