// tests/support/TestSupport.cpp — fixture and helpers shared by the suites.
#include "tests/support/TestSupport.h"

#include "core/FloatFault.h"
#include "core/Memory.h"
#include "core/Text.h"
#include "formula/TransferTable.h"
#include "plot/DotFont.h"
#include "plot/PlotEngine.h"
#include "app/FileCommands.h"
#include "tests/support/ProcessState.h"

namespace qor::test {

namespace {

// Fails the test when `state` differs from what `reset` makes of it, and leaves it reset.
template <class State>
void ExpectAtStartupValue(State& state, void (*reset)(), const char* name) {
    if (ResetLeftChanged(state, reset)) {
        ADD_FAILURE() << name << " was left changed by this test; restore it before the test ends";
    }
}

}  // namespace

void QorTest::SetUp() {
    SetMessageSink(&sink);
    InitTransferTable();
    ResetProcessState();
    ClearFloatFaults();
    bytesAtStart = AllocatedBytes;
}

void QorTest::TearDown() {
    ExpectAtStartupValue(gCompilation, ResetCompilationState, "gCompilation");
    ExpectAtStartupValue(gPlot, ResetPlotSettings, "gPlot");
    ExpectAtStartupValue(gText, ResetTextSettings, "gText");
    // Before the byte count: the buffer of the file commands holds counted bytes.
    ExpectAtStartupValue(gConfigFiles, ResetConfigFileState, "gConfigFiles");
    ExpectAtStartupValue(RealDigits, ResetRealDigits, "RealDigits");
    InitTransferTable();  // the names a test stored belong to the table, not to a leak
    EXPECT_EQ(AllocatedBytes, bytesAtStart) << "counted bytes leaked by this test";
    SetMessageSink(nullptr);
}

std::string Cp(std::string_view utf8) {
    return Utf8ToCp1252(utf8);
}

}  // namespace qor::test
