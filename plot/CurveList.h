// plot/CurveList.h — curve lists: runs of typed elements holding one coordinate of a curve.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/List.h"

namespace qor {

// TypeData codes. 0..12 pass the validity test; 6, 7, 8, 9 and 11 cannot be read as reals.
// Element sizes in bytes: 1, 2, 4, 4, 6, 8, 256, 1, 0, 0, 2, 8, 10.
enum TypeData : std::uint16_t {
    TypeUInt8 = 0,
    TypeInt16 = 1,
    TypeInt32 = 2,
    TypeReal32 = 3,
    TypeReal48 = 4,  // the 6-byte real: exponent byte (bias 129, 0 = zero), then 39 mantissa
                     // bits with the sign in the top bit of the last byte
    TypeReal64 = 5,  // the type every caller in the system uses
    TypeText = 6,
    TypeChar = 7,
    TypeNone8 = 8,
    TypeNone9 = 9,
    TypeUInt16 = 10,
    TypeInt64 = 11,
    TypeReal80 = 12,  // x87 extended: 64-bit mantissa with explicit integer bit, 15-bit exponent
};
inline constexpr int MaxTypeData = 12;

[[nodiscard]] constexpr bool IsValidTypeData(int type) {
    return type >= 0 && type <= MaxTypeData;
}
[[nodiscard]] bool IsReadableTypeData(int type);
// Element size in bytes of a valid code, 0 otherwise.
[[nodiscard]] int TypeDataSize(int type);

// One run of `pointCount` consecutive elements of type `type` starting at `data`. The block
// does not own the elements; the caller keeps them alive while the block is in use.
struct CurveBlock {
    void* data = nullptr;
    std::uint16_t pointCount = 0;
    std::uint16_t type = TypeReal64;
};

// The values of one coordinate of a curve. Points are numbered from 1 across the blocks in list
// order; the total is ListSumCounts(list).
using CurveList = List<CurveBlock>;

// ListSumCounts without the blocks whose data is absent: those hold no points.
[[nodiscard]] long CurvePointCount(const CurveList& list);

// Reads points in order from a given point number on. Each element is converted according to
// its own block's type and the stride is that type's size.
struct CurveCursor {
    ListNode<CurveBlock>* block = nullptr;  // nullptr once past the last point
    int index = 0;                          // 0-based element within the block
};

// A cursor on point `first` (1-based, below 1 taken as 1); past the end when the list holds
// fewer points.
[[nodiscard]] CurveCursor CursorAt(const CurveList& list, long first);

// The value at the cursor, then the cursor moves to the next point. Returns false, leaving
// `value` untouched, when the cursor is past the end or its block's type cannot be read.
[[nodiscard]] bool ReadNextSlow(CurveCursor& cursor, double& value);
[[nodiscard]] inline bool ReadNext(CurveCursor& cursor, double& value) {
    // 64-bit reals, the type every caller uses, are read here without a call.
    if (cursor.block != nullptr) {
        const CurveBlock& block = cursor.block->payload;
        if (block.type == TypeReal64 && block.data != nullptr && cursor.index < block.pointCount) {
            std::memcpy(&value,
                        static_cast<const unsigned char*>(block.data) +
                            static_cast<std::size_t>(cursor.index) * sizeof(double),
                        sizeof(double));
            ++cursor.index;
            return true;
        }
    }
    return ReadNextSlow(cursor, value);
}

// Clamps points first..last in place and widens [min, max] to them. A value above the clamp
// range of its type, or not a number, becomes the upper bound; one below it the lower bound; the
// element is then overwritten (integers rounded). Ranges: 0..255 (0), -32768..32767 (1),
// +-1e8 (2), +-1e36 (3), +-1e40 (4), +-1e300 (5, 12), 0..65535 (10). init = 1 starts min and
// max at point `first`; otherwise the caller's values are widened. last is shortened to the
// number of points of the list; first below 1 becomes 1; first > last changes nothing.
// Fatal errors: " Liste Vide dans calculeminmax" for a list without blocks;
// "TypeData inconnu dans CalculeMinMaxListe (Devovida),Arret Prog" when the first block's type
// is above 12; "type de data inconnu dans CalculeMinMaxListe" when a point of type 6, 7, 8, 9
// or 11 is read.
void CalculeMinMaxListe(int init, double& min, double& max, CurveList& list, int first, int last);

}  // namespace qor
