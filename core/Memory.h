// core/Memory.h — the counted allocator, bounds-carrying vectors and matrices built on it.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>

namespace qor {

// Bytes currently obtained through AllocCounted and not yet released; shown in the main
// window's memory label.
extern std::int64_t AllocatedBytes;

// Largest vector payload in bytes; larger requests end the program.
inline constexpr std::int64_t MaxVectorBytes = 20'000'000;

// Raw counted blocks, zero-filled. `size` must be the same at release. Released blocks of a
// few kilobytes or more may be kept for the next request of the same size (they no longer
// count in AllocatedBytes).
[[nodiscard]] void* AllocCounted(std::size_t size);
void FreeCounted(void* block, std::size_t size);

// Exchanges the contents of two blocks of `size` bytes through a temporary counted block.
void SwapBlocks(void* a, void* b, std::uint16_t size);

// A raw vector: a 16-byte header (check word, lower bound, upper bound, element size) followed
// by the elements; the reference returned points at element `lower`. A payload outside
// 1..20,000,000 bytes ends the program with "allocation de memoire refusee" (the size is
// computed without overflow, so a huge request is refused rather than wrapped).
[[nodiscard]] void* AllocVector(int lower, int upper, int elementSize);
// AllocVector whose elements are left as they are (not zero-filled), for a vector the caller
// writes whole before reading it.
[[nodiscard]] void* AllocVectorForOverwrite(int lower, int upper, int elementSize);
// Frees with the stated bounds and element size; any mismatch with the header ends the program
// with "Erreur de liberation memoire Vecteur [ lower , upper ] , TailleElt : size".
// The reference is cleared.
void FreeVector(void*& vector, int lower, int upper, int elementSize);

// Typed view of a raw vector; v[i] is element i for lower <= i <= upper (checked in debug builds).
template <class T>
struct Vector {
    T* first = nullptr;  // element `lower`
    int lower = 0;
    int upper = -1;

    T& operator[](int i) const {
        assert(first != nullptr && i >= lower && i <= upper);
        return first[i - lower];
    }
    [[nodiscard]] bool IsNull() const { return first == nullptr; }
    [[nodiscard]] int Size() const { return upper - lower + 1; }
    // The same block with the same bounds (not the same elements).
    friend bool operator==(const Vector&, const Vector&) = default;
};

template <class T>
[[nodiscard]] Vector<T> AllocVector(int lower, int upper) {
    Vector<T> v;
    v.first = static_cast<T*>(AllocVector(lower, upper, static_cast<int>(sizeof(T))));
    v.lower = lower;
    v.upper = upper;
    return v;
}

template <class T>
[[nodiscard]] Vector<T> AllocVectorForOverwrite(int lower, int upper) {
    Vector<T> v;
    v.first = static_cast<T*>(AllocVectorForOverwrite(lower, upper, static_cast<int>(sizeof(T))));
    v.lower = lower;
    v.upper = upper;
    return v;
}

// Harmless on a null vector.
template <class T>
void FreeVector(Vector<T>& v, int lower, int upper) {
    if (v.first == nullptr) return;
    void* raw = v.first;
    FreeVector(raw, lower, upper, static_cast<int>(sizeof(T)));
    v = Vector<T>{};
}

// A matrix of doubles: a vector of row references, each row a vector of its own.
// m(i, j) is element j of row i.
struct Matrix {
    Vector<double*> rows;  // rows[i] points at element colLow of row i
    int colLow = 1;
    int colHigh = 0;

    double& operator()(int i, int j) const {
        assert(j >= colLow && j <= colHigh);
        return rows[i][j - colLow];
    }
    // Pointer to element colLow of row i, for loops over a row.
    [[nodiscard]] double* Row(int i) const { return rows[i]; }
    [[nodiscard]] bool IsNull() const { return rows.IsNull(); }
};

[[nodiscard]] Matrix AllocMatrix(int rowLow, int rowHigh, int colLow, int colHigh);
// Frees every row, then the row vector, with the stated bounds; harmless on a null matrix.
void FreeMatrix(Matrix& m, int rowLow, int rowHigh, int colLow, int colHigh);

// "Mem Allouee :" followed by AllocatedBytes, the caption of the memory label.
[[nodiscard]] std::string MemoryLabelText();

}  // namespace qor
