// core/FloatFault.cpp — floating-point status flags read as command messages.
#include "core/FloatFault.h"

#include <cfenv>

namespace qor {

void ClearFloatFaults() {
    std::feclearexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID);
}

// A division by zero usually comes first and leaves infinities whose later sums are invalid,
// and an overflow likewise: the most specific fault is named.
std::string FloatFaultMessage() {
    const int raised = std::fetestexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID);
    if (raised & FE_DIVBYZERO) return "Division par z\xE9ro en virgule flottante";
    if (raised & FE_OVERFLOW) return "D\xE9passement de capacit\xE9 en virgule flottante";
    if (raised & FE_INVALID) return "Op\xE9ration en virgule flottante invalide";
    return {};
}

}  // namespace qor
