// cli/PlaceVerb.cpp — `qor-cli place`: the pole placement window's command on its initial
// scripts or on scripts read from files.
#include <memory>
#include <ostream>

#include "cli/Session.h"
#include "app/PolePlacementWindow.h"

namespace qor {
namespace {

// Runs the pole placement window's command on two scripts, one that defines the polynomials and
// one that stores the results. Each script starts with the window's initial lines and is replaced
// when a file is given. The files are read first, then the session's leading options run, then the
// placement itself. The session lives inside the options, and the verb's callback finishes it in
// one place.
struct PlaceOptions {
    Session session;
    std::string designFile;
    std::string resultsFile;
};

// Replaces `lines` by the file's lines when a file was given; false (message on err) when it
// cannot be read.
bool ReadOptionalMemo(const std::string& path, std::vector<std::string>& lines, CliIo& io) {
    // No file given is a success: `lines` keeps the initial script it came with.
    if (path.empty()) return true;
    const std::string message = ReadMemoFile(path, lines);
    if (message.empty()) return true;
    io.err << message << '\n';
    return false;
}

int RunPlace(const CLI::App& command, PlaceOptions& options, CliIo& io) {
    PlacementScripts scripts;
    // The || stops at the first file that cannot be read, so only one message is printed. Reading
    // both before RunLeadingOptions means that a wrong path leaves the table untouched.
    if (!ReadOptionalMemo(options.designFile, scripts.MemoPlacementDePoles, io) ||
        !ReadOptionalMemo(options.resultsFile, scripts.MemoResultats, io)) {
        return ExitRefused;
    }
    // Returns the bare status: calling FinishSession here as well would finish the session twice.
    if (const int status = RunLeadingOptions(command, options.session, io); status != ExitOk) {
        return status;
    }
    const PlacementOutcome outcome = DeterminerCRRfSSfparplacementdepoles1Click(scripts);
    return outcome.message.empty() ? ExitOk : ExitRefused;
}

}  // namespace

void AddPlaceVerb(CLI::App& app, std::vector<Verb>& verbs) {
    auto options = std::make_shared<PlaceOptions>();
    CLI::App* command = app.add_subcommand(
        "place",
        "Placement de poles : execute le script de definition de A, B, RF, SF, DBF, calcule R et "
        "S, puis execute le script de rangement des resultats");
    AddSessionOptions(*command, options->session);
    command
        ->add_option("--design", options->designFile,
                     "Script de definition des polynomes A, B, RF, SF, DBF (sinon celui de la fiche)")
        ->type_name("FICHIER");
    command
        ->add_option("--results", options->resultsFile,
                     "Script de rangement des resultats (sinon G=B/A, C=R*Rf/(S*Sf))")
        ->type_name("FICHIER");
    // FinishSession gets every status of RunPlace, including that of an unreadable file, unlike
    // commands that return early on a usage error.
    verbs.push_back(Verb{command, [command, options](CliIo& io) {
                             const int status = RunPlace(*command, *options, io);
                             return FinishSession(options->session, io, status);
                         }});
}

}  // namespace qor
