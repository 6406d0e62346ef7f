// storage/Ystrings.cpp — line buffer and labelled fields.
#include "storage/Ystrings.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/Messages.h"
#include "core/Text.h"

namespace qor {
namespace {

constexpr char CR = '\r';
constexpr char LF = '\n';

// Longest entry a write leaves in a list of texts.
constexpr std::size_t MaxListEntry = 254;

// Compares against the ASCII range directly, so bytes above 127, which may be negative as char,
// just give false. std::isdigit would have undefined behaviour on such negative values.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Declared noreturn because AppendLine has no failure result: its checks rely on control never
// coming back to the copy that follows them.
[[noreturn]] void BufferFull() {
    FatalError("plus de memoire pour ecriture tampon YStrings,Arret Programme");
}

// Reads a value text from the list and then the buffer, whichever the target has, and converts
// it with `convert` (text -> bool, keeping its candidate). The buffer's result counts when there
// is one; the counter moves only with the one whose result counts.
template <class Convert>
bool ReadField(std::int32_t& counter, const FieldTarget& target, std::string_view label, Convert&& convert) {
    bool ok = false;
    std::int32_t next = counter;
    std::string text;
    // The list attempt runs even when a buffer is also set, but its result is then overwritten.
    // With both targets, a value found only in the list is a failure and the counter stays put.
    if (target.lines != nullptr) {
        next = counter;
        ok = ReadLabelled(next, label, *target.lines, text) && convert(text);
    }
    if (target.buffer != nullptr) {
        next = counter;
        ok = ReadLabelled(next, label, *target.buffer, text) && convert(text);
    }
    if (ok) counter = next;
    return ok;
}

// With both targets the list entry is stored before the buffer is tried, so a refusal by the
// buffer returns false and leaves the counter alone while the list keeps its new entry.
bool WriteField(std::string_view text, std::int32_t& counter, const FieldTarget& target,
                std::string_view label) {
    bool ok = false;
    std::int32_t next = counter;
    if (target.lines != nullptr) {
        next = counter;
        ok = WriteLabelled(text, next, label, *target.lines);
    }
    if (target.buffer != nullptr) {
        next = counter;
        ok = WriteLabelled(text, next, label, *target.buffer);
    }
    if (ok) counter = next;
    return ok;
}

}  // namespace

void PrepareBuffer(LineBuffer& buffer) {
    // When storage already exists, lastByte keeps its old value, and AppendLine writes after
    // lastByte. ClearBuffer is therefore the call that makes appending restart at byte 0.
    if (buffer.bytes.IsNull()) {
        buffer.bytes = AllocVector<char>(0, LineBufferCapacity - 1);
        buffer.lineStarts = AllocVector<std::int32_t>(0, MaxBufferLines - 1);
        buffer.lastByte = -1;
    }
    buffer.capacity = LineBufferCapacity;
    buffer.lineCount = 0;
}

void ClearBuffer(LineBuffer& buffer) {
    PrepareBuffer(buffer);
    buffer.lastByte = -1;
    for (std::int32_t k = 0; k < MaxBufferLines; ++k) buffer.lineStarts[k] = -1;
}

void ReleaseBuffer(LineBuffer& buffer) {
    FreeVector(buffer.bytes, 0, LineBufferCapacity - 1);
    FreeVector(buffer.lineStarts, 0, MaxBufferLines - 1);
    // Resetting the fields brings capacity back to 0 and lastByte to -1, so nothing still refers
    // to the freed vectors.
    buffer = LineBuffer{};
}

bool LoadLines(LineBuffer& buffer, std::int32_t n) {
    buffer.lineCount = 0;
    // n equal to the capacity is refused too: a load leaves at least one byte of the storage
    // unused.
    if (buffer.bytes.IsNull() || n < 0 || n >= buffer.capacity) return false;
    buffer.lastByte = n - 1;
    const char* bytes = buffer.bytes.first;
    const auto record = [&](std::int32_t start) {
        if (buffer.lineCount >= MaxBufferLines) return false;
        buffer.lineStarts[buffer.lineCount] = start;
        ++buffer.lineCount;
        return true;
    };
    std::int32_t start = 0;
    std::int32_t i = 0;
    while (i <= n) {
        // The bound i <= n - 2 keeps bytes[i + 1] within the loaded bytes. A CR or LF outside a
        // pair is ordinary text. For the 4 bytes "A", CR, LF, "B", the pair at 1 records start 0
        // and moves start to 3; at i = 4 the remaining "B" is recorded with start 3, giving two
        // lines.
        if (i <= n - 2 && bytes[i] == CR && bytes[i + 1] == LF) {
            if (!record(start)) break;
            i += 2;
            start = i;
        } else if (i == n) {
            // When the bytes end with CR LF, start equals n here and no extra empty line is
            // recorded. With n = 0 the load succeeds with zero lines.
            if (start < n && !record(start)) break;
            return true;
        } else {
            ++i;
        }
    }
    // Reached only by a break, when the line starts are full. The count returns to 0 so that the
    // lines already recorded cannot be read as a complete file.
    buffer.lineCount = 0;
    return false;
}

void AppendLine(LineBuffer& buffer, std::string_view text) {
    // Computed in 64 bits, so that a very long text cannot overflow the sum and slip past the
    // capacity test. The 2 is for CR LF: on an empty buffer (lastByte -1) a 2-byte text has length
    // 4 and leaves lastByte at 3.
    const auto length = static_cast<std::int64_t>(text.size()) + 2;
    if (buffer.lastByte + length > static_cast<std::int64_t>(buffer.capacity) - 1) BufferFull();
    if (buffer.lineCount >= MaxBufferLines) BufferFull();
    buffer.lineStarts[buffer.lineCount] = buffer.lastByte + 1;
    ++buffer.lineCount;
    char* out = &buffer.bytes[buffer.lastByte + 1];
    // The padding in WriteLabelled passes a default view whose data pointer is null, and memcpy
    // may not be given a null pointer even for zero bytes.
    if (!text.empty()) std::memcpy(out, text.data(), text.size());
    out[text.size()] = CR;
    out[text.size() + 1] = LF;
    buffer.lastByte += static_cast<std::int32_t>(length);
}

std::string_view LineText(const LineBuffer& buffer, std::int32_t k) {
    // k is not checked here; ReadLabelled tests it against lineCount first. A line runs up to the
    // next line's start, or to lastByte + 1 for the last one, as there is no further start to use.
    const std::int32_t start = buffer.lineStarts[k - 1];
    const bool last = k == buffer.lineCount;
    const std::int32_t end = last ? buffer.lastByte + 1 : buffer.lineStarts[k];
    std::int32_t length = end - start;
    const char* text = buffer.bytes.first + start;
    if (last) {
        // The last line of a loaded file may end with CR LF, a lone CR or nothing.
        if (length >= 2 && text[length - 2] == CR && text[length - 1] == LF) length -= 2;
    } else if (length < 2) {
        ShowError("erreur dans gestion YStrings");
        length = 0;
    } else {
        // No look at the two bytes is needed: LoadLines and AppendLine both place a following
        // line's start just after a CR LF.
        length -= 2;
    }
    return {text, static_cast<std::size_t>(length)};
}

bool WriteLabelled(std::string_view text, std::int32_t& counter, std::string_view label, LineBuffer& buffer) {
    if (counter <= 0 || counter <= buffer.lineCount) return false;
    if (label.size() + text.size() > MaxWrittenLineText) return false;
    const auto breaksLine = [](std::string_view s) { return s.find_first_of("\r\n") != s.npos; };
    if (breaksLine(label) || breaksLine(text)) return false;
    std::string content;
    content.reserve(label.size() + text.size());
    content.append(label).append(text);
    while (buffer.lineCount < counter - 1) AppendLine(buffer, {});
    AppendLine(buffer, content);
    ++counter;
    return true;
}

// Unlike the buffer version, this one replaces an existing entry, cuts a long text while still
// reporting success, and does not look for CR or LF.
bool WriteLabelled(std::string_view text, std::int32_t& counter, std::string_view label,
                   std::vector<std::string>& lines) {
    if (counter <= 0) return false;
    if (lines.size() < static_cast<std::size_t>(counter)) lines.resize(static_cast<std::size_t>(counter));
    std::string content(label);
    content.append(text);
    if (content.size() > MaxListEntry) content.resize(MaxListEntry);
    lines[static_cast<std::size_t>(counter) - 1] = std::move(content);
    ++counter;
    return true;
}

namespace {

// Steps 3 to 5 of a read once the line is known.
bool ValueAfterLabel(std::string_view line, std::string_view label, std::string& value) {
    // The emptiness test comes after CR and LF are removed, so a label followed only by a lone CR
    // counts as having no value. The caller's value is untouched on failure.
    std::string found = RemoveChar(RemoveChar(TextAfter(line, label, 0), CR), LF);
    if (found.empty()) return false;
    value = std::move(found);
    return true;
}

}  // namespace

bool ReadLabelled(std::int32_t& counter, std::string_view label, const LineBuffer& buffer,
                  std::string& value) {
    if (counter <= 0 || counter > buffer.lineCount) return false;
    const std::string_view line = LineText(buffer, counter);
    // The limit covers the whole line, label included. A longer buffer line fails, whereas the
    // list version cuts the entry and goes on.
    if (line.size() > MaxReadLineText) return false;
    if (!ValueAfterLabel(line, label, value)) return false;
    ++counter;
    return true;
}

bool ReadLabelled(std::int32_t& counter, std::string_view label, const std::vector<std::string>& lines,
                  std::string& value) {
    if (counter <= 0 || static_cast<std::size_t>(counter) > lines.size()) return false;
    const std::string_view line =
        std::string_view(lines[static_cast<std::size_t>(counter) - 1]).substr(0, MaxReadLineText);
    if (!ValueAfterLabel(line, label, value)) return false;
    ++counter;
    return true;
}

std::string FormatFieldReal(double x) {
    if (x == 0.0) x = 0.0;  // -0 is written as zero
    std::array<char, 64> chars{};
    // The sign is left out here and added by hand, since a positive number needs a blank in its
    // place to keep the width at 23. Precision 14 gives one digit before the point and 14 after.
    const auto result = std::to_chars(chars.data(), chars.data() + chars.size(), std::fabs(x),
                                      std::chars_format::scientific, 14);
    const std::string_view scientific(chars.data(), static_cast<std::size_t>(result.ptr - chars.data()));
    // For -0.25 the digits are "2.50000000000000e-01": the part before 'e' follows the '-', then
    // 'E' and the exponent's sign, and "01" is padded to "0001". An infinity or a NaN has no such
    // exponent to split, hence the finite precondition that ReadWriteReal checks.
    const std::size_t e = scientific.find('e');
    std::string text(1, x < 0 ? '-' : ' ');
    text.append(scientific.substr(0, e));
    text += 'E';
    text += scientific[e + 1];
    const std::string_view exponent = scientific.substr(e + 2);
    text.append(exponent.size() < 4 ? 4 - exponent.size() : 0, '0');
    text.append(exponent);
    return text;
}

bool ReadFieldInteger(std::string_view text, std::int32_t& value) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::string_view digits = text.substr(i);
    // Refuses an empty text, a sign alone and a second sign such as "--5".
    if (digits.empty() || !IsDigit(digits[0])) return false;
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    // Fails on a magnitude beyond 64 bits and on anything left after the digits, a trailing blank
    // included: "12 " is refused.
    if (error != std::errc() || end != digits.data() + digits.size()) return false;
    // The negative side reaches one further: "-2147483648" is accepted and "2147483648" is not.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
    if (magnitude > limit) return false;
    // Negated in 64 bits because 2147483648 does not fit in a 32-bit integer before its sign is
    // applied.
    value = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                     : static_cast<std::int32_t>(magnitude);
    return true;
}

