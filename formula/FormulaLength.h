// formula/FormulaLength.h — the refusal of a formula longer than the texts the formula language
// holds, for the commands that take a formula on its own (the analysis) rather than a script
// line, which keeps its cut to 255 characters.
#pragma once

#include <string>
#include <string_view>

#include "core/Text.h"

namespace qor {

// The message of a formula of more than MaxTextLength characters (Windows-1252 bytes, blanks
// included, as the cut would count them): cutting it would change what it says without a word.
inline constexpr std::string_view FormulaTooLongText = "Formule trop longue (255 caract\xE8res au plus)";

// FormulaTooLongText when the formula is longer than MaxTextLength characters; empty otherwise.
[[nodiscard]] inline std::string FormulaLengthRefusal(std::string_view formula) {
    return formula.size() > MaxTextLength ? std::string(FormulaTooLongText) : std::string();
}

}  // namespace qor
