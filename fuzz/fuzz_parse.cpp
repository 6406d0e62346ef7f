// Fuzz target: ParseFormula answers every text with an empty text or one of its own messages.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "core/List.h"
#include "core/Memory.h"
#include "formula/Parser.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qor;
    fuzz::InstallSink();
    // Messages are compared byte for byte, so a change to the parser's wording, even a leading
    // space, must be repeated here.
    static const std::set<std::string> messages = {"",
                                                   "Instruction Vide",
                                                   "Erreur de Syntaxe",
                                                   "Mauvais Parenthesage",
                                                   " Il manque un operateur devant une parenth\xCCse",
                                                   "ErreurDe syntaxe",
                                                   " Erreur De syntaxe",
                                                   "Complexit+ de calcul trop +lev+e"};
    // Taken before either list is built: once both are freed the count must be back at this value,
    // whether the parse succeeded or failed.
    const std::int64_t before = AllocatedBytes;
    NameList names;
    for (const char* name : {"G", "_NG", "_DG", "A-B", "P", "Z", "W", "PI"})
        ListAppend(names, std::string(name));
    InstructionList list;
    // Built from pointer and length, so zero bytes inside the input reach the parser.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string message = ParseFormula(text, names, list, 255);
    if (messages.count(message) == 0) std::abort();
    // Success must come with at least one instruction; an empty text has to be answered by a
    // message.
    if (message.empty() && ListFirst(list) == nullptr) std::abort();
    ListFree(list);
    ListFree(names);
    if (AllocatedBytes != before) std::abort();
    return 0;
}
