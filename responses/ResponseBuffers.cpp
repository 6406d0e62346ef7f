// responses/ResponseBuffers.cpp — FreeAll over the frequency and time results.
#include "responses/ResponseBuffers.h"

#include "responses/FrequencyCurves.h"
#include "responses/TimeSimulation.h"

namespace qor {

void FreeAll() {
    FreeTimeCurves();
    FreeFrequencyVectors();
}

}  // namespace qor
