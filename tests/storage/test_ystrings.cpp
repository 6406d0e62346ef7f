// tests/storage/test_ystrings.cpp — the line buffer, its line splitting and the labelled fields.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/Memory.h"
#include "storage/Ystrings.h"
#include "tests/support/TestSupport.h"

namespace qor {
namespace {

// The target has no list, so field calls go to the buffer alone. TearDown also runs after a test
// that released the buffer itself, so ReleaseBuffer must accept one already released.
class YstringsTest : public test::QorTest {
protected:
    void TearDown() override {
        ReleaseBuffer(buffer);
        QorTest::TearDown();
    }

    // The buffer as LoadLines leaves it after a file of these bytes.
    void Load(std::string_view bytes) {
        // The copy below needs storage behind bytes.first. Nothing here checks the length, so the
        // bytes must fit the buffer's capacity.
        PrepareBuffer(buffer);
        std::memcpy(buffer.bytes.first, bytes.data(), bytes.size());
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(LoadLines(buffer, static_cast<std::int32_t>(bytes.size())));
    }
    // lastByte is the index of the last used byte, -1 when there is none, so the length is one
    // more.
    std::string Bytes() const { return {buffer.bytes.first, static_cast<std::size_t>(buffer.lastByte + 1)}; }
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (std::int32_t k = 1; k <= buffer.lineCount; ++k) lines.emplace_back(LineText(buffer, k));
        return lines;
    }

    LineBuffer buffer;
    FieldTarget target{nullptr, &buffer};
};

TEST_F(YstringsTest, WritingALabelledIntegerAppendsOneLine) {
    ClearBuffer(buffer);
    std::int32_t counter = 1;
    std::int32_t version = 1;
    ASSERT_TRUE(ReadWriteInteger(version, counter, target, "VERSION QOR :", FieldWrite));
    EXPECT_EQ(Bytes(), "VERSION QOR :1\r\n");
    // The text takes 14 bytes and CR LF two more, so the 16 bytes end at index 15.
    EXPECT_EQ(buffer.lastByte, 15);
    EXPECT_EQ(buffer.lineCount, 1);
    EXPECT_EQ(counter, 2);
    EXPECT_EQ(LineText(buffer, 1), "VERSION QOR :1");
}

TEST_F(YstringsTest, WritingPastTheEndPadsWithEmptyLines) {
    ClearBuffer(buffer);
    std::int32_t counter = 1;
    ASSERT_TRUE(WriteLabelled("1", counter, "A:", buffer));
    counter = 4;
    ASSERT_TRUE(WriteLabelled("2", counter, "B:", buffer));
    EXPECT_EQ(Bytes(), "A:1\r\n\r\n\r\nB:2\r\n");
    EXPECT_EQ(counter, 5);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"A:1", "", "", "B:2"}));
}

// A refused write must leave both the counter and the bytes as they were. Lines can be appended
// but not rewritten: with one line held, counter 1 is refused and 2 is the next to use.
TEST_F(YstringsTest, WriteRefusesWhatWouldNotReadBack) {
    ClearBuffer(buffer);
    std::int32_t counter = 1;
    ASSERT_TRUE(WriteLabelled("x", counter, "L:", buffer));
    // The label "L:" takes two of the 253 characters, so this value fills a line to the limit and
    // one more character goes over it.
    const std::string longest(MaxWrittenLineText - 2, 'n');
    struct Case {
        const char* what;
        std::int32_t counter;
        std::string text;
    };
    const Case cases[] = {
        {"counter 0", 0, "v"},
        {"negative counter", -3, "v"},
        {"a line it already holds", 1, "v"},
        {"254 characters", 2, longest + "n"},
        {"carriage return", 2, "a\rb"},
        {"line feed", 2, "a\nb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::int32_t k = c.counter;
        EXPECT_FALSE(WriteLabelled(c.text, k, "L:", buffer));
        EXPECT_EQ(k, c.counter);
        EXPECT_EQ(Bytes(), "L:x\r\n");
    }
    counter = 2;
    EXPECT_TRUE(WriteLabelled(longest, counter, "L:", buffer));  // 253 characters
    EXPECT_EQ(LineText(buffer, 2), "L:" + longest);
}

// CR LF closes a line rather than separating two, so a final one adds no empty line after it, and
// a file of one CR LF is one empty line. A last line without CR LF still counts.
TEST_F(YstringsTest, LoadLinesSplitsAtCrLfOnly) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"AB\r\nCD", {"AB", "CD"}},
        {"AB\r\nCD\r\n", {"AB", "CD"}},
        {"AB\r\nCD\r", {"AB", "CD\r"}},  // the lone CR goes when a value is read
        {"", {}},
        {"\r\n", {""}},
        {"\r\n\r\nX", {"", "", "X"}},
        {"A\rB\nC", {"A\rB\nC"}},
        {"\n\r\n", {"\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        Load(c.bytes);
        EXPECT_EQ(Lines(), c.lines);
        EXPECT_EQ(buffer.lastByte, static_cast<std::int32_t>(c.bytes.size()) - 1);
    }
}

