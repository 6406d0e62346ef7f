// responses/FrequencyCurves.h — the frequency results, the compilation of the curves' formulas and
// the conversions the frequency plots use.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Memory.h"
#include "formula/Parser.h"
#include "responses/PlotAids.h"

namespace qor {

inline constexpr int MaxCurves = 4;     // formulas (curves) per frequency or time command
inline constexpr int MaxPoints = 5000;  // grid points of a frequency command, stored points of a time curve
inline constexpr int DefaultPointCount = 250;  // initial text of the points field

// Curve j (1-based) is drawn in CurveColors[CurveColorIndex(j)], colours as 0xRRGGBB:
// black, green, purple, aqua, red, gray.
inline constexpr std::array<std::uint32_t, 6> CurveColors = {0x000000, 0x008000, 0x800080,
                                                             0x00FFFF, 0xFF0000, 0x808080};
[[nodiscard]] constexpr int CurveColorIndex(int curve) {
    return (curve - 1) % 6;
}

// 0-based position in the per-curve arrays of the results of curve 1..MaxCurves.
[[nodiscard]] constexpr std::size_t CurveSlot(int curve) {
    return static_cast<std::size_t>(curve - 1);
}

// The item index of the plot-type combo plus one.
enum class FreqPlotType : std::int32_t {
    Bode = 1,
    Black = 2,
    Nyquist = 3,
    PoleZero = 4,  // "Poles et Zeros": the roots of each formula in its plane
};
inline constexpr FreqPlotType PlotBode = FreqPlotType::Bode;
inline constexpr FreqPlotType PlotBlack = FreqPlotType::Black;
inline constexpr FreqPlotType PlotNyquist = FreqPlotType::Nyquist;
inline constexpr FreqPlotType PlotPoleZero = FreqPlotType::PoleZero;

// The one set of frequency results, read by the plot window's repaint and released by FreeAll.
// Between commands the vectors are null. After a successful OkFreqClick:
//   pulsations[0..N-1]: the grid in rad/s, increasing geometrically from W0 (pulsations[0] is
//     exactly W0; the last is W1 only to rounding);
//   re[CurveSlot(c)][0..N-1], im[CurveSlot(c)][0..N-1]: real and imaginary parts of curve c at
//     those pulsations, for c = 1..curveCount. All four pairs are allocated; those of curves
//     beyond curveCount hold zeros.
// What the Bode and Black drawings derive from each stored result, formed by the first repaint
// after a command and kept until the results are released, so that a zoom or a resize draws
// again without a logarithm or an arctangent per point. Plain memory, outside the counted
// allocator: it is a copy of what the results already say.
struct StoredPoints {
    std::array<std::vector<double>, MaxCurves> gain;         // dB, per result index 0..count-1
    std::array<std::vector<double>, MaxCurves> principal;    // PrincipalPhase, degrees
    std::array<std::vector<unsigned char>, MaxCurves> zero;  // re = im = 0
    std::vector<double> lnW;                                 // ln(pulsation)
    int count = 0;                                           // result indexes held; 0 when nothing is held
    int curves = 0;

