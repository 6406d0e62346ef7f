// core/WideVectors.cpp — the run-time choice of the AVX2 loops.
#include "core/WideVectors.h"

namespace qor {
namespace {

bool Detect() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

// A function-local static is set on first use, so callers running during static initialisation
// also get a valid setting.
bool& Enabled() {
    static bool enabled = WideVectorsSupported();
    return enabled;
}

}  // namespace

bool WideVectorsSupported() {
    static const bool supported = Detect();
    return supported;
}

bool WideVectorsEnabled() {
    return Enabled();
}

void SetWideVectors(bool enabled) {
    // A request to enable is ignored without AVX2, so the loops cannot be sent to instructions the
    // processor lacks.
    Enabled() = enabled && WideVectorsSupported();
}

}  // namespace qor
