// core/Text.cpp — bounded texts, text routines and number formats.
#include "core/Text.h"

#include <algorithm>
#include <array>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace qor {

// FormatReal reads this global at each call, so a changed value affects every number it formats
// until the value is put back.
int RealDigits = DefaultRealDigits;

void ResetRealDigits() {
    RealDigits = DefaultRealDigits;
}

namespace {

// Unicode code points of Windows-1252 bytes 0x80..0x9F; 0 marks the five unused bytes.
constexpr std::array<char16_t, 32> HighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Writes one to three bytes, which covers code points below 0x10000 and so all of Windows-1252.
// U+20AC takes the last branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 sequence at text[i]; returns its length, or 0 when it is not valid UTF-8.
std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t& cp) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b0 = byte(i);
    std::size_t len = 0;
    // C0 and C1 are not accepted as first bytes because they could only start overlong forms; 80
    // to BF are continuation bytes, and F5 and above would pass U+10FFFF.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the text is refused before byte() could read past it.
    if (i + len > text.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong forms are refused, where a shorter sequence could hold the value: E0 80 80 decodes
    // to 0, below 0x800.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
    return len;
}

// Below 0x80 and from 0xA0 to 0xFF, byte and code point are the same number. Others are searched
// in HighControls, where the index plus 0x80 is the byte: U+20AC is at index 0 and becomes 0x80.
char UnicodeToCp1252(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
    for (std::size_t k = 0; k < HighControls.size(); ++k) {
        if (HighControls[k] != 0 && HighControls[k] == cp) return static_cast<char>(0x80 + k);
    }
    return '?';
}

// These are the word boundaries of ReplaceText. The dot is not one of them, so "A" in "A.B" does
// not count as a whole word.
bool IsSeparator(char c) {
    switch (c) {
        case ' ':
        case '+':
        case '-':
        case '*':
        case ':':
        case ',':
        case '(':
        case ')':
        case ';':
        case '=':
        case '/': return true;
        default: return false;
    }
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Position of the occurrence chosen by `mode`, or npos when TextAfter/TextBefore give nothing.
std::size_t FindForMode(std::string_view text, std::string_view pattern, int mode) {
    // An empty pattern would be found at position 0, or at the end by rfind, and one as long as
    // the text could only leave an empty result, so both give npos.
    if (pattern.empty() || pattern.size() >= text.size()) return std::string_view::npos;
    return mode == 1 ? text.rfind(pattern) : text.find(pattern);
}

}  // namespace

std::string CutText(std::string_view text) {
    return std::string(text.substr(0, std::min(text.size(), MaxTextLength)));
}

std::string Utf8ToCp1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        // Length 0 covers both ASCII and invalid sequences, since either way the byte is copied as
        // it stands. A lone E9 stays E9, while the pair C3 A9 becomes the single byte E9.
        const std::size_t len = static_cast<unsigned char>(utf8[i]) < 0x80 ? 0 : DecodeUtf8(utf8, i, cp);
        if (len == 0) {
            out += utf8[i];
            ++i;
        } else {
            out += UnicodeToCp1252(cp);
            i += len;
        }
    }
    return out;
}

std::string Cp1252ToUtf8(std::string_view cp1252) {
    std::string out;
    // The extra quarter is only a guess at the room for multi-byte characters; the string grows if
    // it is too small.
    out.reserve(cp1252.size() + cp1252.size() / 4);
    for (const char c : cp1252) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else if (b < 0xA0) {
            const char16_t cp = HighControls[b - 0x80];
            // An unused byte has no character in the table and passes as the code point of the
            // same number, 0x81 as U+0081.
            AppendUtf8(out, cp != 0 ? cp : b);
        } else {
            AppendUtf8(out, b);
        }
    }
    return out;
}

std::string RemoveChar(std::string_view text, char c) {
    std::string out;
    for (const char ch : text) {
        if (ch != c) out += ch;
    }
    // Cutting after the removal means that dropped characters do not count towards the 255.
    return CutText(out);
}

