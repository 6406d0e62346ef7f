// Curve lists: element types, point numbering across blocks, clamping and its fatal errors.
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "plot/CurveList.h"
#include "tests/plot/PlotTestSupport.h"

namespace qor {
namespace {

// Builds short curve lists over local arrays and checks what comes back by two routes, a read
// cursor and CalculeMinMaxListe. The cursor converts values to double and simply stops at a type
// it cannot read. CalculeMinMaxListe finds the bounds, writes its limits back into the arrays it
// was given, and ends in a fatal error on an empty list or a type it does not handle. The fixture
// holds one list, which a test frees before filling it with the next case.
constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

class CurveListTest : public test::PlotTest {
protected:
    void TearDown() override {
        // The test's local arrays are already out of scope here, so freeing the list must not
        // touch the data its blocks point to.
        ListFree(list);
        PlotTest::TearDown();
    }
    // Count and type are narrowed to 16 bits, so a count has to stay within 0 to 65535: 65537
    // would arrive as 1.
    void Add(void* data, int count, int type) {
        ListAppend(list,
                   CurveBlock{data, static_cast<std::uint16_t>(count), static_cast<std::uint16_t>(type)});
    }
    // Point numbers start at 1. A false return from ReadNext ends the loop, whether the points ran
    // out or the type is unreadable, so both cases show up as missing values.
    std::vector<double> ReadAll(long first) {
        std::vector<double> values;
        CurveCursor cursor = CursorAt(list, first);
        double v = 0.0;
        while (ReadNext(cursor, v)) values.push_back(v);
        return values;
    }
    CurveList list;
};

TEST_F(CurveListTest, PointsAreNumberedAcrossBlocks) {
    double a[] = {1, 2};
    double b[] = {3, 4, 5};
    Add(a, 2, TypeReal64);
    Add(nullptr, 7, TypeReal64);  // a block without data holds no points
    Add(b, 0, TypeReal64);
    Add(b, 3, TypeReal64);
    EXPECT_EQ(CurvePointCount(list), 5);
    EXPECT_EQ(ReadAll(1), (std::vector<double>{1, 2, 3, 4, 5}));
    // Point 3 is the first of b, so the cursor has to step over the null block and the zero-count
    // block to reach it.
    EXPECT_EQ(ReadAll(3), (std::vector<double>{3, 4, 5}));
    EXPECT_EQ(ReadAll(0), (std::vector<double>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(ReadAll(6).empty());
}

TEST_F(CurveListTest, EveryReadableTypeConverts) {
    const std::uint8_t u8[] = {0, 255};
    const std::int16_t i16[] = {-32768, 32767};
    const std::int32_t i32[] = {-7, 123456789};
    const float f32[] = {0.5f, -1e30f};
    // The third value begins with a zero byte but has nonzero bytes after it, and must still read
    // as exactly 0.0.
    const unsigned char r48[] = {0x81, 0, 0, 0, 0, 0, 0x82, 0, 0, 0, 0, 0xA0, 0, 9, 9, 9, 9, 9};
    const std::uint16_t u16[] = {65535, 1};
    // x87 extended: 64-bit mantissa with its integer bit, then sign and 15-bit exponent.
    const unsigned char r80Bytes[] = {0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFD, 0xBF,   // -0.375
                                      0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};  // 1
    struct Case {
        const void* data;
        int count;
        int type;
        std::vector<double> values;
    };
    const Case cases[] = {
        {u8, 2, TypeUInt8, {0, 255}},
        {i16, 2, TypeInt16, {-32768, 32767}},
        {i32, 2, TypeInt32, {-7, 123456789}},
        {f32, 2, TypeReal32, {0.5, static_cast<double>(-1e30f)}},
        {r48, 3, TypeReal48, {1.0, -2.5, 0.0}},
        {u16, 2, TypeUInt16, {65535, 1}},
        {r80Bytes, 2, TypeReal80, {-0.375, 1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ListFree(list);
        // The cast drops const from arrays that are only read here; a const array must not go to
        // CalculeMinMaxListe, which may write to it.
        Add(const_cast<void*>(c.data), c.count, c.type);
        EXPECT_EQ(ReadAll(1), c.values);
    }
    for (const int unreadable : {6, 7, 8, 9, 11, 13}) {
        SCOPED_TRACE(unreadable);
        ListFree(list);
        Add(const_cast<unsigned char*>(r80Bytes), 1, unreadable);
        EXPECT_TRUE(ReadAll(1).empty());
    }
}

TEST_F(CurveListTest, ClampingOverwritesTheCallersArray) {
    double values[] = {2, 7, Inf};
    Add(values, 3, TypeReal64);
    double min = 0.0;
    double max = 0.0;
    // The first argument 1 discards the bounds passed in: min enters as 0.0, below every value,
    // and still comes out as 2.0.
    CalculeMinMaxListe(1, min, max, list, 1, 3);
    EXPECT_EQ(min, 2.0);
    EXPECT_EQ(max, 1e300);
    EXPECT_EQ(values[2], 1e300);

    double odd[] = {NaN, -Inf, 4};
    ListFree(list);
    Add(odd, 3, TypeReal64);
    CalculeMinMaxListe(1, min, max, list, 1, 3);
    // NaN has no order, so it is given the upper limit; that is why max is 1e300 although no value
    // was +infinity.
    EXPECT_EQ(odd[0], 1e300);
    EXPECT_EQ(odd[1], -1e300);
    EXPECT_EQ(min, -1e300);
    EXPECT_EQ(max, 1e300);

    std::int32_t big[] = {2'000'000'000, -2'000'000'000, 5};
    float wide[] = {1e38f, -1e38f};
    unsigned char r80[] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F};  // +infinity
    ListFree(list);
    Add(big, 3, TypeInt32);
    Add(wide, 2, TypeReal32);  // a second type in one list: each block reads its own
    Add(r80, 1, TypeReal80);
    CalculeMinMaxListe(1, min, max, list, 1, 6);
    EXPECT_EQ(big[0], 100'000'000);
    EXPECT_EQ(big[1], -100'000'000);
    EXPECT_EQ(wide[0], 1e36f);
    EXPECT_EQ(wide[1], -1e36f);
    ListFree(list);
    // The previous call already overwrote r80, so putting it in a list alone reads the stored
    // limit back. No new bounds are computed, and the checks on min and max below still concern
    // the six-point list.
    Add(r80, 1, TypeReal80);
    CurveCursor cursor = CursorAt(list, 1);
    double back = 0.0;
    ASSERT_TRUE(ReadNext(cursor, back));
    EXPECT_EQ(back, 1e300);
    // The float -1e36f widened to double is not exactly -1e36, so this bound comes from the limit
    // as a double and not from the value stored in the array.
    EXPECT_EQ(min, -1e36);
    EXPECT_EQ(max, 1e300);
}

TEST_F(CurveListTest, RangeOfPointsAndInitialBounds) {
    double values[] = {5, -1, 8, 3};
    Add(values, 4, TypeReal64);
    double min = 0.0;
    double max = 0.0;
    CalculeMinMaxListe(1, min, max, list, 0, 99);  // first 1, last shortened to 4
    EXPECT_EQ(min, -1.0);
    EXPECT_EQ(max, 8.0);
    CalculeMinMaxListe(1, min, max, list, 3, 2);  // first > last: unchanged
    EXPECT_EQ(min, -1.0);
    min = 4.0;
    max = 4.5;
    CalculeMinMaxListe(0, min, max, list, 4, 4);  // init 0 widens the caller's bounds
    // Point 4 is 3, which lowers min from 4.0 but leaves max at 4.5.
    EXPECT_EQ(min, 3.0);
    EXPECT_EQ(max, 4.5);
}

TEST_F(CurveListTest, InconsistentListsAreFatal) {
    double min = 0.0;
    double max = 0.0;
    EXPECT_FATAL(CalculeMinMaxListe(1, min, max, list, 1, 1), " Liste Vide dans calculeminmax");
    char text[256] = {};
    // Type 13 merely ends a cursor read, but here it is fatal, with a different message from the
    // one for TypeText.
    Add(text, 1, 13);
    EXPECT_FATAL(CalculeMinMaxListe(1, min, max, list, 1, 1),
                 "TypeData inconnu dans CalculeMinMaxListe (Devovida),Arret Prog");
    ListFree(list);
    Add(text, 1, TypeText);
    EXPECT_FATAL(CalculeMinMaxListe(1, min, max, list, 1, 1), "type de data inconnu dans CalculeMinMaxListe");
}

}  // namespace
}  // namespace qor
