// tests/support/TestSupport.cpp — fixture and helpers shared by the suites.
#include "tests/support/TestSupport.h"

#include "core/FloatFault.h"
#include "core/Memory.h"
#include "core/Text.h"
#include "formula/TransferTable.h"

namespace qor::test {

void QorTest::SetUp() {
    SetMessageSink(&sink);
    InitTransferTable();
    StrictKinds = false;
    CommonPeriod = 1.0;
    ResultKindCode = 0;
    RealDigits = 5;
    ClearFloatFaults();
    bytesAtStart = AllocatedBytes;
}

void QorTest::TearDown() {
    InitTransferTable();  // the names a test stored belong to the table, not to a leak
    EXPECT_EQ(AllocatedBytes, bytesAtStart) << "counted bytes leaked by this test";
    SetMessageSink(nullptr);
}

std::string Cp(std::string_view utf8) { return Utf8ToCp1252(utf8); }

}  // namespace qor::test
