// plot/CurveList.cpp — reading, clamping and bounds of curve list elements.
#include "plot/CurveList.h"

#include <cmath>
#include <cstring>

#include "core/Messages.h"

namespace qor {

namespace {

// Converts the elements of a linked list of typed blocks to doubles, and clamps them in place
// while finding their minimum and maximum. A cursor pairs a block with an index: CursorAt places
// it, and ReadNextSlow steps over used-up blocks and decodes by the block's own type, so one list
// may mix types. CalculeMinMaxListe drives both and writes clamped values back through Encode. The
// size table is indexed by type code, so its entries must stay in code order.
constexpr int ElementSizes[MaxTypeData + 1] = {1, 2, 4, 4, 6, 8, 256, 1, 0, 0, 2, 8, 10};

struct ClampRange {
    double low;
    double high;
};

ClampRange ClampRangeOf(int type) {
    switch (type) {
        case TypeUInt8: return {0.0, 255.0};
        case TypeInt16: return {-32768.0, 32767.0};
        case TypeInt32: return {-1e8, 1e8};
        case TypeReal32: return {-1e36, 1e36};
        case TypeReal48: return {-1e40, 1e40};
        case TypeUInt16: return {0.0, 65535.0};
        default: return {-1e300, 1e300};  // 64-bit and 80-bit reals
    }
}

template <class T>
T Load(const unsigned char* p) {
    // memcpy lets p have any alignment, where a read through a cast pointer would need an address
    // aligned for T. Bytes are taken in the host's order.
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

template <class T>
void Store(unsigned char* p, T value) {
    std::memcpy(p, &value, sizeof value);
}

double DecodeReal48(const unsigned char* p) {
    if (p[0] == 0) return 0.0;
    std::uint64_t mantissa = p[5] & 0x7Fu;
    for (int i = 4; i >= 1; --i) mantissa = (mantissa << 8) | p[i];
    // The leading 1 is not stored, so it is added to the 39-bit fraction. With p[0] = 130, p[5] =
    // 0x40 and the rest 0, the mantissa is 2^38, the fraction 0.5 and the result 1.5 * 2^1 = 3.0.
    const double magnitude = std::ldexp(1.0 + std::ldexp(static_cast<double>(mantissa), -39), p[0] - 129);
    return (p[5] & 0x80u) != 0 ? -magnitude : magnitude;
}

// Values beyond the format's range saturate to its largest magnitude; tiny ones become 0.
void EncodeReal48(unsigned char* p, double value) {
    std::memset(p, 0, 6);
    if (value == 0.0 || std::isnan(value)) return;
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent);  // [0.5, 1)
    // frexp gives a fraction below 1 while the format wants 1.x, hence the exponent less one and
    // the doubled fraction. 3.0 is 0.75 * 2^2, so biased is 130 and the mantissa 0.5 * 2^39 =
    // 2^38.
    int biased = exponent - 1 + 129;
    std::uint64_t mantissa = static_cast<std::uint64_t>(std::nearbyint(std::ldexp(fraction * 2.0 - 1.0, 39)));
    if (mantissa >> 39 != 0) {  // rounded up to the next power of two
        mantissa = 0;
        ++biased;
    }
    // The six bytes are already zero, so returning here stores 0. The test follows the rounding
    // carry, which can lift an exponent of 0 to 1.
    if (biased < 1) return;
    if (biased > 255 || std::isinf(value)) {
        biased = 255;
        mantissa = (std::uint64_t{1} << 39) - 1;
    }
    p[0] = static_cast<unsigned char>(biased);
    for (int i = 1; i <= 4; ++i) {
        p[i] = static_cast<unsigned char>(mantissa & 0xFF);
        mantissa >>= 8;
    }
    p[5] = static_cast<unsigned char>((mantissa & 0x7F) | (value < 0 ? 0x80 : 0));
}

double DecodeReal80(const unsigned char* p) {
    const auto mantissa = Load<std::uint64_t>(p);
    const unsigned signExp = static_cast<unsigned>(p[8]) | (static_cast<unsigned>(p[9]) << 8);
    const bool negative = (signExp & 0x8000u) != 0;
    const int exponent = static_cast<int>(signExp & 0x7FFFu);
    double magnitude = 0.0;
    if (exponent == 0x7FFF) {
        magnitude = (mantissa << 1) == 0 ? HUGE_VAL : std::nan("");
    } else {
        // The mantissa is an integer whose unit bit is bit 63, hence the extra -63: 1.0 has
        // mantissa 2^63 and exponent 16383, giving scale -63. Exponent 0 shares the scale of
        // exponent 1, as denormals require.
        const int scale = (exponent == 0 ? 1 : exponent) - 16383 - 63;
        magnitude = std::ldexp(static_cast<double>(mantissa), scale);
    }
    return negative ? -magnitude : magnitude;
}

// Only finite values are ever written back (the clamp bounds).
void EncodeReal80(unsigned char* p, double value) {
    std::memset(p, 0, 10);
    if (value == 0.0 || !std::isfinite(value)) return;
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent);  // [0.5, 1)
    // The product lies in [2^63, 2^64), so the explicit integer bit is set and the cast cannot
    // overflow. A double carries 53 significant bits, so nothing is lost.
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
    const unsigned signExp = static_cast<unsigned>(exponent - 1 + 16383) | (value < 0 ? 0x8000u : 0u);
    Store(p, mantissa);
    p[8] = static_cast<unsigned char>(signExp & 0xFF);
    p[9] = static_cast<unsigned char>(signExp >> 8);
}

// Returns false and leaves value alone for codes without a numeric reading, TypeInt64 included
// although it has a size. The cases must stay in step with IsReadableTypeData and Encode.
bool Decode(int type, const unsigned char* p, double& value) {
    switch (type) {
        case TypeUInt8: value = *p; return true;
        case TypeInt16: value = Load<std::int16_t>(p); return true;
        case TypeInt32: value = Load<std::int32_t>(p); return true;
        case TypeReal32: value = Load<float>(p); return true;
        case TypeReal48: value = DecodeReal48(p); return true;
        case TypeReal64: value = Load<double>(p); return true;
        case TypeUInt16: value = Load<std::uint16_t>(p); return true;
        case TypeReal80: value = DecodeReal80(p); return true;
        default: return false;
    }
}

// `value` lies inside the type's clamp range; integers are rounded halves to even.
void Encode(int type, unsigned char* p, double value) {
    switch (type) {
        case TypeUInt8: *p = static_cast<std::uint8_t>(std::nearbyint(value)); break;
        case TypeInt16: Store(p, static_cast<std::int16_t>(std::nearbyint(value))); break;
        case TypeInt32: Store(p, static_cast<std::int32_t>(std::nearbyint(value))); break;
        case TypeReal32: Store(p, static_cast<float>(value)); break;
        case TypeReal48: EncodeReal48(p, value); break;
        case TypeReal64: Store(p, value); break;
        case TypeUInt16: Store(p, static_cast<std::uint16_t>(std::nearbyint(value))); break;
        case TypeReal80: EncodeReal80(p, value); break;
        default: break;
    }
}

unsigned char* ElementAt(const CurveCursor& cursor) {
    const CurveBlock& block = cursor.block->payload;
    return static_cast<unsigned char*>(block.data) +
           static_cast<std::ptrdiff_t>(cursor.index) * TypeDataSize(block.type);
}

// Points of one block; a block without data holds none, whatever its count.
long BlockPoints(const ListNode<CurveBlock>* node) {
    return node->payload.data == nullptr ? 0 : node->payload.pointCount;
}

// Moves past exhausted and empty blocks so that the cursor designates an element.
void SkipExhausted(CurveCursor& cursor) {
    while (cursor.block != nullptr && cursor.index >= BlockPoints(cursor.block)) {
        cursor.block = cursor.block->next;
        cursor.index = 0;
    }
}

}  // namespace

