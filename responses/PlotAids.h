// responses/PlotAids.h — the figures of a control course drawn on the plots (margins, the
// Black–Nichols chart, the Nyquist criterion, the asymptotic Bode diagram, the step
// characteristics, the poles and zeros): which aids a command asked for, and the figures of
// each curve, all from the analysis of its formula (AnalyseFormulaQuietly), so that the drawing shows
// the numbers the analysis's report and JSON give.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "algebra/BodeAsymptotes.h"
#include "algebra/LoopAnalysis.h"

namespace qor {

// The aids of the frequency plots, each a check box of the frequency panel.
struct FrequencyAidFlags {
    bool margins = false;      // "Marges": Bode, Black and Nyquist
    bool nichols = false;      // "Abaque": Black
    bool criterion = false;    // "Crit\xE8re": Nyquist
    bool asymptotes = false;   // "Asymptotes": Bode, continuous transfers
    bool phaseSlopes = false;  // with the asymptotes: the phase in ±45°/decade segments, not steps
    friend bool operator==(const FrequencyAidFlags&, const FrequencyAidFlags&) = default;
};

// Any aid asked for.
[[nodiscard]] bool AnyAid(const FrequencyAidFlags& flags);

// The step characteristics of the time plot ("Caract\xE9ristiques"), a step response only; the
// settling band is ±5 %, or ±2 % with `narrowBand`.
struct StepAidFlags {
    bool figures = false;
    bool narrowBand = false;
    friend bool operator==(const StepAidFlags&, const StepAidFlags&) = default;
};

// What the aids draw of one curve: its analysis (the formula taken as an open loop L, closed by
// unity negative feedback for the margins, the chart and the criterion), L at the pulsations the
// drawing marks, and the straight-line diagram when it was asked for.
struct CurveAids {
    LoopAnalysis analysis;
    std::vector<Root> crossoverValues;   // L(jω) at analysis.crossovers[i].w (not finite: not drawn)
    std::optional<Root> resonanceValue;  // L at the closed loop's resonance pulsation
    std::optional<Root> bandwidthValue;  // L at its -3 dB bandwidth
    std::optional<BodeAsymptotes> asymptotes;
};

// The aids of the last frequency command: the flags kept to those of its plot type, and one
// CurveAids per curve when an aid is drawn or the plot is the pole-zero map (none otherwise).
struct FrequencyAids {
    FrequencyAidFlags flags;
    bool poleZero = false;
    std::vector<CurveAids> curves;
    void Forget();
};

// The step characteristics of the last time command, one set per curve when they are drawn.
struct TimeAids {
    StepAidFlags flags;
    std::vector<StepFigures> curves;
    void Forget();
};

// Analyses each memo line (AnalyseFormulaQuietly) and derives what the aids draw, into `out` (emptied
// first); nothing is analysed when no aid is asked for and `poleZero` is false. Returns the first
// refusal, empty on success: the analysis's message, or with the asymptotes AsymptotesOf's
// ("Diagramme asymptotique impossible : transfert discret (transferts continus seulement)"),
// prefixed " Courbe n\xB0" + line + ":" when there are several lines; for the pole-zero map,
// formulas of both kinds: "P\xF4les et z\xE9ros : courbes continues et discr\xE8tes
// m\xE9lang\xE9es (\xE0 tracer s\xE9par\xE9ment)". Nothing is shown.
[[nodiscard]] std::string ComputeFrequencyAids(const std::vector<std::string>& lines,
                                               const FrequencyAidFlags& flags, bool poleZero,
                                               FrequencyAids& out);

// The step figures of each memo line when `flags.figures`, into `out` (emptied first); refusals
// as above.
[[nodiscard]] std::string ComputeTimeAids(const std::vector<std::string>& lines, const StepAidFlags& flags,
                                          TimeAids& out);

// L(jω) of an analysed loop (its numerator, denominator, delay, kind and period).
[[nodiscard]] Root LoopValue(const LoopAnalysis& a, double w);

// The Nyquist criterion in words, in the dot font's letters (no accents), the three parts in
// `lines`: "P = 1 pole instable en BO", "N = -1 tour autour de -1", "Z = N + P = 0 pole instable en
// BF" (singular for -1, 0 and 1). When a count does not exist: "N indefini (L passe par -1)" or
// "N indefini (contour non fermable)" and "Z indefini". For a rational loop whose closed-loop
// poles say otherwise than Z, a fourth line "Poles de la BF : k instables" is added.
[[nodiscard]] std::vector<std::string> NyquistStatement(const LoopAnalysis& a);

// The same in one line: "P = 1, N = -1, Z = N + P = 0" (for one curve among several).
[[nodiscard]] std::string NyquistStatementLine(const LoopAnalysis& a);

// A figure of a picture: `digits` significant digits, a dot, "-" for the minus sign.
[[nodiscard]] std::string PictureNumber(double x, int digits = 3);

}  // namespace qor
