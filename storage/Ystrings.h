// storage/Ystrings.h — the line buffer of the configuration file and its labelled fields, each
// field operation writing or reading one "label value" line according to a mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Memory.h"

namespace qor {

inline constexpr std::int32_t LineBufferCapacity = 8'000'000;  // bytes
inline constexpr std::int32_t MaxBufferLines = 500'000;
// Longest text of an appended line; with its CR LF it fits in 255 bytes.
inline constexpr std::size_t MaxWrittenLineText = 253;
// Longest line text a read accepts.
inline constexpr std::size_t MaxReadLineText = 255;

// Field modes.
inline constexpr int FieldRead = 1;
inline constexpr int FieldWrite = 2;

// Numbered lines (1-based) ending in CR LF, in bytes 0..lastByte. Line k starts at byte
// lineStarts[k - 1]. The storage comes from the counted allocator at the first PrepareBuffer and
// stays until ReleaseBuffer.
struct LineBuffer {
    std::int32_t lineCount = 0;
    std::int32_t lastByte = -1;
    Vector<std::int32_t> lineStarts;  // 0 .. MaxBufferLines - 1
    std::int32_t capacity = 0;
    Vector<char> bytes;  // 0 .. LineBufferCapacity - 1
    friend bool operator==(const LineBuffer&, const LineBuffer&) = default;
};

// Allocates the storage when the buffer has none; capacity := 8,000,000; line count := 0.
void PrepareBuffer(LineBuffer& buffer);
// PrepareBuffer, then no line and no byte (every line start -1).
void ClearBuffer(LineBuffer& buffer);
// Gives the storage back; the buffer is prepared again before its next use.
void ReleaseBuffer(LineBuffer& buffer);

// The first n bytes (0 <= n < capacity) have been filled from a file: finds its lines. A line
// ends at each CR LF pair; bytes after the last pair form a last line of their own. Last byte :=
// n - 1. False, with no line, when the bytes hold more than MaxBufferLines lines.
[[nodiscard]] bool LoadLines(LineBuffer& buffer, std::int32_t n);

// Adds `text` and CR LF as a new last line. Beyond the capacity or the line starts:
// FatalError "plus de memoire pour ecriture tampon YStrings,Arret Programme". Callers keep texts
// to MaxWrittenLineText bytes.
void AppendLine(LineBuffer& buffer, std::string_view text);

// The text of line k (1 <= k <= line count) without the CR LF that ends it; the last line of a
// loaded file keeps a lone CR. A view into the buffer, valid until it changes. A line shorter
// than its CR LF shows "erreur dans gestion YStrings" and gives an empty text.
[[nodiscard]] std::string_view LineText(const LineBuffer& buffer, std::int32_t k);

// Where a field operation writes or reads: a list of texts numbered from 1, a buffer, or both
// (the list first, then the buffer with the same counter; the buffer's result counts).
struct FieldTarget {
    std::vector<std::string>* lines = nullptr;
    LineBuffer* buffer = nullptr;
};

// Line-level operations. The counter is the number of the line to use; it advances by one on
// success and is left alone on failure.
//
// Writes label + text as line `counter`, padding with empty lines up to it. Fails when counter <= 0,
// when the buffer already holds that line (lines are never replaced), or when label + text is
// longer than 253 bytes or holds a CR or LF (it would not read back as written).
[[nodiscard]] bool WriteLabelled(std::string_view text, std::int32_t& counter, std::string_view label,
                                 LineBuffer& buffer);
// On a list: entry `counter` := label + text cut to 254 bytes, adding empty entries as needed.
[[nodiscard]] bool WriteLabelled(std::string_view text, std::int32_t& counter, std::string_view label,
                                 std::vector<std::string>& lines);
// The text after the first occurrence of `label` (exact, case-sensitive) anywhere in line
// `counter`, every CR and LF removed. Fails when the line does not exist, is longer than 255
// bytes, or gives an empty value.
[[nodiscard]] bool ReadLabelled(std::int32_t& counter, std::string_view label, const LineBuffer& buffer,
                                std::string& value);
// On a list: entry `counter`, its first 255 bytes.
[[nodiscard]] bool ReadLabelled(std::int32_t& counter, std::string_view label,
                                const std::vector<std::string>& lines, std::string& value);

// Value texts.
// The 23-character form: " " or "-", d.dddddddddddddd (15 significant digits, rounded), "E",
// sign, 4 exponent digits: " 1.00000000000000E+0000", "-2.50000000000000E-0001". Zero of either
// sign is " 0.00000000000000E+0000". `x` must be finite.
[[nodiscard]] std::string FormatFieldReal(double x);
// Leading blanks, optional sign, decimal digits and nothing else, within 32 bits.
[[nodiscard]] bool ReadFieldInteger(std::string_view text, std::int32_t& value);

// Typed field operations: mode FieldWrite formats the value and writes it, FieldRead reads and
// converts it, storing into the variable only on success; any other mode fails. Reals follow
// ReadReal (core/Text.h); a real that is infinite or not a number cannot be written and fails.
// Strings are read cut to `capacity` bytes.
[[nodiscard]] bool ReadWriteInteger(std::int32_t& value, std::int32_t& counter, const FieldTarget& target,
                                    std::string_view label, int mode);
[[nodiscard]] bool ReadWriteReal(double& value, std::int32_t& counter, const FieldTarget& target,
                                 std::string_view label, int mode);
[[nodiscard]] bool ReadWriteString(std::string& value, std::size_t capacity, std::int32_t& counter,
                                   const FieldTarget& target, std::string_view label, int mode);

}  // namespace qor
