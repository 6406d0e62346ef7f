// cli/TimeVerb.cpp — `qor-cli time`.
#include "cli/Session.h"

namespace qor {

void AddTimeVerb(CLI::App& /*app*/, std::vector<Verb>& /*verbs*/) {}

}  // namespace qor
