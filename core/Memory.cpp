// core/Memory.cpp — counted allocator and vector headers.
#include "core/Memory.h"

#include <cstdlib>
#include <cstring>

#include "core/Messages.h"
#include "core/Text.h"

namespace qor {

std::int64_t AllocatedBytes = 0;

namespace {

struct VectorHeader {
    std::uint32_t check;
    std::int32_t lower;
    std::int32_t upper;
    std::int32_t elementSize;
};
static_assert(sizeof(VectorHeader) == 16);

std::uint32_t CheckWord(const VectorHeader* header) {
    const auto address = reinterpret_cast<std::uintptr_t>(header);
    return static_cast<std::uint32_t>(address ^ (address >> 32));
}

[[noreturn]] void RefuseFree(int lower, int upper, int elementSize) {
    FatalError("Erreur de liberation memoire Vecteur [ " + FormatInt(lower) + " , " +
               FormatInt(upper) + " ] , TailleElt : " + FormatInt(elementSize));
}

}  // namespace

void* AllocCounted(std::size_t size) {
    void* block = std::calloc(1, size == 0 ? 1 : size);
    if (block == nullptr) FatalError("allocation de memoire refusee");
    AllocatedBytes += static_cast<std::int64_t>(size);
    return block;
}

void FreeCounted(void* block, std::size_t size) {
    if (block == nullptr) return;
    std::free(block);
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
    const std::int64_t total =
        static_cast<std::int64_t>(elementSize) * (static_cast<std::int64_t>(upper) - lower + 1);
    if (total > MaxVectorBytes || total <= 0 || elementSize <= 0) {
        FatalError("allocation de memoire refusee");
    }
    auto* header = static_cast<VectorHeader*>(
        AllocCounted(static_cast<std::size_t>(total) + sizeof(VectorHeader)));
    header->check = CheckWord(header);
    header->lower = lower;
    header->upper = upper;
    header->elementSize = elementSize;
    return header + 1;
}

void FreeVector(void*& vector, int lower, int upper, int elementSize) {
    if (vector == nullptr) RefuseFree(lower, upper, elementSize);
    auto* header = static_cast<VectorHeader*>(vector) - 1;
    if (header->upper != upper || header->elementSize != elementSize ||
        header->lower != lower || header->check != CheckWord(header)) {
        RefuseFree(lower, upper, elementSize);
    }
    const std::int64_t total = static_cast<std::int64_t>(elementSize) * (upper - lower + 1);
    FreeCounted(header, static_cast<std::size_t>(total) + sizeof(VectorHeader));
    vector = nullptr;
}

Matrix AllocMatrix(int rowLow, int rowHigh, int colLow, int colHigh) {
    Matrix m;
    m.rows = AllocVector<double*>(rowLow, rowHigh);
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
        void* row = m.rows[i];
        FreeVector(row, colLow, colHigh, sizeof(double));
    }
    FreeVector(m.rows, rowLow, rowHigh);
    m = Matrix{};
}

std::string MemoryLabelText() { return "Mem Allouee :" + FormatInt(AllocatedBytes); }

}  // namespace qor