bool ReadWriteInteger(std::int32_t& value, std::int32_t& counter, const FieldTarget& target,
                      std::string_view label, int mode) {
    if (mode == FieldWrite) return WriteField(FormatInt(value), counter, target, label);
    if (mode != FieldRead) return false;
    std::int32_t candidate = 0;
    // The conversion goes into a candidate because the list's text may convert and the buffer's
    // then fail; the caller's variable must not change in that case.
    if (!ReadField(counter, target, label,
                   [&](const std::string& text) { return ReadFieldInteger(text, candidate); })) {
        return false;
    }
    value = candidate;
    return true;
}

bool ReadWriteReal(double& value, std::int32_t& counter, const FieldTarget& target, std::string_view label,
                   int mode) {
    if (mode == FieldWrite) {
        // Tested before WriteField, so that neither the list nor the buffer receives a line for a
        // value that cannot be formatted.
        if (!std::isfinite(value)) return false;
        return WriteField(FormatFieldReal(value), counter, target, label);
    }
    if (mode != FieldRead) return false;
    double candidate = 0.0;
    if (!ReadField(counter, target, label,
                   [&](const std::string& text) { return ReadReal(text, candidate); })) {
        return false;
    }
    value = candidate;
    return true;
}

bool ReadWriteString(std::string& value, std::size_t capacity, std::int32_t& counter,
                     const FieldTarget& target, std::string_view label, int mode) {
    // capacity plays no part in writing: the whole string is passed on, and the target's own
    // length limit applies. An empty string is written as the label alone, which a read then
    // reports as a failure.
    if (mode == FieldWrite) return WriteField(value, counter, target, label);
    if (mode != FieldRead) return false;
    std::string candidate;
    if (!ReadField(counter, target, label, [&](const std::string& text) {
            // A longer text is cut and still counts as read, so the caller gets no sign that bytes
            // were dropped.
            candidate = text.substr(0, capacity);
            return true;
        })) {
        return false;
    }
    value = std::move(candidate);
    return true;
}

}  // namespace qor
