// app/SampledLoopWindow.h — the window "Boucle échantillonnée" without its widgets: its fields,
// its command "Tracer", the figures it lists and the view the plot window shows.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/ToolPlot.h"
#include "responses/SampledLoop.h"

namespace qor {

// The window's edits, Windows-1252.
struct SampledLoopFields {
    std::string plantText;       // G, a continuous formula (its delay is the stored transfers')
    std::string controllerText;  // C, a formula in z, or a constant
    std::string periodText;      // T in s; C's own period when C uses stored discrete transfers
    std::string durationText;    // s; empty: DefaultSampledPeriods periods
};

// One line of the figures table: the figure, then its value on y(t) and on the samples.
struct SampledFigureRow {
    std::string label;
    std::string continuous;
    std::string sampled;
};

class SampledLoopWindow {
public:
    // G the name the inspector shows (the loop of the course, 1/(p*(p+1)), when it shows none),
    // C "1", T "1", the duration empty.
    [[nodiscard]] static SampledLoopFields InitialFields(std::string_view inspectorName);

    // "Tracer": G compiled (it must be continuous), C compiled (discrete, or a constant of the
    // continuous kind without delay), T the period of the stored discrete transfers C uses, else
    // read from its text (a constant, or a formula of z alone such as (1-0.5/z)/(1-1/z)),
    // the duration read (empty: 20 periods), then SimulateSampledLoop. The first failure is shown
    // through ShowError and returned, the window keeping what it showed; the compilation messages
    // follow "Proc\xE9d\xE9 G : " or "Correcteur C : ". Other messages:
    //   "Proc\xE9d\xE9 G : il doit \xEAtre continu (en p)"
    //   "Correcteur C : il doit \xEAtre discret (en z) ou constant"
    //   "P\xE9riode d'\xE9chantillonnage incorrecte", "Dur\xE9e incorrecte"  texts that do not read
    // and those of SimulateSampledLoop. On success the period and duration texts are rewritten
    // with 10 digits (the period C's own when it has one). Empty on success.
    std::string Draw(SampledLoopFields& fields);

    [[nodiscard]] bool HasLoop() const { return m_loop != nullptr; }
    // The last loop drawn; only when HasLoop().
    [[nodiscard]] const SampledLoop& Loop() const { return *m_loop; }
    // Whether C used stored discrete transfers, so that their period was used whatever the period
    // text said.
    [[nodiscard]] bool PeriodFromController() const { return m_periodFromController; }

    // The figures side by side, 7 digits: "Valeur finale", "Temps de mont\xE9" "e (10-90 %)",
    // "D\xE9passement", "Pic", "Instant du pic", "Temps de r\xE9ponse \xE0 5 %", "Temps de
    // r\xE9ponse \xE0 2 %"; "-" where a figure does not exist, "non atteint" for a time not
    // reached within the duration. Empty without a loop.
    [[nodiscard]] std::vector<SampledFigureRow> Figures() const;
    // What the table does not say: the period, the delay, the stability of the closed loop and
    // why figures are missing. Empty without a loop.
    [[nodiscard]] std::vector<std::string> Summary() const;

    // The view of the last loop for the plot window: two graphs (DrawSampledLoopPlot), saved as
    // "Boucle echantillonnee.png". Only when HasLoop().
    [[nodiscard]] ToolPlot Plot() const;

private:
    std::shared_ptr<const SampledLoop> m_loop;
    bool m_periodFromController = false;
};

// The report of a loop, one item a line (Windows-1252): the summary, then each figure as
// "label : y(t) continuous ; y(kT) sampled".
[[nodiscard]] std::vector<std::string> SampledLoopReport(const SampledLoopWindow& window);

}  // namespace qor