std::string RemoveBlanks(std::string_view text) {
    std::string out;
    for (const char ch : text) {
        if (ch != ' ' && ch != '\t') out += ch;
    }
    return CutText(out);
}

std::string UpperCaseText(std::string_view text) {
    std::string out(text);
    for (char& ch : out) {
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    }
    return CutText(out);
}

bool ContainsText(std::string_view text, std::string_view pattern) {
    return !pattern.empty() && text.find(pattern) != std::string_view::npos;
}

std::string TextAfter(std::string_view text, std::string_view pattern, int mode) {
    const std::size_t pos = FindForMode(text, pattern, mode);
    if (pos == std::string_view::npos) return {};
    // The start is at most text.size(), so substr cannot throw. A pattern at the very end gives an
    // empty text, which callers cannot tell from a pattern that was not found.
    return CutText(text.substr(pos + pattern.size()));
}

std::string TextBefore(std::string_view text, std::string_view pattern, int mode) {
    const std::size_t pos = FindForMode(text, pattern, mode);
    if (pos == std::string_view::npos) return {};
    return CutText(text.substr(0, pos));
}

// One left-to-right pass that gives what the marker rewriting gives: each found occurrence is
// replaced by a one-character marker before the next search, so the next occurrence never
// overlaps it, and a marker just before an occurrence is no separator.
std::string ReplaceText(std::string_view text, std::string_view old, std::string_view replacement,
                        std::string_view options) {
    const bool wholeWord = options.find_first_of("wW") != std::string_view::npos;
    const bool ignoreCase = options.find_first_of("uU") != std::string_view::npos;
    const std::string pattern = ignoreCase ? UpperCaseText(old) : std::string(old);
    // An empty pattern would be found at pos again and again without moving it forward, and the
    // loop below would not end.
    if (pattern.empty()) return CutText(text);
    const std::string searched = ignoreCase ? UpperCaseText(text) : CutText(text);
    // Searching uses the folded copy and output uses the original. Upper-casing keeps the length,
    // so a position in one is valid in the other once both are cut alike.
    const std::string_view source = std::string_view(text).substr(0, searched.size());

    std::string out;
    std::size_t pos = 0;
    bool afterOccurrence = false;
    for (;;) {
        const std::size_t found = searched.find(pattern, pos);
        if (found == std::string::npos) break;
        out.append(source.substr(pos, found - pos));
        bool accepted = true;
        if (wholeWord) {
            // The second test refuses an occurrence that touches the previous one, even if that
            // one ended in a separator. Replacing "+" by "-" in "++" with "w" therefore gives
            // "-+".
            const bool beforeOk =
                found == 0 || (!(afterOccurrence && found == pos) && IsSeparator(source[found - 1]));
            const std::size_t end = found + pattern.size();
            const bool afterOk = end == source.size() || IsSeparator(source[end]);
            accepted = beforeOk && afterOk;
        }
        // A refused occurrence is written from the pattern, not from the source: with "wu",
        // looking for "ab" in "abc" gives "ABc".
        out.append(accepted ? std::string(replacement) : pattern);
        // The search resumes after the whole occurrence, so "AA" is found once in "AAA".
        pos = found + pattern.size();
        afterOccurrence = true;
    }
    out.append(source.substr(pos));
    return CutText(out);
}

bool IsIdentifier(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return false;
    const std::size_t last = text.find_last_not_of(' ');
    // A non-blank character was found above, so word is not empty and word[0] exists. Blanks
    // inside the word remain and make the loop below refuse it.
    const std::string word = UpperCaseText(text.substr(first, last - first + 1));
    if (!(word[0] >= 'A' && word[0] <= 'Z')) return false;
    for (const char c : word) {
        if (!((c >= 'A' && c <= 'Z') || IsDigit(c) || c == '-')) return false;
    }
    return true;
}

