// responses/ResponseBuffers.h — release of the sampled responses shared with the plot window.
#pragma once

namespace qor {

// Releases every response buffer that exists: the four curve tables of gTimeResults and the
// pulsation vector and the real and imaginary parts of gFrequencyResults. Every released
// reference becomes null, so calling it again is harmless; counts, kinds, periods and the
// number of points are kept.
void FreeAll();

}  // namespace qor
