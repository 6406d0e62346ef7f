// core/FloatFault.h — floating-point faults turned into a command's message.
#pragma once

#include <string>

namespace qor {

// The platform the system was designed for traps division by zero, overflow and invalid
// operations and abandons the command. Here every toolkit-free command clears the status flags
// when it starts (ClearFloatFaults) and, at the points where a result would be kept, asks
// FloatFaultMessage whether a fault happened since; if so it keeps nothing and reports the
// message. The algebra itself never branches on faults.
void ClearFloatFaults();

// Empty when no fault was raised since the last ClearFloatFaults; otherwise, the first that
// applies of "Division par zéro en virgule flottante", "Dépassement de capacité en virgule
// flottante" and "Opération en virgule flottante invalide" (Windows-1252).
[[nodiscard]] std::string FloatFaultMessage();

}  // namespace qor
