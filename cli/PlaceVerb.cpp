// cli/PlaceVerb.cpp — `qor-cli place`.
#include "cli/Session.h"

namespace qor {

void AddPlaceVerb(CLI::App& /*app*/, std::vector<Verb>& /*verbs*/) {}

}  // namespace qor
