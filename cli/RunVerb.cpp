// cli/RunVerb.cpp — `qor-cli run`: executes scripts into the table and shows it.
#include <memory>

#include "cli/Session.h"

namespace qor {

void AddRunVerb(CLI::App& app, std::vector<Verb>& verbs) {
    auto session = std::make_shared<Session>();
    CLI::App* command = app.add_subcommand(
        "run", "Execute des scripts d'affectation (NOM=formule) et affiche la table des transferts");
    AddSessionOptions(*command, *session);
    verbs.push_back(Verb{command, [command, session](CliIo& io) {
                             const int status = RunLeadingOptions(*command, *session, io);
                             return FinishSession(*session, io, status);
                         }});
}

}  // namespace qor
