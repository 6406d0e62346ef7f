// tests/support/ProcessState.h — every process-wide state of the library back at its start-up
// value, shared by the library fixture and the window suites.
#pragma once

#include "core/Text.h"
#include "formula/TransferTable.h"
#include "plot/DotFont.h"
#include "plot/PlotEngine.h"
#include "plot/PlotWindowState.h"
#include "app/FileCommands.h"

namespace qor::test {

// Puts `state` back at what `reset` makes of it; true when it had been left otherwise.
template <class State>
bool ResetLeftChanged(State& state, void (*reset)()) {
    const State left = state;  // NOLINT(performance-unnecessary-copy-initialization): reset changes state
    reset();
    return !(left == state);
}

// The compilation state, the plot settings and current plot, the text settings, the plot
// window's state, the file commands' state (its buffer released) and RealDigits. The transfer
// table and the response buffers are the callers' to reset: they hold counted bytes.
inline void ResetProcessState() {
    ResetCompilationState();
    ResetPlotSettings();
    ResetTextSettings();
    ResetPlotWindowState();
    ResetConfigFileState();
    ResetRealDigits();
}

}  // namespace qor::test
