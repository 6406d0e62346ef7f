// responses/FrequencyCurves.cpp — what the frequency command computes with: compilation of the
// curves, the grid, and the gain/phase and Nyquist conversions of its plots.
#include "responses/FrequencyCurves.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "core/FloatFault.h"
#include "core/Messages.h"
#include "core/Text.h"
#include "formula/TransferTable.h"
#include "formula/U_qor.h"
#include "responses/FreqEvaluate.h"
#include "responses/ResponseBuffers.h"

namespace qor {

// The one shared state of this code: the command fills its vectors, the repaint reads them, and
// `stored` and `aids` hold data derived from them that must be emptied whenever the vectors are.
FrequencyResults gFrequencyResults;

namespace {

// Larger than MaxLineLength on purpose: a line cut to 250 characters still exceeds 230, so cutting
// never turns a line that is too long into an acceptable one.
constexpr std::size_t LineCut = 250;  // characters of a memo line that are read
constexpr std::size_t MaxLineLength = 230;
// Below this limit neighbouring doubles are at most 0.125 apart, so adding or subtracting 360
// still changes the value and the loops of ContinuePhase end.
constexpr double MaxPhaseReference = 1e15;  // degrees

// |re + j·im| as √(re² + im²); when the sum of squares leaves the normal range (tiny or huge
// parts) it is formed without squaring, so a small nonzero value never gets modulus 0.
double Modulus(double re, double im) {
    const double squares = re * re + im * im;
    // With re = 1e-200 and im = 0 the squares underflow to 0, and hypot returns 1e-200 instead. A
    // NaN sum fails both comparisons and takes the same way out.
    if (squares >= DBL_MIN && squares <= DBL_MAX) return std::sqrt(squares);
    return std::hypot(re, im);
}

// Needs `steps` in ascending order and count of at least 1, since the first step that fits is
// taken and the last one is the fallback.
double FirstStepFitting(const double* steps, int count, double min, double max, int maxIntervals) {
    for (int i = 0; i < count; ++i) {
        if ((max - min) / steps[i] <= maxIntervals) return steps[i];
    }
    return steps[count - 1];
}

}  // namespace

void FreeFrequencyVectors() {
    FrequencyResults& f = gFrequencyResults;
    // The derived points go with the vectors: a drawing recomputes them only when they hold too
    // few points or curves, so left in place they would show the previous command's curves for new
    // results of the same size.
    f.stored.Forget();
    f.aids.Forget();
    FreeVector(f.pulsations, 0, f.pulsations.upper);
    for (std::size_t c = 0; c < MaxCurves; ++c) {
        FreeVector(f.re[c], 0, f.re[c].upper);
        FreeVector(f.im[c], 0, f.im[c].upper);
    }
}

void ResetFrequencyResults() {
    // Must precede the assignment, which overwrites the vectors' descriptors.
    FreeFrequencyVectors();
    gFrequencyResults = FrequencyResults{};
}

void FreeCurveLists(CurveLists& lists) {
    for (InstructionList& list : lists) ListFree(list);
}

std::string CompileCurveFormulas(const std::vector<std::string>& lines, CurveLists& lists,
                                 std::array<std::int32_t, MaxCurves>* kinds,
                                 std::array<double, MaxCurves>* periods) {
    FreeCurveLists(lists);
    if (lines.size() > MaxCurves) {
        return "Vous pouvez tracer " + FormatInt(MaxCurves) + " Courbes au maximum";
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string line = lines[i].substr(0, LineCut);
        std::string message = line.size() > MaxLineLength
                                  ? std::string("Ligne Trop Longue")
                                  : GenListeInst(line, lists[i], static_cast<int>(MaxTextLength));
        // gCompilation is overwritten by the next compilation, so its kind and period are copied
        // now, before a failure message can end the loop.
        if (kinds != nullptr) {
            (*kinds)[i] = gCompilation.ResultKindCode;
            if (gCompilation.ResultKindCode == DiscreteKind && periods != nullptr) {
                (*periods)[i] = gCompilation.CommonPeriod;
            }
        }
        if (message.empty()) continue;
        if (lines.size() > 1) {
            // The degree sign is the single Latin-1 byte B0. The literal ends right after it
            // because a hexadecimal escape would absorb a hex digit that followed.
            message = " Courbe n\xB0" + FormatInt(static_cast<long long>(i) + 1) + ":" + message;
        }
        return CutText(message);
    }
    return {};
}

void PulsationGrid(Vector<double>& v, int first, int last, double w0, double w1) {
    // The logarithm requires w1/w0 to be positive. For w0 = 1, w1 = 100 over indexes 0..2, the
    // ratio is exp(ln(100)/2) = 10, giving 1, 10, 100.
    const double ratio = first < last ? std::exp(std::log(w1 / w0) / (last - first)) : 1.0;
    // The running product stays in a register rather than being read back from the vector.
    double w = w0;
    v[first] = w;
    for (int i = first + 1; i <= last; ++i) {
        w *= ratio;
        v[i] = w;
    }
}

double Gain(double re, double im) {
    // Avoids log(0), whose minus infinity would spoil the plot bounds. It is not a floor: a
    // modulus of 1e-11 gives -220 dB.
    if (re == 0.0 && im == 0.0) return -200.0;
    return 20.0 * std::log(Modulus(re, im)) / std::log(10.0);
}

// Dividing by the modulus makes the 1e-12 thresholds relative to the size of the value. Zero must
// be handled by the caller, as 0/0 gives NaN here and ends in the last branch.
double PrincipalPhase(double re, double im) {
    const double m = Modulus(re, im);
    const double c = re / m;
    const double s = im / m;
    double angle;
    if (c > 1e-12) {
        angle = std::atan(s / c);
    } else if (c < -1e-12) {
        // atan cannot tell opposite quadrants apart, so the left half-plane gets half a turn more:
        // -1 - j gives 45 + 180 = 225 degrees, and -1 + j gives -45 + 180 = 135.
        angle = std::atan(s / c) + std::numbers::pi;
    } else {
        // On the imaginary axis s/c would divide by almost zero. The negative side gives -90 while
        // a point just left of it gives nearly 270; ContinuePhase absorbs that jump.
        angle = s > 0.0 ? std::numbers::pi / 2 : -std::numbers::pi / 2;
    }
    return angle * 180.0 / std::numbers::pi;
}

double ContinuePhase(double phase, double reference) {
    // A reference many turns away is first approached by whole turns at once, so that the steps
    // of 360 below stay few; one so large that 360 no longer changes it keeps the principal angle.
    if (std::isfinite(phase) && std::fabs(reference) < MaxPhaseReference) {
        if (std::fabs(reference - phase) > 360.0 * 1000.0) {
            phase += 360.0 * std::floor((reference - phase) / 360.0);
        }
        while (phase < reference) phase += 360.0;
        while (phase >= reference) phase -= 360.0;
        // Here phase lies in [reference - 360, reference), so the nearest candidate is it or the
        // next turn up. The strict comparison sends ties down: 90 against a reference of -90
        // becomes -270, both being 180 away.
        if (std::fabs(phase + 360.0 - reference) < std::fabs(phase - reference)) phase += 360.0;
    }
    return phase;
}

GainPhaseValue GainPhase(double re, double im, double reference) {
    if (re == 0.0 && im == 0.0) return {-200.0, reference};
    return {Gain(re, im), ContinuePhase(PrincipalPhase(re, im), reference)};
}

namespace {

void UpdateBounds(const Vector<double>& x, const Vector<double>& y, int count, bool xFixed, bool yFixed,
                  CurveBounds& bounds) {
    for (int j = 1; j <= count; ++j) {
        if (!xFixed) {
            // The first point replaces whatever bounds were passed in, so the caller's starting
            // values do not matter unless count is 0, which leaves them untouched.
            if (j == 1 || x[j] < bounds.xMin) bounds.xMin = x[j];
            if (j == 1 || x[j] > bounds.xMax) bounds.xMax = x[j];
        }
        if (!yFixed) {
            if (j == 1 || y[j] < bounds.yMin) bounds.yMin = y[j];
            if (j == 1 || y[j] > bounds.yMax) bounds.yMax = y[j];
        }
    }
}

}  // namespace

void CurvePoints(FreqPlotType type, const Vector<double>& re, const Vector<double>& im, int first, int last,
                 bool xFixed, bool yFixed, Vector<double>& x, Vector<double>& y, CurveBounds& bounds) {
    if (type == PlotNyquist) {
        for (int k = first, j = 1; k <= last; ++k, ++j) {
            const double m = Modulus(re[k], im[k]);
            if (m > 1.0) {
                // The scale is 1 at m = 1, so the two zones join without a step; m = 100 gives
                // 3/100, hence a radius of 3.
                const double scale = (std::log10(m) + 1.0) / m;
                x[j] = re[k] * scale;
                y[j] = im[k] * scale;
            } else {
                x[j] = re[k];
                y[j] = im[k];
            }
        }
    } else {
        // The gains and principal angles first, point by point; then the phase chain.
        std::vector<unsigned char> zero(static_cast<std::size_t>(std::max(last - first + 1, 0)));
        for (int k = first, j = 1; k <= last; ++k, ++j) {
            // Remembered separately because the 0.0 put in x for a zero value looks like a genuine
            // phase of 0.
            zero[j - 1] = re[k] == 0.0 && im[k] == 0.0;
            y[j] = Gain(re[k], im[k]);
            x[j] = zero[j - 1] ? 0.0 : PrincipalPhase(re[k], im[k]);
        }
        double reference = -90.0;
        for (int j = 1; j <= last - first + 1; ++j) {
            x[j] = zero[j - 1] ? reference : ContinuePhase(x[j], reference);
            // Each phase depends on the one before it, so this pass must run in index order.
            reference = x[j];
        }
    }
    UpdateBounds(x, y, last - first + 1, xFixed, yFixed, bounds);
}

void StoredPoints::Forget() {
    for (std::size_t c = 0; c < MaxCurves; ++c) {
        gain[c].clear();
        principal[c].clear();
        zero[c].clear();
    }
    lnW.clear();
    // A count of 0 is what makes the next Bode or Black drawing call Compute again.
    count = 0;
    curves = 0;
}

void StoredPoints::Compute(const Vector<double>& pulsations,
                           const std::array<Vector<double>, MaxCurves>& reParts,
                           const std::array<Vector<double>, MaxCurves>& imParts, int n, int curveCount) {
    Forget();
    const auto size = static_cast<std::size_t>(n);
    for (int c = 1; c <= curveCount; ++c) {
        const std::size_t slot = CurveSlot(c);
        gain[slot].resize(size);
        principal[slot].resize(size);
        zero[slot].resize(size);
        for (int k = 0; k < n; ++k) {
            const double re = reParts[slot][k];
            const double im = imParts[slot][k];
            zero[slot][k] = re == 0.0 && im == 0.0;
            gain[slot][k] = Gain(re, im);
            // The angle is kept before the phase chain, because the chain starts at the first
            // index drawn and so changes with the zoom.
            principal[slot][k] = zero[slot][k] ? 0.0 : PrincipalPhase(re, im);
        }
    }
    lnW.resize(size);
    for (int k = 0; k < n; ++k) lnW[k] = std::log(pulsations[k]);
    // Set last, so an allocation failure above leaves count at 0 and the partial data is not taken
    // for complete.
    count = n;
    curves = curveCount;
}

void StoredCurvePoints(const StoredPoints& stored, int curve, int first, int last, bool xFixed, bool yFixed,
                       Vector<double>& x, Vector<double>& y, CurveBounds& bounds) {
    const std::size_t slot = CurveSlot(curve);
    // The chain restarts at -90 for `first`, so a zoomed range may sit whole turns away from the
    // same points in the full drawing. Indexes up to `last` must be below stored.count.
    double reference = -90.0;
    for (int k = first, j = 1; k <= last; ++k, ++j) {
        y[j] = stored.gain[slot][k];
        x[j] = stored.zero[slot][k] ? reference : ContinuePhase(stored.principal[slot][k], reference);
        reference = x[j];
    }
    UpdateBounds(x, y, last - first + 1, xFixed, yFixed, bounds);
}

double GainGridStep(double min, double max, int maxIntervals) {
    static constexpr double steps[] = {0.1, 0.5, 1, 5, 10, 20, 50};
    // The 7 must match the length of `steps`. For -60..20 dB and 15 intervals, 5 dB would need 16,
    // so 10 dB is chosen.
    return FirstStepFitting(steps, 7, min, max, maxIntervals);
}

double PhaseGridStep(double min, double max, int maxIntervals) {
    static constexpr double steps[] = {0.5, 1, 5, 10, 45, 90, 180, 360};
    // For -270..-90 degrees and 15 intervals, a step of 10 would need 18, so 45 is chosen.
    return FirstStepFitting(steps, 8, min, max, maxIntervals);
}

bool ReadInteger(std::string_view text, std::int32_t& value) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Requires a digit directly after the sign, so "+-5" and "- 5" are refused.
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    const char* end = text.data() + text.size();
    std::uint32_t magnitude = 0;
    const auto [stop, error] = std::from_chars(text.data() + i, end, magnitude);
    // Refuses magnitudes beyond 32 unsigned bits and anything after the digits, trailing blanks
    // included; `value` is left unchanged on every refusal.
    if (error != std::errc() || stop != end) return false;
    // Widened to 64 bits before negating, since an unsigned negation would wrap. This lets
    // -2147483648 through, whose magnitude does not fit a signed 32-bit integer.
    const std::int64_t signedValue = negative ? -std::int64_t{magnitude} : std::int64_t{magnitude};
    if (signedValue < INT32_MIN || signedValue > INT32_MAX) return false;
    value = static_cast<std::int32_t>(signedValue);
    return true;
}

}  // namespace qor
