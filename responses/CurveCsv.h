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
// When the command drew the asymptotes, each curve's phase is followed by asym_gain1 and
// asym_phase1 (of that curve): the straight-line gain in dB and phase in degrees at each pulsation
// (AsymptoticGainDb, AsymptoticPhaseWithDelayDeg in steps or slopes as drawn), the phase on the
// turn nearest the exact one at the first pulsation.
[[nodiscard]] std::string FrequencyCsv(const FrequencyResults& results);

// The pole-zero map's roots: "curve,root,re,im,multiplicity,damping,natural_pulsation", then one
// row per distinct root of each curve (its zeros, then its poles, as the analysis sorts them),
// "zero" or "pole"; the damping and the natural pulsation are empty where they do not exist (a
// root at p = 0 or z = 1, the pulsation of z = 0).
[[nodiscard]] std::string PoleZeroCsv(const FrequencyResults& results);

// "curve,t,y", then one row per stored point of each curve, curves in memo order.
[[nodiscard]] std::string TimeCsv(const TimeResults& results);

}  // namespace qor