TEST_F(YstringsTest, LoadLinesRefusesMoreLinesThanItCanNumber) {
    std::string bytes;
    for (std::int32_t k = 0; k < MaxBufferLines; ++k) bytes += "\r\n";
    Load(bytes);
    EXPECT_EQ(buffer.lineCount, MaxBufferLines);
    bytes += "x";
    // Load asserts success, so it can't be used for the refusal. The storage it prepared above is
    // still there, and the "x" after the last CR LF forms one line too many.
    std::memcpy(buffer.bytes.first, bytes.data(), bytes.size());
    EXPECT_FALSE(LoadLines(buffer, static_cast<std::int32_t>(bytes.size())));
    EXPECT_EQ(buffer.lineCount, 0);
}

TEST_F(YstringsTest, ReadTakesTheTextAfterTheLabelAnywhereInTheLine) {
    Load(
        "TRF(1).TECH : 1.00000000000000E+0000\r\n"
        "xx TRF(1).TECH : 2.5\r\n"
        "xA:5A:6\r\n"
        "TRF(1).TECH :\r\n"
        "TRF(1).RETARD : 3\r\n"
        "A: 7\r");
    double real = -1.0;
    std::int32_t counter = 1;
    ASSERT_TRUE(ReadWriteReal(real, counter, target, "TRF(1).TECH :", FieldRead));
    EXPECT_EQ(real, 1.0);
    ASSERT_TRUE(ReadWriteReal(real, counter, target, "TRF(1).TECH :", FieldRead));
    EXPECT_EQ(real, 2.5);
    EXPECT_EQ(counter, 3);

    std::int32_t integer = 99;
    // The label is first found at the second character, and what follows is "5A:6", not an
    // integer. The failure leaves the counter at 3, so the next call can read the same line as a
    // string.
    EXPECT_FALSE(ReadWriteInteger(integer, counter, target, "A:", FieldRead));
    EXPECT_EQ(integer, 99);
    std::string text = "kept";
    ASSERT_TRUE(ReadWriteString(text, 255, counter, target, "A:", FieldRead));
    EXPECT_EQ(text, "5A:6");

    // An empty value, then a label that is not in its line: the variable and counter stay.
    for (const char* label : {"TRF(1).TECH :", "RETARD :"}) {
        EXPECT_FALSE(ReadWriteReal(real, counter, target, label, FieldRead));
        EXPECT_EQ(real, 2.5);
        EXPECT_EQ(counter, 4);
    }
    counter = 5;
    EXPECT_FALSE(ReadWriteReal(real, counter, target, "TRF(1).TECH :", FieldRead));
    EXPECT_EQ(counter, 5);
    counter = 6;
    ASSERT_TRUE(ReadWriteInteger(integer, counter, target, "A:", FieldRead));
    EXPECT_EQ(integer, 7);  // the final CR is removed

    for (const std::int32_t outside : {0, -1, 7}) {
        counter = outside;
        EXPECT_FALSE(ReadWriteInteger(integer, counter, target, "A:", FieldRead));
        EXPECT_EQ(counter, outside);
    }
}

TEST_F(YstringsTest, ReadAcceptsLinesOf255BytesAndNoLonger) {
    // Label and 253 digits make 255 bytes. The second line has 256 and is refused, not cut, with
    // the counter left on it.
    const std::string fits = "K:" + std::string(253, '7');
    Load(fits + "\r\n" + fits + "7\r\n");
    std::string value;
    std::int32_t counter = 1;
    ASSERT_TRUE(ReadWriteString(value, 255, counter, target, "K:", FieldRead));
    EXPECT_EQ(value, std::string(253, '7'));
    EXPECT_FALSE(ReadWriteString(value, 255, counter, target, "K:", FieldRead));
    EXPECT_EQ(counter, 2);

    counter = 1;
    ASSERT_TRUE(ReadWriteString(value, 10, counter, target, "K:", FieldRead));
    EXPECT_EQ(value, std::string(10, '7'));  // cut to the caller's capacity
}