bool ReadReal(std::string_view text, double& value) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size()) return false;

    // The leading zero supplies a missing integer part, so ".5" becomes "0.5" and "E5" becomes
    // "0e5". A plus sign is dropped because from_chars does not accept one in front.
    std::string normal = negative ? "-0" : "0";
    while (i < text.size() && IsDigit(text[i])) normal += text[i++];
    if (i < text.size() && text[i] == '.') {
        normal += text[i++];
        while (i < text.size() && IsDigit(text[i])) normal += text[i++];
    }
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        // The exponent is scanned with a separate index and kept only if it has a digit. Otherwise
        // i stays on the letter, and the whole-text test below refuses "2E" and "2E+".
        std::size_t k = i + 1;
        std::string exponent = "e";
        if (k < text.size() && (text[k] == '+' || text[k] == '-')) exponent += text[k++];
        const std::size_t digitsStart = k;
        while (k < text.size() && IsDigit(text[k])) exponent += text[k++];
        if (k > digitsStart) {
            normal += exponent;
            i = k;
        }
    }
    if (i != text.size()) return false;

    std::fexcept_t flags;
    // The conversion may raise floating-point flags; they are saved here and put back right after
    // it, so callers that test them see no trace.
    std::fegetexceptflag(&flags, FE_ALL_EXCEPT);
    double result = 0.0;
    const auto [end, error] = std::from_chars(normal.data(), normal.data() + normal.size(), result);
    std::fesetexceptflag(&flags, FE_ALL_EXCEPT);
    if (error == std::errc::result_out_of_range) {
        // Out of range: overflow fails, underflow reads as zero.
        const std::size_t e = normal.find('e');
        const bool tiny = e != std::string::npos && e + 1 < normal.size() && normal[e + 1] == '-';
        if (!tiny) return false;
        result = negative ? -0.0 : 0.0;
    } else if (error != std::errc() || end != normal.data() + normal.size()) {
        return false;
    }
    // Only a successful reading gets here, so on failure the caller's value is untouched.
    value = result;
    return true;
}

bool IsReal(std::string_view text) {
    double ignored = 0.0;
    return ReadReal(text, ignored);
}

// Expects a plain decimal text without exponent. The point is swapped with its neighbour once per
// place, and zeros are added where digits run out: "1.2346" moved by 2 gives "123.46", and "1."
// moved by -3 gives "0.001".
std::string ShiftPoint(std::string_view text, int n) {
    // Without a plus sign, the first digit can only be at position 0, or at 1 after a minus.
    std::string s = RemoveChar(text, '+');
    // Positions below are 0-based; m is the position of the first digit.
    const std::size_t m = (!s.empty() && s[0] == '-') ? 1 : 0;
    std::size_t p = s.find('.');
    if (p == std::string::npos) {
        s += '.';
        p = s.size() - 1;
    }
    for (; n > 0; --n) {
        // There is no digit to the right to swap with: "5." becomes "5.0", then "50.".
        if (p == s.size() - 1) s += '0';
        std::swap(s[p], s[p + 1]);
        ++p;
    }
    for (; n < 0; ++n) {
        // Inserting at m keeps the minus sign in front: "-.5" becomes "-0.5", and the swap then
        // gives "-.05".
        if (p == m) {
            s.insert(p, 1, '0');
            ++p;
        }
        std::swap(s[p], s[p - 1]);
        --p;
    }
    // A point left in first place gets its zero back, ".001" becoming "0.001".
    if (p == m) s.insert(p, 1, '0');
    return CutText(s);
}

