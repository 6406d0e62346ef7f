// app/ValueEntry.cpp — the entry loops over the replaceable prompt.
#include "app/ValueEntry.h"

#include <charconv>
#include <limits>

#include "core/Text.h"

namespace qor {
namespace {

// Asks for a text, an integer or a real through one replaceable prompt, and asks again until the
// entry reads as a number inside its bounds. The EnterText that takes a request is where the
// prompt is called, and it sets EntryCancelled each time. AskInteger and AskReal loop over it
// until an entry reads or the user cancels, and the bounded functions loop over those two to keep
// the range. A cancelled loop returns the number it started from, so the bounded functions must
// look at EntryCancelled to tell a cancel from a confirmation. The installed prompt and that flag
// are shared by every caller.
struct CancellingPrompt final : ValuePrompt {
    bool Ask(const ValueRequest&, std::string&) override { return false; }
};

CancellingPrompt gCancellingPrompt;
// Never null: SetValuePrompt puts the default back in place of nullptr, so EnterText calls through
// it without a check. The pointer is not owned, so an installed prompt must outlive its use here.
ValuePrompt* gPrompt = &gCancellingPrompt;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The text of `x` in fixed notation with `decimals` decimals, "." as the decimal point.
std::string FixedText(double x, int decimals) {
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, decimals);
    // 400 characters hold the longest double, 309 digits before the point, with its sign and up to
    // 89 decimals. Beyond that to_chars reports an error and the text falls back to 15 digits.
    if (result.ec != std::errc{}) return FormatRealDigits(15, x);
    return std::string(buffer, result.ptr);
}

// The name as the prompt says it: without its blanks around and its final ":".
std::string PromptName(std::string_view name) {
    std::string text(name);
    const auto trim = [&text] {
        const std::size_t first = text.find_first_not_of(' ');
        const std::size_t last = text.find_last_not_of(' ');
        text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    };
    trim();
    if (!text.empty() && text.back() == ':') text.pop_back();
    // Removing the colon can bare a blank: "Gain : " becomes "Gain :", then "Gain ", then "Gain".
    trim();
    return text;
}

std::string BroughtIntoRange(const std::string& value, bool aboveMax, const std::string& bound) {
    // The literal is split after \xE9 because a hex escape takes in every hex digit that follows,
    // and the next letter is an "e".
    return "La valeur " + value + (aboveMax ? " d\xE9passe le maximum" : " est sous le minimum") +
           " : ramen\xE9"
           "e \xE0 " +
           bound;
}

// One leading sign is allowed, but a sign alone does not count as digits.
bool OnlyDigits(std::string_view text) {
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    if (text.empty()) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// EnterInteger's loop: the request's message goes with the first showing, the reason of a
// refused entry with the next.
std::int32_t AskInteger(ValueRequest request, std::int32_t a) {
    for (;;) {
        // The field is refilled from `a` on every pass; a refused entry is seen again only in the
        // message.
        std::string text = FormatInt(a);
        if (!EnterText(request, text, static_cast<int>(MaxTextLength))) return a;
        std::int32_t read = 0;
        const std::string entry = RemoveChar(text, ' ');
        if (ReadEnteredInteger(entry, read)) return read;
        request.message = RefusedIntegerMessage(entry);
    }
}

// Confirming the prefilled text unchanged returns the number that text reads as, not `x`: with 2
// decimals, 0.126 is shown as 0.13 and comes back as 0.13.
double AskReal(int digits, int decimals, ValueRequest request, double x) {
    for (;;) {
        std::string text;
        if (digits <= 0) {
            text = FormatRealDigits(15, x);
        } else if (decimals < 0) {
            text = FormatRealDigits(digits, x);
        } else {
            text = FixedText(x, decimals);
        }
        text = RemoveChar(text, ' ');
        if (!EnterText(request, text, static_cast<int>(MaxTextLength))) return x;
        double read = 0.0;
        const std::string entry = RemoveChar(text, ' ');
        if (ReadReal(entry, read)) return read;
        request.message = RefusedRealMessage(entry);
    }
}

}  // namespace

bool EntryCancelled = false;

ValuePrompt* SetValuePrompt(ValuePrompt* prompt) {
    ValuePrompt* before = gPrompt;
    gPrompt = prompt != nullptr ? prompt : &gCancellingPrompt;
    // The default prompt is reported as nullptr, so a caller can hand the result back to
    // SetValuePrompt later and restore either case.
    return before == &gCancellingPrompt ? nullptr : before;
}

bool EnterText(std::string_view caption, std::string& text, int maxLength) {
    return EnterText(ValueRequest{std::string(caption), {}, {}}, text, maxLength);
}

bool EnterText(const ValueRequest& request, std::string& text, int maxLength) {
    // The prompt edits a copy, so `text` keeps its content when the user cancels.
    std::string entry = text;
    const bool confirmed = gPrompt->Ask(request, entry);
    EntryCancelled = !confirmed;
    if (confirmed) {
        entry = CutText(entry);
        // A negative maxLength leaves only CutText's limit; 0 empties the entry.
        if (maxLength >= 0 && entry.size() > static_cast<std::size_t>(maxLength)) {
            entry.resize(static_cast<std::size_t>(maxLength));
        }
        text = entry;
    }
    return confirmed;
}

bool ReadEnteredInteger(std::string_view text, std::int32_t& value) {
    std::size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    int base = 10;
    if (pos < text.size() && text[pos] == '$') {
        base = 16;
        ++pos;
    } else if (pos + 1 < text.size() && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
        base = 16;
        pos += 2;
    }
    // Refuses a text with nothing after its sign or prefix, such as "", "-", "$" or "0x".
    if (pos >= text.size()) return false;
    // Accumulated as a negative number so that -2147483648 reads.
    const long long limit = negative ? -static_cast<long long>(std::numeric_limits<std::int32_t>::min())
                                     : std::numeric_limits<std::int32_t>::max();
    // Holds the digits without their sign, in 64 bits. The limit is tested after each digit, so
    // the next multiplication by 10 or 16 cannot overflow. Hexadecimal obeys the same limit:
    // "$FFFFFFFF" is refused, not read as -1, while "-$80000000" gives -2147483648.
    long long magnitude = 0;
    for (; pos < text.size(); ++pos) {
        const int digit =
            base == 16 ? HexDigit(text[pos]) : (text[pos] >= '0' && text[pos] <= '9' ? text[pos] - '0' : -1);
        if (digit < 0) return false;
        magnitude = magnitude * base + digit;
        if (magnitude > limit) return false;
    }
    // The sign is applied before narrowing, since 2147483648 itself does not fit 32 bits. `value`
    // is written only here, so a refused text leaves it alone.
    value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    return true;
}

std::string RefusedIntegerMessage(std::string_view text) {
    if (text.empty()) return "Aucune valeur saisie";
    // Expects a text ReadEnteredInteger has refused: if it is all digits, only its size can be the
    // reason.
    if (OnlyDigits(text)) return CutText("Nombre trop grand : " + std::string(text));
    return CutText("Un nombre entier est attendu : " + std::string(text));
}

std::string RefusedRealMessage(std::string_view text) {
    if (text.empty()) return "Aucune valeur saisie";
    std::string pointed(text);
    for (char& c : pointed) {
        if (c == ',') c = '.';
    }
    double value = 0.0;
    // The texts differ only if there was a comma, so "7,5" gets the advice about the point, while
    // "abc" or "7,5x" falls through to the general message.
    if (pointed != text && ReadReal(pointed, value)) {
        return CutText(
            "Le s\xE9parateur d\xE9"
            "cimal est le point : " +
            pointed);
    }
    return CutText("Ce n'est pas un nombre : " + std::string(text));
}

std::int32_t EnterInteger(std::string_view caption, std::int32_t a) {
    return AskInteger(ValueRequest{std::string(caption), {}, {}}, a);
}

bool EnterBoundedInteger(std::string_view name, std::int32_t& value, std::int32_t min, std::int32_t max) {
    const std::string label = name.empty() ? std::string("Valeur Entiere") : std::string(name);
    const std::int32_t remembered = value;
    ValueRequest request;
    request.title = " " + FormatInt(min) + " <= " + label + " <= " + FormatInt(max) + " ";
    request.prompt =
        CutText(PromptName(label) + " : nombre entier de " + FormatInt(min) + " \xE0 " + FormatInt(max));
    // Each pass first clamps, then asks. With 1 to 50, an entry of 60 ends the pass out of range;
    // the next one announces it and prefills 50. `min` must not exceed `max`, or only a cancel
    // ends the loop.
    do {
        request.message.clear();
        if (value > max || value < min) {
            const bool above = value > max;
            const std::int32_t bound = above ? max : min;
            request.message = BroughtIntoRange(FormatInt(value), above, FormatInt(bound));
            value = bound;
        }
        value = AskInteger(request, value);
    } while (!EntryCancelled && !(min <= value && value <= max));
    // Clamping may already have changed `value`, so a cancel has to put the first one back.
    if (EntryCancelled) value = remembered;
    return !EntryCancelled;
}

bool EnterBoundedShort(std::string_view name, std::int16_t& value, std::int16_t min, std::int16_t max) {
    // Asking in 32 bits lets an entry such as 40000 be compared with the bounds and clamped
    // instead of wrapping in 16 bits.
    std::int32_t wide = value;
    const bool confirmed = EnterBoundedInteger(name, wide, min, max);
    // In min..max after a confirmation, the remembered 16-bit value after a cancel.
    value = static_cast<std::int16_t>(wide);
    return confirmed;
}

double EnterReal(int digits, int decimals, std::string_view caption, double x) {
    return AskReal(digits, decimals, ValueRequest{std::string(caption), {}, {}}, x);
}

bool EnterBoundedReal(std::string_view name, int digits, int decimals, double max, double min,
                      double& value) {
    const std::string label = name.empty() ? std::string("Valeur Reelle") : std::string(name);
    const double remembered = value;
    const std::string minText = FormatRealDigits(10, min);
    const std::string maxText = FormatRealDigits(10, max);
    // The bounds as the caption states them; a text that does not read keeps the bound given.
    double low = min;
    double high = max;
    // Reading the bounds back lets the user type a bound as it is shown: a max of 2/3 reads
    // 0.6666666667, slightly above the real one, and is still accepted. The result can therefore
    // pass `max` by that rounding.
    if (!ReadReal(minText, low)) low = min;
    if (!ReadReal(maxText, high)) high = max;
    ValueRequest request;
    request.title = minText + " <= " + label + " <= " + maxText;
    request.prompt = CutText(PromptName(label) + " : nombre de " + minText + " \xE0 " + maxText);
    do {
        request.message.clear();
        // Written as !(value >= low) because every comparison with NaN is false: value < low would
        // let NaN through. `above` is then false too, so NaN goes to the low bound.
        if (value > high || !(value >= low)) {
            const bool above = value > high;
            request.message = BroughtIntoRange(FormatRealDigits(10, value), above, above ? maxText : minText);
            value = above ? high : low;
        }
        value = AskReal(digits, decimals, request, value);
    } while (!EntryCancelled && !(low <= value && value <= high));
    if (EntryCancelled) value = remembered;
    return !EntryCancelled;
}

}  // namespace qor
