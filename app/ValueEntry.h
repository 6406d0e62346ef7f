// app/ValueEntry.h — the value entry dialogs: a text, an integer or a real asked for through one
// replaceable modal prompt, insisting on a well-formed number inside its bounds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qor {

// What the value entry dialog shows. Texts are the library's Windows-1252 bytes.
struct ValueRequest {
    std::string title;    // the caption, as the title bar shows it (the range and the name)
    std::string prompt;   // inside the dialog: what is edited and its range; may be empty
    std::string message;  // why the dialog is shown again (a refused text, a value brought into
                          // its range); empty the first time
};

// The platform's modal input dialog: the request's title as its caption, its prompt and message
// inside, one edit field prefilled with `text`, OK and Cancel. Returns true when OK was chosen,
// `text` then holding the edited text. The windows install a dialog; tests install a scripted
// list of answers. The default prompt cancels every request.
struct ValuePrompt {
    virtual ~ValuePrompt() = default;
    virtual bool Ask(const ValueRequest& request, std::string& text) = 0;
};

// nullptr restores the default prompt. Returns the prompt that was installed before.
ValuePrompt* SetValuePrompt(ValuePrompt* prompt);

// Set by every EnterText: true when the user cancelled, false when the user confirmed.
extern bool EntryCancelled;

// Shows the prompt with `caption` as its title and `text` prefilled. When confirmed, `text`
// becomes the first 255 characters of the entry cut to `maxLength`. Returns whether it was.
bool EnterText(std::string_view caption, std::string& text, int maxLength);
bool EnterText(const ValueRequest& request, std::string& text, int maxLength);

// Why an entry was refused, in the words the dialog shows when it asks again: "Aucune valeur
// saisie" for an empty text; for a real "Le s\xE9parateur d\xE9cimal est le point : 7.5" when
// the text reads with its comma as a point, else "Ce n'est pas un nombre : " + text; for an
// integer "Nombre trop grand : " + text beyond 32 bits, else "Un nombre entier est attendu : "
// + text. `text` is the entry with its blanks removed.
[[nodiscard]] std::string RefusedRealMessage(std::string_view text);
[[nodiscard]] std::string RefusedIntegerMessage(std::string_view text);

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
// the user confirmed. The prompt inside the dialog is the name, without its blanks and its
// final ":", + " : nombre entier de " + min + " \xE0 " + max; a value brought into the range says
// so: "La valeur 60 d\xE9passe le maximum : ramen\xE9e \xE0 50" (or "est sous le minimum").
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
// The prompt is the name as for an integer + " : nombre de " + minText + " \xE0 " + maxText, and
// a value brought into the range says so as for an integer.
bool EnterBoundedReal(std::string_view name, int digits, int decimals, double max, double min, double& value);

}  // namespace qor