// The number is rounded in scientific form first, and the layout is chosen from the rounded
// exponent. With five digits, 99999.5 rounds to 1.0000e+05 and so shows as "1E5".
std::string FormatReal(double x) {
    if (std::isnan(x)) return "NAN";
    if (std::isinf(x)) return x > 0 ? "INF" : "-INF";
    if (x == 0.0) x = 0.0;  // -0 is shown as 0
    const int digits = std::clamp(RealDigits, 2, 18);

    std::array<char, 64> buffer{};
    // The precision counts digits after the point, and one more stands before it, hence digits -
    // 1.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), x,
                                      std::chars_format::scientific, digits - 1);
    const std::string scientific(buffer.data(), result.ptr);

    const std::size_t ePos = scientific.find_first_of("Ee");
    std::string mantissa = scientific.substr(0, ePos);
    int e = 0;
    if (ePos != std::string::npos) {
        std::string_view exponent = std::string_view(scientific).substr(ePos + 1);
        // from_chars reads a minus sign but not a plus, so "+05" must lose its sign first.
        if (!exponent.empty() && exponent[0] == '+') exponent.remove_prefix(1);
        std::from_chars(exponent.data(), exponent.data() + exponent.size(), e);
    }

    // Trailing zeros go but the point stays for ShiftPoint, which adds back the zeros that carry
    // value: 1200 becomes "1.2" with exponent 3, then "1200.".
    if (mantissa.find('.') != std::string::npos) {
        while (!mantissa.empty() && mantissa.back() == '0') mantissa.pop_back();
        const std::size_t start = (!mantissa.empty() && mantissa[0] == '-') ? 1 : 0;
        std::size_t k = start;
        while (k < mantissa.size() && mantissa[k] == '0') ++k;
        mantissa.erase(start, k - start);
        if (start < mantissa.size() && mantissa[start] == '.') mantissa.insert(start, 1, '0');
    }
    // With five digits, 12345 has exponent 4 and is written out, while 123456 has exponent 5 and
    // keeps its E. On the small side 0.001 is the last power of ten written out.
    if (e >= -3 && e < digits) {
        mantissa = ShiftPoint(mantissa, e);
        e = 0;
    }
    // Whole numbers still end in the point here, as in "1200." or "1.".
    if (!mantissa.empty() && mantissa.back() == '.') mantissa.pop_back();
    if (mantissa.empty() || mantissa == "-") mantissa.assign(1, '0');
    if (e == 0) return CutText(mantissa);
    mantissa += 'E';
    mantissa += FormatInt(e);
    return CutText(mantissa);
}

std::string FormatRealDigits(int digits, double x) {
    const int saved = RealDigits;
    // FormatReal takes its precision from the global alone, so it is swapped for this one call;
    // values outside 2 to 18 are clamped there.
    RealDigits = digits;
    std::string text = FormatReal(x);
    RealDigits = saved;
    return text;
}

char FoldChar(char c) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    switch (static_cast<unsigned char>(c)) {
        case '_': return '-';
        case 0xFB: return 'U';
        case 0xE7: return 'C';
        case 0xEE: return 'I';
        default: return c;
    }
}

std::string NormalizeName(std::string_view text) {
    std::string out = UpperCaseText(RemoveChar(text, ' '));
    // UpperCaseText changes only a to z, so underscores and the accented letters need this second
    // pass.
    for (char& c : out) c = FoldChar(c);
    return out;
}

char* WriteRoundTrip(char* out, double x) {
    const auto copy = [out](std::string_view text) { return std::copy(text.begin(), text.end(), out); };
    // Handled apart because to_chars may write a sign or extra text for a NaN.
    if (std::isnan(x)) return copy("nan");  // whatever its sign
    if (std::isinf(x)) return copy(x > 0 ? "inf" : "-inf");
    // The shortest form of a double takes at most 24 characters, so the room suffices. No
    // terminating zero is written; the returned pointer is the only mark of the end.
    return std::to_chars(out, out + RoundTripMaxChars, x).ptr;
}

std::string FormatRoundTrip(double x) {
    std::array<char, RoundTripMaxChars> buffer{};
    return std::string(buffer.data(), WriteRoundTrip(buffer.data(), x));
}

std::string FormatInt(long long value) {
    // The longest value, -9223372036854775808, takes 20 characters.
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

}  // namespace qor