bool IsReadableTypeData(int type) {
    switch (type) {
        case TypeUInt8:
        case TypeInt16:
        case TypeInt32:
        case TypeReal32:
        case TypeReal48:
        case TypeReal64:
        case TypeUInt16:
        case TypeReal80: return true;
        default: return false;
    }
}

int TypeDataSize(int type) {
    return IsValidTypeData(type) ? ElementSizes[type] : 0;
}

long CurvePointCount(const CurveList& list) {
    long total = 0;
    for (const ListNode<CurveBlock>* node = ListFirst(list); node != nullptr; node = node->next) {
        total += BlockPoints(node);
    }
    return total;
}

CurveCursor CursorAt(const CurveList& list, long first) {
    CurveCursor cursor{ListFirst(list), 0};
    long remaining = first < 1 ? 0 : first - 1;
    // An empty block gives 0 >= 0 and is passed too. With blocks of 3 and 5 points, first = 5
    // takes remaining from 4 to 1, so the cursor ends on index 1 of the second block.
    while (cursor.block != nullptr && remaining >= BlockPoints(cursor.block)) {
        remaining -= BlockPoints(cursor.block);
        cursor.block = cursor.block->next;
    }
    if (cursor.block != nullptr) cursor.index = static_cast<int>(remaining);
    return cursor;
}

bool ReadNextSlow(CurveCursor& cursor, double& value) {
    SkipExhausted(cursor);
    if (cursor.block == nullptr) return false;
    // On failure the cursor stays on the unreadable element, so calling again fails again.
    if (!Decode(cursor.block->payload.type, ElementAt(cursor), value)) return false;
    ++cursor.index;
    return true;
}

void CalculeMinMaxListe(int init, double& min, double& max, CurveList& list, int first, int last) {
    if (ListFirst(list) == nullptr) FatalError(" Liste Vide dans calculeminmax");
    if (first > last) return;
    if (first < 1) first = 1;
    const long total = CurvePointCount(list);
    // If last drops below first here, the loop does not run and min and max keep the caller's
    // values, even with init = 1.
    if (total < last) last = static_cast<int>(total);
    if (!IsValidTypeData(ListFirst(list)->payload.type)) {
        FatalError("TypeData inconnu dans CalculeMinMaxListe (Devovida),Arret Prog");
    }

    CurveCursor cursor = CursorAt(list, first);
    for (int k = first; k <= last; ++k) {
        // Type and address must be taken on the element ReadNext will read, and before it
        // advances. Without this skip, at the end of a block they would describe the used-up block
        // while ReadNext moved on to the next.
        SkipExhausted(cursor);
        if (cursor.block == nullptr) break;
        const int type = cursor.block->payload.type;
        unsigned char* element = ElementAt(cursor);
        double v = 0.0;
        if (!ReadNext(cursor, v)) FatalError("type de data inconnu dans CalculeMinMaxListe");
        const ClampRange range = ClampRangeOf(type);
        // Not-a-number compares false with both bounds, so it needs its own test.
        if (v > range.high || std::isnan(v)) {
            v = range.high;
            Encode(type, element, v);
        } else if (v < range.low) {
            v = range.low;
            Encode(type, element, v);
        }
        if (init == 1 && k == first) {
            min = v;
            max = v;
        }
        // A point moves at most one of the two, which relies on min <= max on entry when init is
        // not 1.
        if (v > max) {
            max = v;
        } else if (v < min) {
            min = v;
        }
    }
}

}  // namespace qor
