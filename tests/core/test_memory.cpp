// Counted allocator, vector headers, lists and the floating-point fault report.
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "core/FloatFault.h"
#include "core/List.h"
#include "core/Memory.h"
#include "tests/support/TestSupport.h"

namespace qor {
namespace {

class MemoryTest : public test::QorTest {};

TEST_F(MemoryTest, VectorSizeLimitsInPairs) {
    void* v = AllocVector(0, 2'499'999, 8);  // exactly 20,000,000 bytes
    EXPECT_NE(v, nullptr);
    FreeVector(v, 0, 2'499'999, 8);
    EXPECT_EQ(v, nullptr);
    EXPECT_FATAL((void)AllocVector(0, 2'500'000, 8), "allocation de memoire refusee");
    EXPECT_FATAL((void)AllocVector(1, 0, 8), "allocation de memoire refusee");
    // A request whose size overflows 32 bits is refused, not wrapped into a small block.
    EXPECT_FATAL((void)AllocVector(0, 1 << 30, 16), "allocation de memoire refusee");
}

TEST_F(MemoryTest, FreeingWithOtherBoundsIsFatal) {
    void* v = AllocVector(1, 50, 8);
    EXPECT_FATAL(FreeVector(v, 0, 49, 8), "Erreur de liberation memoire Vecteur [ 0 , 49 ] , TailleElt : 8");
    EXPECT_FATAL(FreeVector(v, 1, 50, 4), "Erreur de liberation memoire Vecteur [ 1 , 50 ] , TailleElt : 4");
    FreeVector(v, 1, 50, 8);
}

TEST_F(MemoryTest, AccountingReturnsToItsValueAndShowsInTheLabel) {
    const auto before = AllocatedBytes;
    Vector<double> v = AllocVector<double>(-3, 3);
    EXPECT_EQ(AllocatedBytes - before, 7 * 8 + 16);
    v[-3] = 1.0;
    v[3] = 2.0;
    EXPECT_EQ(v[-3] + v[3], 3.0);
    FreeVector(v, -3, 3);
    EXPECT_TRUE(v.IsNull());
    EXPECT_EQ(AllocatedBytes, before);
    EXPECT_EQ(MemoryLabelText(), "Mem Allouee :" + std::to_string(before));

    Matrix m = AllocMatrix(1, 3, 1, 2);
    m(3, 2) = 5.0;
    EXPECT_EQ(m.Row(3)[1], 5.0);
    FreeMatrix(m, 1, 3, 1, 2);
    EXPECT_EQ(AllocatedBytes, before);
}

// A large block released and requested again (it may be the same block, kept for reuse) is
// zero-filled again and counted as before; a vector for overwrite counts the same bytes.
TEST_F(MemoryTest, ReusedLargeBlocksAreZeroedAndCountedAlike) {
    const auto before = AllocatedBytes;
    for (int round = 0; round < 3; ++round) {
        Vector<double> v = AllocVector<double>(0, 4999);
        EXPECT_EQ(AllocatedBytes - before, 5000 * 8 + 16);
        for (int i = 0; i <= 4999; i += 97) EXPECT_EQ(v[i], 0.0) << round << " " << i;
        for (int i = 0; i <= 4999; ++i) v[i] = i + 1.0;
        FreeVector(v, 0, 4999);
        EXPECT_EQ(AllocatedBytes, before);

        Vector<double> w = AllocVectorForOverwrite<double>(0, 4999);
        EXPECT_EQ(AllocatedBytes - before, 5000 * 8 + 16);
        w[4999] = 1.0;
        FreeVector(w, 0, 4999);
        EXPECT_EQ(AllocatedBytes, before);
    }
    void* raw = AllocCounted(100000);
    EXPECT_EQ(AllocatedBytes - before, 100000);
    static_cast<char*>(raw)[99999] = 1;
    FreeCounted(raw, 100000);
    raw = AllocCounted(100000);
    EXPECT_EQ(static_cast<char*>(raw)[99999], 0);
    FreeCounted(raw, 100000);
    EXPECT_EQ(AllocatedBytes, before);
}

// An owner frees its block, with the block's own bounds, when its scope ends or is reset; a move
// hands the block over (the source is left null and frees nothing) and assigning onto an owner
// frees the block it held.
TEST_F(MemoryTest, OwnersFreeOnScopeExitAndMovesHandTheBlockOver) {
    const auto before = AllocatedBytes;
    constexpr std::int64_t VectorBytes = 5 * 8 + 16;                     // -2..2 doubles
    constexpr std::int64_t MatrixBytes = 2 * 8 + 16 + 2 * (3 * 8 + 16);  // row vector, 2 rows of 3
    constexpr std::int64_t SquareBytes = 4 * 8 + 16 + 4 * (4 * 8 + 16);  // row vector, 4 rows of 4
    {
        OwnedVector<double> v(-2, 2);
        EXPECT_EQ(AllocatedBytes - before, VectorBytes);
        v[2] = 4.0;
        OwnedVector<double> moved(std::move(v));
        // NOLINTNEXTLINE(bugprone-use-after-move): the moved-from owner is what is checked
        EXPECT_TRUE(v.IsNull());
        EXPECT_EQ(moved[2], 4.0);
        OwnedVector<double> target(1, 100);
        target = std::move(moved);  // 1..100 freed, -2..2 taken over
        // NOLINTNEXTLINE(bugprone-use-after-move): the moved-from owner is what is checked
        EXPECT_TRUE(moved.IsNull());
        EXPECT_EQ(target.Get().lower, -2);
        EXPECT_EQ(target[2], 4.0);
        EXPECT_EQ(AllocatedBytes - before, VectorBytes);
        target.Reset();
        EXPECT_TRUE(target.IsNull());
        EXPECT_EQ(AllocatedBytes, before);
        target = OwnedVector<double>(-2, 2);

        OwnedMatrix m(0, 1, 1, 3);
        EXPECT_EQ(AllocatedBytes - before, VectorBytes + MatrixBytes);
        m(1, 3) = 5.0;
        OwnedMatrix movedMatrix = std::move(m);
        // NOLINTNEXTLINE(bugprone-use-after-move): the moved-from owner is what is checked
        EXPECT_TRUE(m.IsNull());
        EXPECT_EQ(m.RowCount(), 0);
        EXPECT_EQ(movedMatrix.RowCount(), 2);
        EXPECT_EQ(movedMatrix.ColCount(), 3);
        EXPECT_EQ(movedMatrix(1, 3), 5.0);
        movedMatrix = OwnedMatrix(4, 4);  // the 2 × 3 matrix freed
        EXPECT_EQ(AllocatedBytes - before, VectorBytes + SquareBytes);

        OwnedList<std::string> names;
        ListAppend(names.Get(), std::string("A"));
        ListAppend(names.Get(), std::string("B"));
        OwnedList<std::string> movedNames(std::move(names));
        // NOLINTNEXTLINE(bugprone-use-after-move): the moved-from owner is what is checked
        EXPECT_EQ(ListCount(names.Get()), 0);
        EXPECT_EQ(ListCount(movedNames.Get()), 2);
        EXPECT_EQ(AllocatedBytes - before,
                  VectorBytes + SquareBytes + 2 * static_cast<std::int64_t>(sizeof(ListNode<std::string>)));
        movedMatrix.Reset();
        EXPECT_TRUE(movedMatrix.IsNull());
        EXPECT_EQ(AllocatedBytes - before,
                  VectorBytes + 2 * static_cast<std::int64_t>(sizeof(ListNode<std::string>)));
    }
    EXPECT_EQ(AllocatedBytes, before);
}

TEST_F(MemoryTest, ListHandlesAndPositions) {
    NameList list;
    ListAppend(list, std::string("A"));
    ListAppend(list, std::string("B"));
    ListAppend(list, std::string("C"));
    EXPECT_EQ(ListCount(list), 3);
    EXPECT_EQ(ListFind(list, "C"), 3);
    EXPECT_EQ(ListFind(list, "c"), 0);
    EXPECT_EQ(ListNth(list, 0), nullptr);
    EXPECT_EQ(ListNth(list, 4), nullptr);
    list.handle = ListNth(list, 2);  // a handle on the middle still sees the whole list
    EXPECT_EQ(ListFirst(list)->payload, "A");
    ListRemove(list, ListNth(list, 2));  // the handle moves to the predecessor
    EXPECT_EQ(list.handle->payload, "A");
    EXPECT_EQ(ListNth(list, 2)->payload, "C");
    ListRemove(list, ListNth(list, 1));  // no predecessor: the successor
    EXPECT_EQ(list.handle->payload, "C");
    ListFree(list);
    EXPECT_EQ(list.handle, nullptr);
    EXPECT_EQ(ListCount(list), 0);
}

TEST_F(MemoryTest, FloatFaultsAreNamedInFrench) {
    volatile double zero = 0.0;
    volatile double big = 1e308;
    ClearFloatFaults();
    EXPECT_EQ(FloatFaultMessage(), "");
    volatile double r = 1.0 / zero;
    EXPECT_EQ(FloatFaultMessage(), test::Cp("Division par zéro en virgule flottante"));
    ClearFloatFaults();
    r = big * 10.0;
    EXPECT_EQ(FloatFaultMessage(), test::Cp("Dépassement de capacité en virgule flottante"));
    ClearFloatFaults();
    r = zero / zero;
    EXPECT_EQ(FloatFaultMessage(), test::Cp("Opération en virgule flottante invalide"));
    ClearFloatFaults();
    (void)r;
}

}  // namespace
}  // namespace qor
