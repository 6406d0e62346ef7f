// app/RootLocusWindow.h — the window "Lieu des racines" without its widgets: its fields, "Tracer",
// the read-out of the cursor along the branches and the gain a click fixes, "Valider K", and its
// two views in the plot window (the locus, the closed loop's step response).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "algebra/RootLocus.h"
#include "app/ToolPlot.h"
#include "responses/LocusStep.h"

namespace qor {

// The window's edits (Windows-1252) and its box.
struct RootLocusFields {
    std::string formulaText;  // the open loop L
    bool negative = false;    // the locus for K < 0
    std::string gainText;     // the chosen gain K; empty: none yet
    std::string nameText = "K";
};

// How near a branch the cursor must be for its read-out, in pixels of the screen.
inline constexpr int LocusReadRadius = 12;

// "Gain incorrect \"<text>\" : attendu un nombre (par exemple 4.06)".
[[nodiscard]] std::string LocusGainMessage(std::string_view text);

// The closed-loop poles as the read-out's table lists them, one row per real pole or conjugate
// pair ("-0.5 \xB1 3.122499j"), by natural pulsation, with the multiplicity in words (" (double)"),
// the damping ("-" without one) and the natural pulsation ("infini" for z = 0), 7 digits.
[[nodiscard]] std::vector<std::vector<std::string>> LocusPoleRows(std::vector<AnalysedRoot> poles);

class RootLocusWindow {
public:
    // L the name the inspector shows (1/(p*(p+2)*(p+5)) when it shows none), K > 0, no gain,
    // the name "K".
    [[nodiscard]] static RootLocusFields InitialFields(std::string_view inspectorName);

    // "Tracer": the gain text read when there is one (LocusGainMessage otherwise), then the locus
    // of K·L (RootLocus, which shows its refusals). The first failure is shown through ShowError
    // and returned, the window keeping what it showed. On success the gain of the text, if any,
    // is the fixed gain, its poles marked on the picture. Empty on success.
    std::string Draw(const RootLocusFields& fields);

    [[nodiscard]] bool HasLocus() const { return m_state != nullptr; }
    // The figures of the last locus drawn; only when HasLocus().
    [[nodiscard]] const RootLocusFigures& Figures() const;
    // Its report (LocusReport); empty without a locus.
    [[nodiscard]] std::vector<std::string> Report() const;

    // The gain fixed by a click or by the gain text, when there is one; as the gain's edit shows
    // it (7 digits), empty without one.
    [[nodiscard]] std::optional<double> FixedGain() const;
    [[nodiscard]] std::string FixedGainText() const;
    // The closed loop at the fixed gain (LocusGainReport); empty without one.
    [[nodiscard]] std::vector<std::string> GainReport() const;
    // The gain text read (LocusGainMessage, shown, when it does not read; nothing then changes)
    // and fixed. Empty on success.
    std::string ChooseGain(const RootLocusFields& fields);

    // The cursor's read-out on the locus view (the view's ToolReadout): within LocusReadRadius
    // (times the pixel ratio) of a branch, "K = ..." at the nearest point of a branch, "Point : ..."
    // that point, the closed loop's stability ("Boucle ferm\xE9e : stable", "instable (2 p\xF4les
    // instables)", "\xE0 la limite") and a table "P\xF4le", "zeta", "wn (rad/s)" of every
    // closed-loop pole at that gain (LocusPoleRows), each marked on the picture; elsewhere what to
    // do, or the fixed gain, its stability and its poles.
    [[nodiscard]] ToolReading Read(const ToolCursor& cursor) const;
    // A click there: the gain read becomes the fixed gain and its poles are marked; true when it
    // did (near a branch), so that the view is drawn again.
    bool Click(const ToolCursor& cursor);

    // The view of the last locus for the plot window: one graph (DrawRootLocus at the window's
    // zoom, the fixed gain's poles marked), the read-out and click above, titled
    // "Lieu des racines : " and the formula, saved as "Lieu des racines.png". Only when
    // HasLocus().
    [[nodiscard]] ToolPlot Plot() const;

    // Before "Valider K": the question to ask when the name (blanks removed, upper-cased, as a
    // script line takes it) already names a transfer other than that constant: "Le transfert K
    // existe d\xE9j\xE0 : le remplacer par la constante 4.060673 ?"; empty otherwise (and when the
    // gain does not read).
    [[nodiscard]] std::string KeepGainQuestion(const RootLocusFields& fields) const;
    // "Valider K": the gain text read (LocusGainMessage), the name checked as a script line's
    // destination ("Nom du gain : " and the script's reason: "Nom r\xE9serv\xE9 : P", "Destination
    // incorrecte : 2K", "Table des transferts pleine (50 noms)", ...), then the constant K stored
    // under it in the table, the gain fixed, and the closed loop K·L/(1 + K·L) computed: its step
    // response (ComputeLocusStep) and the analysis of K·L. "Tracez d'abord le lieu des racines"
    // without a locus. Failures are shown through ShowError and returned, the table unchanged.
    // On success the name text is rewritten as stored. Empty on success.
    std::string KeepGain(RootLocusFields& fields);

    [[nodiscard]] bool HasKeptGain() const { return m_kept != nullptr; }
    // What "Valider K" found: "K = ... rang\xE9 dans la table sous le nom K", the closed loop at
    // that gain (LocusGainReport), then "Boucle ouverte K.L :" and its margins (MarginLines).
    // Empty before.
    [[nodiscard]] std::vector<std::string> KeptReport() const;
    // What the step response's view says beside it: the first line of the report, "Boucle
    // ouverte K.L :" and its three margins, the closed loop's stability, the step figures.
    [[nodiscard]] std::vector<std::string> KeptSummary() const;
    // Whether the step response of the kept gain's closed loop could be computed (else
    // KeptReport says why), and the view of it: one graph (DrawLocusStep), the summary beside it,
    // titled "Boucle ferm\xE9e pour K = ... : r\xE9ponse indicielle", saved as "Boucle fermee.png".
    [[nodiscard]] bool HasKeptStep() const;
    [[nodiscard]] ToolPlot StepPlot() const;
    // The kept gain's closed loop: its poles, step figures and samples; null before "Valider K".
    [[nodiscard]] const LocusStep* KeptStep() const;

    struct LocusState;
    struct KeptState;

private:
    std::shared_ptr<LocusState> m_state;
    std::shared_ptr<const KeptState> m_kept;
};

}  // namespace qor
