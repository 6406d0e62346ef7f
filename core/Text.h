// core/Text.h — bounded texts, the text routines of the formula language and the number formats.
#pragma once

#include <string>
#include <string_view>

namespace qor {

// Every text the library handles is a std::string of Windows-1252 bytes: one byte is one
// character, so the 255-character cut, the configuration file (which stores names byte for
// byte) and the dot font (one glyph per character) all count bytes. Conversion happens only at
// the edges: Utf8ToCp1252 on what comes from a terminal or a window, Cp1252ToUtf8 on what goes
// back to them. Library sources write accented letters as escapes ("degr\xE9").
inline constexpr std::size_t MaxTextLength = 255;

// The first 255 characters of `text`.
[[nodiscard]] std::string CutText(std::string_view text);

// Windows-1252 <-> UTF-8. A character that Windows-1252 cannot hold becomes "?"; bytes that are
// not valid UTF-8 are taken as Windows-1252 characters already, so either encoding of a file reads.
[[nodiscard]] std::string Utf8ToCp1252(std::string_view utf8);
[[nodiscard]] std::string Cp1252ToUtf8(std::string_view cp1252);

// Number of significant digits used by FormatReal; DefaultRealDigits at start-up. Callers that
// need another precision change it around their call and restore it (FormatRealDigits and
// RealDigitsScope do both).
inline constexpr int DefaultRealDigits = 5;
extern int RealDigits;
// RealDigits back at its start-up value.
void ResetRealDigits();

// Sets RealDigits for the owner's scope and gives back the former value when it ends.
class RealDigitsScope {
public:
    explicit RealDigitsScope(int digits) : saved_(RealDigits) { RealDigits = digits; }
    ~RealDigitsScope() { RealDigits = saved_; }
    RealDigitsScope(const RealDigitsScope&) = delete;
    RealDigitsScope& operator=(const RealDigitsScope&) = delete;

private:
    int saved_;
};

// Every routine below returns a new text cut to 255 characters.
[[nodiscard]] std::string RemoveChar(std::string_view text, char c);
// The formula reader's blank removal: every blank (32) and every tab (9) removed, so that a tab
// pasted from another program reads as the blank it stands for.
[[nodiscard]] std::string RemoveBlanks(std::string_view text);
// a..z become A..Z; every other byte (accented letters included) is unchanged.
[[nodiscard]] std::string UpperCaseText(std::string_view text);
// True when `pattern` is not empty and occurs in `text`.
[[nodiscard]] bool ContainsText(std::string_view text, std::string_view pattern);
// mode 0: after (before) the first occurrence; mode 1: the last one. Empty when the pattern does
// not occur or is at least as long as the text.
[[nodiscard]] std::string TextAfter(std::string_view text, std::string_view pattern, int mode);
[[nodiscard]] std::string TextBefore(std::string_view text, std::string_view pattern, int mode);

// Replaces every occurrence of `old` by `replacement`. Options: "w"/"W" whole words only (the
// occurrence must stand between the start or a separator and the end or a separator; separators
// are blank + - * : , ( ) ; = /); "u"/"U" case-insensitive, refused occurrences then coming back
// upper-cased. The replacement is never searched again, so "A" -> "AA" terminates.
[[nodiscard]] std::string ReplaceText(std::string_view text, std::string_view old,
                                      std::string_view replacement, std::string_view options);

// Trimmed of blanks and upper-cased: a letter A..Z, then letters, digits or "-".
[[nodiscard]] bool IsIdentifier(std::string_view text);

// Decimal reading of the whole text: leading blanks, optional sign, digits, optional "." and
// digits, optional exponent ("E" or "e", optional sign, at least one digit), nothing after.
// Digits may be missing on both sides of the point: ".5", "5.", "." and "E5" read (the last two
// as 0). A value beyond the range of a double fails; one below it reads as 0. The floating-point
// status flags are left as they were.
[[nodiscard]] bool ReadReal(std::string_view text, double& value);
[[nodiscard]] bool IsReal(std::string_view text);

// The compact format shown to the user, with RealDigits significant digits (2..18):
// 123456 -> "1.2346E5", 0.001 -> "0.001", 0.0001234 -> "1.234E-4", 99999.5 -> "1E5".
// Zero of either sign is "0"; infinities and NaN are "INF", "-INF" and "NAN".
[[nodiscard]] std::string FormatReal(double x);
[[nodiscard]] std::string FormatRealDigits(int digits, double x);
// Moves the decimal point of a number text n places (right when n > 0).
[[nodiscard]] std::string ShiftPoint(std::string_view s, int n);

// a..z -> A..Z, "_" -> "-", "\xFB" (u circumflex) -> "U", "\xE7" (c cedilla) -> "C",
// "\xEE" (i circumflex) -> "I".
[[nodiscard]] char FoldChar(char c);
// Blanks removed, upper-cased, FoldChar on every character.
[[nodiscard]] std::string NormalizeName(std::string_view text);

// Shortest decimal text that reads back to the same double ("0.1", "1e-09", "-2.5"), for
// machine-readable output. Infinities and NaN are "inf", "-inf" and "nan".
[[nodiscard]] std::string FormatRoundTrip(double x);
// FormatRoundTrip's text written at `out`, which has room for RoundTripMaxChars characters;
// returns the end of the text.
inline constexpr int RoundTripMaxChars = 32;
char* WriteRoundTrip(char* out, double x);
// Decimal text of an integer.
[[nodiscard]] std::string FormatInt(long long value);

}  // namespace qor