TEST_F(YstringsTest, IntegerValueTexts) {
    struct Case {
        const char* text;
        bool ok;
        std::int32_t value;
    };
    // Leading blanks and one sign are accepted, but anything after the digits, even a blank, is
    // refused. Values must fit 32 bits: 2147483647 passes, 2147483648 does not.
    const Case cases[] = {
        {" 12", true, 12},
        {"12", true, 12},
        {"-7", true, -7},
        {"+7", true, 7},
        {"  -0012", true, -12},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, std::numeric_limits<std::int32_t>::min()},
        {"12 ", false, 0},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999999", false, 0},
        {"", false, 0},
        {"  ", false, 0},
        {"-", false, 0},
        {"+-1", false, 0},
        {"--1", false, 0},
        {"1.0", false, 0},
        {"1e3", false, 0},
        {"0x10", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // No case expects 42, so a refused text that still changed the variable would show.
        std::int32_t value = 42;
        EXPECT_EQ(ReadFieldInteger(c.text, value), c.ok);
        EXPECT_EQ(value, c.ok ? c.value : 42);
    }
}

TEST_F(YstringsTest, RealValueTextHas23Characters) {
    struct Case {
        double x;
        const char* text;
    };
    // Rounding to 15 digits can carry into the exponent: 9.999999999999999e2 has 16 digits and
    // becomes 1.00000000000000E+0003. Negative zero is written like zero, with a blank for the
    // sign.
    const Case cases[] = {
        {1.0, " 1.00000000000000E+0000"},
        {0.0, " 0.00000000000000E+0000"},
        {-0.0, " 0.00000000000000E+0000"},
        {-0.25, "-2.50000000000000E-0001"},
        {2.0, " 2.00000000000000E+0000"},
        {1.0 / 3.0, " 3.33333333333333E-0001"},
        {-2.0 / 3.0, "-6.66666666666667E-0001"},
        {9.999999999999999e2, " 1.00000000000000E+0003"},
        {123456789012345678.0, " 1.23456789012346E+0017"},
        {1e300, " 1.00000000000000E+0300"},
        {-1.7976931348623157e308, "-1.79769313486232E+0308"},
        {5e-324, " 4.94065645841247E-0324"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = FormatFieldReal(c.x);
        EXPECT_EQ(text, c.text);
        // One place for the minus or blank, 16 for the mantissa with its point, then E, the
        // exponent's sign and four digits: 1 + 16 + 6 = 23.
        EXPECT_EQ(text.size(), 23u);
    }
}

TEST_F(YstringsTest, RealsReadBackTo15SignificantDigits) {
    ClearBuffer(buffer);
    const double values[] = {0.1, 1.0 / 3.0, -2.5e-7, 1e300, 5e-324, 12345.678901234567};
    // Only 15 digits are stored, so 1/3 comes back as 0.333333333333333, while 0.1 needs fewer
    // digits and is recovered exactly.
    const double expected[] = {0.1, 0.333333333333333, -2.5e-7, 1e300, 5e-324, 12345.6789012346};
    std::int32_t counter = 1;
    for (double v : values) ASSERT_TRUE(ReadWriteReal(v, counter, target, "R :", FieldWrite));
    counter = 1;
    for (const double e : expected) {
        double v = 0.0;
        ASSERT_TRUE(ReadWriteReal(v, counter, target, "R :", FieldRead));
        EXPECT_EQ(v, e);
    }
    // Text after the number, an exponent without digits, a lone sign and a value beyond the range
    // of double are refused, and v keeps its 8.0.
    for (const char* bad : {"1.5x", "1.5 ", "1e999", "1E", "-"}) {
        SCOPED_TRACE(bad);
        ReleaseBuffer(buffer);
        Load(std::string("R :") + bad);
        double v = 8.0;
        counter = 1;
        EXPECT_FALSE(ReadWriteReal(v, counter, target, "R :", FieldRead));
        EXPECT_EQ(v, 8.0);
    }
}

TEST_F(YstringsTest, NonFiniteRealsAndUnknownModesWriteNothing) {
    ClearBuffer(buffer);
    std::int32_t counter = 1;
    for (double v : {std::numeric_limits<double>::infinity(), std::nan("")}) {
        EXPECT_FALSE(ReadWriteReal(v, counter, target, "R :", FieldWrite));
    }
    std::int32_t i = 3;
    double r = 3.0;
    std::string s = "s";
    // 0 and 3 are neither FieldRead nor FieldWrite, so the calls must fail without touching the
    // counter or the buffer.
    for (const int mode : {0, 3}) {
        EXPECT_FALSE(ReadWriteInteger(i, counter, target, "I :", mode));
        EXPECT_FALSE(ReadWriteReal(r, counter, target, "R :", mode));
        EXPECT_FALSE(ReadWriteString(s, 255, counter, target, "S :", mode));
    }
    EXPECT_FALSE(ReadWriteInteger(i, counter, FieldTarget{}, "I :", FieldWrite));
    EXPECT_EQ(counter, 1);
    EXPECT_EQ(buffer.lineCount, 0);
}

TEST_F(YstringsTest, ListTargetIsServedBeforeTheBuffer) {
    std::vector<std::string> lines;
    const FieldTarget listOnly{&lines, nullptr};
    std::int32_t counter = 3;
    std::int32_t value = 5;
    // Entry k of the list stands at index k - 1, so writing entry 3 of an empty list adds two
    // empty ones before it.
    ASSERT_TRUE(ReadWriteInteger(value, counter, listOnly, "N :", FieldWrite));
    EXPECT_EQ(lines, (std::vector<std::string>{"", "", "N :5"}));
    EXPECT_EQ(counter, 4);
    counter = 3;
    value = 0;
    ASSERT_TRUE(ReadWriteInteger(value, counter, listOnly, "N :", FieldRead));
    EXPECT_EQ(value, 5);

    // An entry is cut to 254 characters when written, to 255 when read.
    counter = 1;
    std::string longText(300, 'w');
    // Unlike the buffer, the list lets an entry be rewritten: entry 1 exists already and is
    // replaced. With an empty label the whole entry is the value.
    ASSERT_TRUE(ReadWriteString(longText, 255, counter, listOnly, "", FieldWrite));
    EXPECT_EQ(lines[0].size(), 254u);

    // List and buffer: the same counter for each, the buffer's result decides.
    ClearBuffer(buffer);
    const FieldTarget both{&lines, &buffer};
    counter = 3;
    EXPECT_FALSE(ReadWriteInteger(value, counter, both, "N :", FieldRead));  // buffer has no line 3
    EXPECT_EQ(counter, 3);
    counter = 1;
    value = 6;
    ASSERT_TRUE(ReadWriteInteger(value, counter, both, "M :", FieldWrite));
    // The counter moves one step although two targets were written, because both use the same line
    // number.
    EXPECT_EQ(counter, 2);
    EXPECT_EQ(lines[0], "M :6");
    EXPECT_EQ(Bytes(), "M :6\r\n");
}

TEST_F(YstringsTest, AppendingBeyondTheBufferIsFatal) {
    ClearBuffer(buffer);
    const std::string line(MaxWrittenLineText, 'z');
    // A full line takes 253 characters and CR LF, 255 bytes. The line after the loop fills the
    // rest less 2 bytes for its own CR LF, so the capacity divided by 255 must leave a remainder
    // of at least 2.
    const std::int32_t fit = LineBufferCapacity / 255;
    for (std::int32_t k = 0; k < fit; ++k) AppendLine(buffer, line);
    AppendLine(buffer, std::string(LineBufferCapacity - 255 * fit - 2, 'z'));  // exactly full
    EXPECT_EQ(buffer.lastByte, LineBufferCapacity - 1);
    EXPECT_FATAL(AppendLine(buffer, ""), "plus de memoire pour ecriture tampon YStrings,Arret Programme");

    ClearBuffer(buffer);
    // This reaches the other limit: empty lines take only 2 bytes each, so the line count runs out
    // before the bytes do.
    for (std::int32_t k = 0; k < MaxBufferLines; ++k) AppendLine(buffer, "");
    EXPECT_FATAL(AppendLine(buffer, ""), "plus de memoire pour ecriture tampon YStrings,Arret Programme");
}

TEST_F(YstringsTest, StorageIsCountedAndKeptUntilReleased) {
    const std::int64_t before = AllocatedBytes;
    PrepareBuffer(buffer);
    const std::int64_t prepared = AllocatedBytes;
    // The minimum is the byte storage plus 4 bytes for each line the buffer can number; anything
    // allocated beyond that is allowed.
    EXPECT_GE(prepared - before, std::int64_t{LineBufferCapacity} + std::int64_t{4} * MaxBufferLines);
    ClearBuffer(buffer);
    // Clearing empties the buffer but keeps its storage, which ReleaseBuffer then gives back.
    EXPECT_EQ(AllocatedBytes, prepared);
    ReleaseBuffer(buffer);
    EXPECT_EQ(AllocatedBytes, before);
    EXPECT_TRUE(buffer.bytes.IsNull());
}

}  // namespace
}  // namespace qor
