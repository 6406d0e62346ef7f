// tests/support/TestSupport.h — the capture sink, EXPECT_FATAL and the clean-state fixture.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/Messages.h"
#include "tests/support/CaptureSink.h"

namespace qor::test {

// Resets every module's state (ResetProcessState and the transfer table), installs a
// CaptureSink, and checks in TearDown that the test released every counted byte it allocated
// and left gCompilation, gPlot, gText, gConfigFiles and RealDigits at their start-up values.
class QorTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    CaptureSink sink;
    std::int64_t bytesAtStart = 0;
};

// The UTF-8 text of a test source turned into the library's Windows-1252.
std::string Cp(std::string_view utf8);

}  // namespace qor::test

// The statement ends in FatalError with exactly `expectedText`.
#define EXPECT_FATAL(statement, expectedText)                                   \
    do {                                                                        \
        bool qorFatalSeen = false;                                              \
        try {                                                                   \
            statement;                                                          \
        } catch (const ::qor::FatalRaised& qorFatal) {                          \
            qorFatalSeen = true;                                                \
            EXPECT_EQ(qorFatal.text, std::string(expectedText));                \
        }                                                                       \
        EXPECT_TRUE(qorFatalSeen) << "FatalError expected: " << (expectedText); \
    } while (false)
