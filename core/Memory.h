// core/Memory.h — the counted allocator, bounds-carrying vectors and matrices built on it.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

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

// A counted vector that is freed, with its own bounds, when its owner's scope ends. Move-only:
// a move hands the block over and leaves the source null; assigning onto an owner frees the
// block it held first. Get() is the handle to pass on; elements may be written through it, but
// it must not be freed or reassigned.
template <class T>
class OwnedVector {
public:
    OwnedVector() = default;
    // AllocVector<T>(lower, upper): zero-filled, counted.
    OwnedVector(int lower, int upper) : vector_(AllocVector<T>(lower, upper)) {}
    ~OwnedVector() { Reset(); }
    OwnedVector(OwnedVector&& other) noexcept : vector_(std::exchange(other.vector_, Vector<T>{})) {}
    OwnedVector& operator=(OwnedVector&& other) noexcept {
        if (this != &other) {
            Reset();
            vector_ = std::exchange(other.vector_, Vector<T>{});
        }
        return *this;
    }
    OwnedVector(const OwnedVector&) = delete;
    OwnedVector& operator=(const OwnedVector&) = delete;

    T& operator[](int i) const { return vector_[i]; }
    [[nodiscard]] Vector<T>& Get() { return vector_; }
    [[nodiscard]] const Vector<T>& Get() const { return vector_; }
    [[nodiscard]] bool IsNull() const { return vector_.IsNull(); }
    // Frees the block now (for an owner that must release before its scope ends); harmless when
    // null.
    void Reset() { FreeVector(vector_, vector_.lower, vector_.upper); }

private:
    Vector<T> vector_;
};

// A counted Matrix that is freed, with its own bounds, when its owner's scope ends; moves and
// Get() as for OwnedVector.
class OwnedMatrix {
public:
    OwnedMatrix() = default;
    // AllocMatrix(rowLow, rowHigh, colLow, colHigh).
    OwnedMatrix(int rowLow, int rowHigh, int colLow, int colHigh)
        : matrix_(AllocMatrix(rowLow, rowHigh, colLow, colHigh)) {}
    // rows × cols, 1-based: AllocMatrix(1, rows, 1, cols).
    OwnedMatrix(int rows, int cols) : OwnedMatrix(1, rows, 1, cols) {}
    ~OwnedMatrix() { Reset(); }
    OwnedMatrix(OwnedMatrix&& other) noexcept : matrix_(std::exchange(other.matrix_, Matrix{})) {}
    OwnedMatrix& operator=(OwnedMatrix&& other) noexcept {
        if (this != &other) {
            Reset();
            matrix_ = std::exchange(other.matrix_, Matrix{});
        }
        return *this;
    }
    OwnedMatrix(const OwnedMatrix&) = delete;
    OwnedMatrix& operator=(const OwnedMatrix&) = delete;

    double& operator()(int i, int j) const { return matrix_(i, j); }
    [[nodiscard]] Matrix& Get() { return matrix_; }
    [[nodiscard]] const Matrix& Get() const { return matrix_; }
    [[nodiscard]] bool IsNull() const { return matrix_.IsNull(); }
    // Number of rows and of columns; 0 for a null matrix.
    [[nodiscard]] int RowCount() const { return IsNull() ? 0 : matrix_.rows.Size(); }
    [[nodiscard]] int ColCount() const { return IsNull() ? 0 : matrix_.colHigh - matrix_.colLow + 1; }
    // Frees the matrix now (for an owner that must release before its scope ends); harmless
    // when null.
    void Reset() {
        FreeMatrix(matrix_, matrix_.rows.lower, matrix_.rows.upper, matrix_.colLow, matrix_.colHigh);
    }

private:
    Matrix matrix_;
};

// "Mem Allouee :" followed by AllocatedBytes, the caption of the memory label.
[[nodiscard]] std::string MemoryLabelText();

}  // namespace qor
