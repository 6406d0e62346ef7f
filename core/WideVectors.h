// core/WideVectors.h — whether the hot loops take their 256-bit (AVX2) versions.
#pragma once

namespace qor {

// True when the processor and the system support AVX2. The portable build never assumes it;
// the loops that have a wider version ask at run time.
[[nodiscard]] bool WideVectorsSupported();

// True when the wider versions are to be used: supported, and not turned off. Both versions
// perform the same operations in the same order (never a contracted multiply-add), so the
// results are the same to the bit; turning them off lets the tests compare both.
[[nodiscard]] bool WideVectorsEnabled();
void SetWideVectors(bool enabled);

}  // namespace qor

// QOR_WIDE marks the AVX2 version of a loop (never FMA: every product and sum rounds as
// written); it is only compiled where QOR_HAS_WIDE is 1.
#if defined(__x86_64__) && defined(__GNUC__)
#define QOR_HAS_WIDE 1
#define QOR_WIDE __attribute__((target("avx2")))
#else
#define QOR_HAS_WIDE 0
#define QOR_WIDE
#endif
