// cli/FreqVerb.cpp — `qor-cli freq`.
#include "cli/Session.h"

namespace qor {

void AddFreqVerb(CLI::App& /*app*/, std::vector<Verb>& /*verbs*/) {}

}  // namespace qor
