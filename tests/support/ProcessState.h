// tests/support/ProcessState.h — every process-wide state of the library back at its start-up
// value, shared by the library fixture and the window suites.
#pragma once

#include "core/Text.h"
#include "formula/TransferTable.h"
#include "plot/DotFont.h"
#include "plot/PlotEngine.h"
#include "plot/PlotWindow.h"
#include "storage/ConfigFile.h"

namespace qor::test {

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
