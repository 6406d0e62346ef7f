// tests/responses/ResponsesTest.h — the fixture of the response suites: clean results and a
// way to store transfers of a given kind and period.
#pragma once

#include <string>

#include "formula/Script.h"
#include "formula/TransferTable.h"
#include "responses/FrequencyCurves.h"
#include "responses/TimeSimulation.h"
#include "tests/support/TestSupport.h"

namespace qor::test {

class ResponsesTest : public QorTest {
protected:
    void SetUp() override {
        ResetFrequencyResults();
        ResetTimeResults();
        QorTest::SetUp();
    }
    void TearDown() override {
        ResetFrequencyResults();
        ResetTimeResults();
        ResetCompilationState();  // Define and the commands compile formulas
        QorTest::TearDown();
    }

    // Stores `formula` under `name`, then gives the slot the kind, period and delay.
    int Define(const std::string& name, const std::string& formula, int kind = ContinuousKind,
               double period = 1.0, double delay = 0.0) {
        const ScriptOutcome outcome = ExecuteScript({name + "=" + formula});
        EXPECT_EQ(outcome.failedLine, 0) << name << "=" << formula;
        const int k = FindTransfer(name);
        gTable.Kinds[k].kind = kind;
        gTable.Kinds[k].period = period;
        gTable.Transfers[k].delay = delay;
        return k;
    }
};

}  // namespace qor::test
