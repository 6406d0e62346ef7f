// app/ValueEntry.h — the value entry dialogs: a text, an integer or a real asked for through one
// replaceable modal prompt, insisting on a well-formed number inside its bounds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qor {

// The platform's modal input dialog: `title` as its caption, an empty prompt, one edit field
// prefilled with `text`, OK and Cancel. Returns true when OK was chosen, `text` then holding the
// edited text. Texts are the library's Windows-1252 bytes. The windows install a dialog; tests
// install a scripted list of answers. The default prompt cancels every request.
struct ValuePrompt {
    virtual ~ValuePrompt() = default;
    virtual bool Ask(const std::string& title, std::string& text) = 0;
};

// nullptr restores the default prompt. Returns the prompt that was installed before.
ValuePrompt* SetValuePrompt(ValuePrompt* prompt);

// Set by every EnterText: true when the user cancelled, false when the user confirmed.
extern bool EntryCancelled;

// Shows the prompt with `caption` as its title and `text` prefilled. When confirmed, `text`
// becomes the first 255 characters of the entry cut to `maxLength`. Returns whether it was.
bool EnterText(std::string_view caption, std::string& text, int maxLength);

// Asks again, each time prefilled with the decimal text of `a`, until the dialog is cancelled
// or the entry, blanks removed, reads as a 32-bit integer (ReadEnteredInteger). Returns `a`
// when cancelled, otherwise the value read.
[[nodiscard]] std::int32_t EnterInteger(std::string_view caption, std::int32_t a);

// An optional sign, then decimal digits, or hexadecimal digits after "$" or "0x"; nothing may
// follow and the value must fit 32 bits.
[[nodiscard]] bool ReadEnteredInteger(std::string_view text, std::int32_t& value);

// The caption is " " + min + " <= " + name + " <= " + max + " " (an empty name reads
// "Valeur Entiere"); the value shown is first clamped to min..max. Asks until cancelled or a
// value in min..max is entered. Cancel restores the value from before the call. Returns whether
// the user confirmed.
bool EnterBoundedInteger(std::string_view name, std::int32_t& value, std::int32_t min, std::int32_t max);
bool EnterBoundedShort(std::string_view name, std::int16_t& value, std::int16_t min, std::int16_t max);

// Asks until cancelled or the entry, blanks removed, reads with ReadReal. The prefilled text is
// FormatRealDigits(15, x) when digits <= 0, FormatRealDigits(digits, x) when decimals < 0, and
// otherwise x in fixed notation with `decimals` decimals; blanks removed. Returns x when
// cancelled, otherwise the value read.
[[nodiscard]] double EnterReal(int digits, int decimals, std::string_view caption, double x);

// The bounds applied are FormatRealDigits(10, min) and FormatRealDigits(10, max) read back, and
// the caption is those two texts around the name: minText + " <= " + name + " <= " + maxText
// (an empty name reads "Valeur Reelle"). The value shown is first clamped (a value that is not
// >= min, NaN included, shows min). Asks until cancelled or a value inside the bounds is
// entered. Cancel restores the value from before the call. Returns whether the user confirmed.
bool EnterBoundedReal(std::string_view name, int digits, int decimals, double max, double min, double& value);

}  // namespace qor
