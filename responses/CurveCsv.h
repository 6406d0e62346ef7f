// responses/CurveCsv.h — the results of the last curves command as CSV text, for the command
// line tool's --csv output.
#pragma once

#include <string>

#include "responses/FrequencyCurves.h"
#include "responses/TimeSimulation.h"

namespace qor {

// "w,re1,im1,gain1,phase1,re2,...", then one row per pulsation; every real in its shortest
// round-trip form (FormatRoundTrip), rows ending in LF. Gain (dB) and phase (degrees) are those
// of the Bode plot over the whole grid: the phase chain starts from -90 at the first pulsation.
[[nodiscard]] std::string FrequencyCsv(const FrequencyResults& results);

// "curve,t,y", then one row per stored point of each curve, curves in memo order.
[[nodiscard]] std::string TimeCsv(const TimeResults& results);

}  // namespace qor