    void Forget();
    // Derives indexes 0..n-1 of curves 1..curveCount, which must exist in the vectors.
    void Compute(const Vector<double>& pulsations, const std::array<Vector<double>, MaxCurves>& re,
                 const std::array<Vector<double>, MaxCurves>& im, int n, int curveCount);
};

struct FrequencyResults {
    Vector<double> pulsations;
    std::array<Vector<double>, MaxCurves> re;
    std::array<Vector<double>, MaxCurves> im;
    std::int32_t pointCount = DefaultPointCount;  // N; survives between commands
    std::int32_t curveCount = 0;                  // memo lines of the last command, 0..4
    FreqPlotType plotType = PlotBode;             // of the last command
    StoredPoints stored;                          // emptied with the vectors
    FrequencyAids aids;                           // of the last command; emptied with the vectors
};

extern FrequencyResults gFrequencyResults;
// Releases the vectors of gFrequencyResults (each becomes null; harmless when already null).
void FreeFrequencyVectors();
// Releases the vectors and gives every field its initial value (N 250, plot type Bode).
void ResetFrequencyResults();

// The compiled formulas of one command: slot CurveSlot(c) holds line c.
using CurveLists = std::array<InstructionList, MaxCurves>;
void FreeCurveLists(CurveLists& lists);

// Compiles the memo lines into the list slots (any list left there is released first).
// Refusals, in this order: more than 4 lines, "Vous pouvez tracer 4 Courbes au maximum"
// (nothing compiled); a line whose first 250 characters are more than 230, "Ligne Trop Longue";
// the compiler's message (an empty line gives "Instruction Vide"). With more than one line these
// two are prefixed " Courbe n°" + line number + ":". Stops at the first failure; the caller
// releases the lists. The time command also passes `kinds` and `periods`: after each line's
// compilation (failed or not) kinds[slot] := ResultKindCode and, when that is DiscreteKind,
// periods[slot] := CommonPeriod.
[[nodiscard]] std::string CompileCurveFormulas(const std::vector<std::string>& lines, CurveLists& lists,
                                               std::array<std::int32_t, MaxCurves>* kinds = nullptr,
                                               std::array<double, MaxCurves>* periods = nullptr);

// v[first] := w0 and every next element := the previous one times (w1/w0)^(1/(last-first)),
// accumulated (so v[last] equals w1 only approximately); the ratio is 1 when first >= last.
void PulsationGrid(Vector<double>& v, int first, int last, double w0, double w1);

struct GainPhaseValue {
    double gain = 0.0;   // dB
    double phase = 0.0;  // degrees
};

// Gain 20·log10|re + j·im| in dB; the phase in degrees is the representative of the argument
// nearest to `reference` (ties to the lower one), so reference - 180 <= phase <= reference + 180.
// re = im = 0 gives -200 dB and the reference itself. A reference that is not finite or lies
// beyond 1e15 degrees leaves the principal angle, in -90..270.
[[nodiscard]] GainPhaseValue GainPhase(double re, double im, double reference);

// The parts of GainPhase: the gain (-200 dB for re = im = 0), the angle in degrees before the
// phase chain (-90..270; for re = im = 0 GainPhase gives the reference instead), and the
// representative of an angle nearest to the reference.
[[nodiscard]] double Gain(double re, double im);
[[nodiscard]] double PrincipalPhase(double re, double im);
[[nodiscard]] double ContinuePhase(double phase, double reference);

// Bounds of one curve's coordinates; "x" is the first coordinate (phase in degrees, or the
// Nyquist x) and "y" the second (gain in dB, or the Nyquist y).
struct CurveBounds {
    double xMin = 0.0;
    double xMax = 0.0;
    double yMin = 0.0;
    double yMax = 0.0;
};

// Coordinates of one curve over the result indexes first..last (0-based, inclusive) into
// x[1..last-first+1] and y[1..last-first+1], which the caller allocated at least that long:
// - Bode and Black: x = phase (degrees), y = gain (dB) from GainPhase, the reference being -90
//   for index `first` and the previous point's phase afterwards (a continuous phase);
// - Nyquist ("LinLog"): x, y = re, im, scaled by (log10(m) + 1)/m when the modulus m > 1, so
//   radii up to 1 are linear and larger ones become 1 + log10(m) on the same angle.
// The bounds of x (unless xFixed) and of y (unless yFixed) are the minimum and maximum over the
// range; fixed bounds are left as passed.
void CurvePoints(FreqPlotType type, const Vector<double>& re, const Vector<double>& im, int first, int last,
                 bool xFixed, bool yFixed, Vector<double>& x, Vector<double>& y, CurveBounds& bounds);

// CurvePoints for Bode and Black from the derived points of `curve` (1-based), the same values.
void StoredCurvePoints(const StoredPoints& stored, int curve, int first, int last, bool xFixed, bool yFixed,
                       Vector<double>& x, Vector<double>& y, CurveBounds& bounds);

// Grid steps of the Bode and Black plots: the first of 0.1, 0.5, 1, 5, 10, 20, 50 dB (resp.
// 0.5, 1, 5, 10, 45, 90, 180, 360 degrees) giving at most `maxIntervals` intervals over
// min..max, else the largest. The plotting library's limit is 15.
[[nodiscard]] double GainGridStep(double min, double max, int maxIntervals = 15);
[[nodiscard]] double PhaseGridStep(double min, double max, int maxIntervals = 15);

// A whole decimal integer: leading blanks, an optional sign, digits, nothing after, within
// 32 bits. False otherwise.
[[nodiscard]] bool ReadInteger(std::string_view text, std::int32_t& value);

}  // namespace qor
