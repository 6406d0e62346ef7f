// core/Memory.cpp — counted allocator and vector headers.
#include "core/Memory.h"

#include <cstdlib>
#include <cstring>

#include "core/Messages.h"
#include "core/Text.h"

namespace qor {

// Hands out zero-filled or raw memory while keeping a running total of the bytes in use, and
// builds bounds-checked vectors and matrices on top. Requests pass through Obtain, which tries a
// small store of released blocks before the C heap; releases pass through FreeCounted, which
// offers the block to that store first. Vectors carry a header in front of their elements, and a
// release must state the same bounds and element size. Matrices are a vector of row pointers plus
// one vector per row.
std::int64_t AllocatedBytes = 0;

namespace {

struct VectorHeader {
    std::uint32_t check;
    std::int32_t lower;
    std::int32_t upper;
    std::int32_t elementSize;
};
// The elements start right after the header, so a 16-byte header keeps them on any alignment up to
// 16 that the block itself has.
static_assert(sizeof(VectorHeader) == 16);

// Folds the header's own address into 32 bits, so the word matches only at the place where it was
// written. For example, address 0x00007F0012345678 gives 0x12345678 ^ 0x00007F00 = 0x12342978.
std::uint32_t CheckWord(const VectorHeader* header) {
    const auto address = reinterpret_cast<std::uintptr_t>(header);
    return static_cast<std::uint32_t>(address ^ (address >> 32));
}

// Released blocks of LargeBlock bytes or more are kept (up to MaxSpares of them, SpareLimit
// bytes in all) and handed out again for a request of the same size: a command repeated with
// the same sizes then reuses its buffers instead of giving them back to the system and
// faulting fresh pages in. A kept block no longer counts in AllocatedBytes. The address
// sanitizer build keeps none, so that a use after release is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr int MaxSpares = 0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int MaxSpares = 0;
#else
constexpr int MaxSpares = 24;
#endif
#else
constexpr int MaxSpares = 24;
#endif
constexpr std::size_t LargeBlock = 4096;
constexpr std::size_t SpareLimit = 8u << 20;

struct Spare {
    void* block;
    std::size_t size;
};
// An array cannot have zero elements, hence one unused slot when nothing is kept.
Spare spares[MaxSpares > 0 ? MaxSpares : 1];
int spareCount = 0;
std::size_t spareBytes = 0;

void* TakeSpare(std::size_t size) {
    for (int i = spareCount - 1; i >= 0; --i) {
        if (spares[i].size != size) continue;
        void* block = spares[i].block;
        // The last entry fills the gap, so the entries in use stay contiguous from index 0.
        spares[i] = spares[--spareCount];
        spareBytes -= size;
        return block;
    }
    return nullptr;
}

bool KeepSpare(void* block, std::size_t size) {
    // The size tested includes the vector header: 510 doubles make 4080 + 16 = 4096 bytes and
    // qualify, 509 do not. On false the caller still owns the block and must free it.
    if (size < LargeBlock || spareCount >= MaxSpares || spareBytes + size > SpareLimit) return false;
    spares[spareCount++] = {block, size};
    spareBytes += size;
    return true;
}

void* Obtain(std::size_t size, bool zeroed) {
    if (size == 0) size = 1;
    void* block = size >= LargeBlock ? TakeSpare(size) : nullptr;
    if (block != nullptr) {
        // A reused block still holds its former contents, unlike fresh memory from calloc.
        if (zeroed) std::memset(block, 0, size);
    } else {
        block = zeroed ? std::calloc(1, size) : std::malloc(size);
        if (block == nullptr) FatalError("allocation de memoire refusee");
    }
    return block;
}

void* NewVector(int lower, int upper, int elementSize, bool zeroed) {
    // Widening to 64 bits before subtracting keeps extreme bounds from wrapping. Bounds 1 to 0
    // give a total of 0, which is refused, so empty vectors do not exist.
    const std::int64_t total =
        static_cast<std::int64_t>(elementSize) * (static_cast<std::int64_t>(upper) - lower + 1);
    if (total > MaxVectorBytes || total <= 0 || elementSize <= 0) {
        FatalError("allocation de memoire refusee");
    }
    const std::size_t size = static_cast<std::size_t>(total) + sizeof(VectorHeader);
    auto* header = static_cast<VectorHeader*>(Obtain(size, zeroed));
    AllocatedBytes += static_cast<std::int64_t>(size);
    header->check = CheckWord(header);
    header->lower = lower;
    header->upper = upper;
    header->elementSize = elementSize;
    return header + 1;
}

[[noreturn]] void RefuseFree(int lower, int upper, int elementSize) {
    FatalError("Erreur de liberation memoire Vecteur [ " + FormatInt(lower) + " , " + FormatInt(upper) +
               " ] , TailleElt : " + FormatInt(elementSize));
}

}  // namespace

void* AllocCounted(std::size_t size) {
    void* block = Obtain(size, true);
    AllocatedBytes += static_cast<std::int64_t>(size);
    return block;
}

void FreeCounted(void* block, std::size_t size) {
    if (block == nullptr) return;
    // Obtain turns a request of 0 bytes into 1, and the same adjustment is made here; the counter
    // uses the stated size on both sides, so it balances.
    if (!KeepSpare(block, size == 0 ? 1 : size)) std::free(block);
    AllocatedBytes -= static_cast<std::int64_t>(size);
}

void SwapBlocks(void* a, void* b, std::uint16_t size) {
    void* temp = AllocCounted(size);
    std::memcpy(temp, a, size);
    std::memcpy(a, b, size);
    std::memcpy(b, temp, size);
    FreeCounted(temp, size);
}

void* AllocVector(int lower, int upper, int elementSize) {
    return NewVector(lower, upper, elementSize, true);
}

void* AllocVectorForOverwrite(int lower, int upper, int elementSize) {
    return NewVector(lower, upper, elementSize, false);
}

void FreeVector(void*& vector, int lower, int upper, int elementSize) {
    if (vector == nullptr) RefuseFree(lower, upper, elementSize);
    // The pointer must come from one of the vector allocators, since the header is read just
    // before it.
    auto* header = static_cast<VectorHeader*>(vector) - 1;
    if (header->upper != upper || header->elementSize != elementSize || header->lower != lower ||
        header->check != CheckWord(header)) {
        RefuseFree(lower, upper, elementSize);
    }
    const std::int64_t total = static_cast<std::int64_t>(elementSize) * (upper - lower + 1);
    FreeCounted(header, static_cast<std::size_t>(total) + sizeof(VectorHeader));
    vector = nullptr;
}

Matrix AllocMatrix(int rowLow, int rowHigh, int colLow, int colHigh) {
    Matrix m;
    m.rows = AllocVector<double*>(rowLow, rowHigh);
    // Each row is a separate block, so rows are not contiguous with one another.
    for (int i = rowLow; i <= rowHigh; ++i) {
        m.rows[i] = static_cast<double*>(AllocVector(colLow, colHigh, sizeof(double)));
    }
    m.colLow = colLow;
    m.colHigh = colHigh;
    return m;
}

void FreeMatrix(Matrix& m, int rowLow, int rowHigh, int colLow, int colHigh) {
    if (m.rows.IsNull()) return;
    if (rowLow != m.rows.lower || rowHigh != m.rows.upper) {
        FreeVector(m.rows, rowLow, rowHigh);  // refused: the stated rows are not the matrix's
    }
    for (int i = rowLow; i <= rowHigh; ++i) {
        // FreeVector clears the reference it is given, so it works on a copy; the row vector must
        // outlive this loop because it holds the row pointers.
        void* row = m.rows[i];
        FreeVector(row, colLow, colHigh, sizeof(double));
    }
    FreeVector(m.rows, rowLow, rowHigh);
    m = Matrix{};
}

std::string MemoryLabelText() {
    return "Mem Allouee :" + FormatInt(AllocatedBytes);
}

}  // namespace qor
