// cli/Cli.cpp — qor-cli's command line: verbs, help, exit statuses and the message sink.
#include "cli/Cli.h"

#include <algorithm>
#include <exception>
#include <istream>
#include <ostream>

#include "cli/Session.h"
#include "core/Messages.h"
#include "core/Text.h"
#include "formula/TransferTable.h"

namespace qor {
namespace {

// Errors on err, information on out, a fatal message on err and then the end of the run.
struct CliSink final : MessageSink {
    CliIo& io;
    explicit CliSink(CliIo& streams) : io(streams) {}
    void Error(std::string_view text) override { io.err << Cp1252ToUtf8(text) << '\n'; }
    void Info(std::string_view text) override { io.out << Cp1252ToUtf8(text) << '\n'; }
    [[noreturn]] void Fatal(std::string_view text) override {
        io.err << Cp1252ToUtf8(text) << '\n';
        throw FatalRaised{std::string(text)};
    }
};

// Restores the previous sink however RunCli ends.
struct SinkScope {
    MessageSink* previous;
    explicit SinkScope(MessageSink* sink) : previous(SetMessageSink(sink)) {}
    ~SinkScope() { SetMessageSink(previous); }
    SinkScope(const SinkScope&) = delete;
    SinkScope& operator=(const SinkScope&) = delete;
};

void FrenchLabels(CLI::App& app) {
    auto formatter = app.get_formatter();
    formatter->label("Usage", "Utilisation");
    formatter->label("OPTIONS", "OPTIONS");
    formatter->label("SUBCOMMAND", "COMMANDE");
    formatter->label("Positionals", "Arguments");
    formatter->label("REQUIRED", "OBLIGATOIRE");
    formatter->label("TEXT", "TEXTE");
    formatter->label("Excludes", "Exclut");
    formatter->label("Needs", "Requiert");
}

int ParseAndRun(std::span<const std::string> args, CliIo& io) {
    std::ostream& out = io.out;
    std::ostream& err = io.err;
    CLI::App app("qor-cli : l'atelier QOR d'automatique lineaire, en ligne de commande", "qor-cli");
    FrenchLabels(app);
    app.set_help_flag("-h,--help", "Affiche cette aide et quitte");
    app.set_version_flag("--version", std::string("qor-cli ") + QorVersion(), "Affiche la version et quitte");
    app.require_subcommand(1);
    app.fallthrough(false);

    std::vector<Verb> verbs;
    AddRunVerb(app, verbs);
    AddConvertVerb(app, verbs);
    AddPlaceVerb(app, verbs);
    AddFreqVerb(app, verbs);
    AddTimeVerb(app, verbs);
    AddAnalyseVerb(app, verbs);
    AddSampledVerb(app, verbs);
    AddCompareVerb(app, verbs);
    for (Verb& verb : verbs) {
        verb.command->set_help_flag("-h,--help", "Affiche cette aide et quitte");
        verb.command->group("Commandes");
    }

    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return ExitOk;
    } catch (const CLI::CallForAllHelp&) {
        out << app.help("", CLI::AppFormatMode::All);
        return ExitOk;
    } catch (const CLI::CallForVersion&) {
        out << app.version() << '\n';
        return ExitOk;
    } catch (const CLI::ParseError& e) {
        err << "Erreur d'utilisation : " << e.what() << '\n';
        err << "Utilisation : qor-cli COMMANDE [OPTIONS] ; qor-cli --help pour l'aide\n";
        return ExitUsage;
    }

    InitTransferTable();
    for (Verb& verb : verbs) {
        if (verb.command->parsed()) return verb.run(io);
    }
    return ExitUsage;
}

}  // namespace

const char* QorVersion() {
    return QOR_VERSION;
}

int RunCli(std::span<const std::string> args, std::istream& in, std::ostream& out, std::ostream& err) {
    CliIo io{in, out, err};
    CliSink sink(io);
    SinkScope scope(&sink);

    int status = ExitInternal;
    try {
        status = ParseAndRun(args, io);
    } catch (const FatalRaised&) {
        // Its message is already on err.
    } catch (const std::exception& fault) {
        err << "Erreur interne de qor-cli : " << fault.what() << '\n';
    } catch (...) {
        err << "Erreur interne de qor-cli : exception inconnue\n";
    }
    // Output that did not reach its destination is a failure, not a success.
    bool delivered = false;
    try {
        delivered = static_cast<bool>(out.flush());
    } catch (...) {
        // A stream that throws on failure failed all the same.
    }
    if (!delivered) {
        err << "Ecriture impossible sur la sortie standard\n";
        if (status == ExitOk) status = ExitRefused;
    }
    return status;
}

}  // namespace qor
