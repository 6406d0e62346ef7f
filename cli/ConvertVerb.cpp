// cli/ConvertVerb.cpp — `qor-cli convert`.
#include "cli/Session.h"

namespace qor {

void AddConvertVerb(CLI::App& /*app*/, std::vector<Verb>& /*verbs*/) {}

}  // namespace qor
