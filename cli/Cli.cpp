// cli/Cli.cpp — qor-cli's command line: verbs, help, exit statuses and the message sink.
#include "cli/Cli.h"

#include <algorithm>
#include <exception>
#include <istream>
#include <string_view>
#include <utility>
#include <vector>
#include <ostream>

#include "cli/Session.h"
#include "core/Messages.h"
#include "core/Text.h"
#include "formula/TransferTable.h"

namespace qor {
namespace {

// Errors on err, information on out, a fatal message on err and then the end of the run.
struct CliSink final : MessageSink {
    // Only a reference is held, so the streams must outlive the sink. The messages arrive in code
    // page 1252 and go out as UTF-8.
    CliIo& io;
    explicit CliSink(CliIo& streams) : io(streams) {}
    void Error(std::string_view text) override { io.err << Cp1252ToUtf8(text) << '\n'; }
    void Info(std::string_view text) override { io.out << Cp1252ToUtf8(text) << '\n'; }
    // Callers count on this never returning, so it throws once the message is written. RunCli
    // catches the exception without printing anything more, and the run ends with ExitInternal.
    [[noreturn]] void Fatal(std::string_view text) override {
        io.err << Cp1252ToUtf8(text) << '\n';
        throw FatalRaised{std::string(text)};
    }
};

// Restores the previous sink however RunCli ends.
struct SinkScope {
    // SetMessageSink hands back the sink it replaces, and the destructor puts that one back.
    // Copying is forbidden because a second destructor would restore it again, perhaps over a
    // newer sink.
    MessageSink* previous;
    explicit SinkScope(MessageSink* sink) : previous(SetMessageSink(sink)) {}
    ~SinkScope() { SetMessageSink(previous); }
    SinkScope(const SinkScope&) = delete;
    SinkScope& operator=(const SinkScope&) = delete;
};

// The keys on the left are CLI11's own words and must match them exactly to be replaced.
// Subcommands share the app's formatter, so the help of each verb gets these labels too.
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

// The commands' names as a message lists them: "run, convert, ... ou pzmap", in their order.
std::string VerbNames(const CLI::App& app) {
    // The filter that accepts everything is needed: without an argument, get_subcommands returns
    // only the commands found on the command line.
    const std::vector<const CLI::App*> commands = app.get_subcommands([](const CLI::App*) { return true; });
    std::string names;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        // The last separator is " ou ", so three names a, b and c read "a, b ou c". A single name
        // gets no separator.
        if (i > 0) names += i + 1 == commands.size() ? " ou " : ", ";
        names += commands[i]->get_name();
    }
    return names;
}

bool StartsWith(std::string_view text, std::string_view start) {
    // substr stops at the end of the text, so a text shorter than `start` just compares unequal.
    return text.substr(0, start.size()) == start;
}

// "NAME: rest" as the command-line library words its errors: the name, and what follows.
std::pair<std::string, std::string> NameAndRest(const std::string& what) {
    // Only the first ": " splits, so a later one stays in the rest: "--n: a: b" gives "--n" and
    // "a: b". Without any, the whole text is the name and the rest is empty.
    const std::size_t colon = what.find(": ");
    if (colon == std::string::npos) return {what, ""};
    return {what.substr(0, colon), what.substr(colon + 2)};
}

// "a,b,c" as "a, b ou c".
std::string Alternatives(std::string_view list) {
    std::vector<std::string> items;
    // For "a,b", of length 3, `start` goes 0, 2, then 4, which ends the loop. The `<=` keeps an
    // empty item after a trailing comma.
    for (std::size_t start = 0; start <= list.size();) {
        std::size_t comma = list.find(',', start);
        if (comma == std::string_view::npos) comma = list.size();
        items.emplace_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == items.size() ? " ou " : ", ") + items[i];
    }
    return text;
}

// Arguments nobody expected: options the command does not have, and arguments too many.
std::string UnexpectedArguments(const std::vector<std::string>& extras) {
    std::vector<std::string> options;
    std::vector<std::string> others;
    // Anything longer than one character that begins with a dash counts as an option, so a
    // negative number such as -5 does too. A lone "-" is an ordinary argument.
    for (const std::string& extra : extras)
        (extra.size() > 1 && extra[0] == '-' ? options : others).push_back(extra);
    const auto listed = [](const std::vector<std::string>& items) {
        std::string text;
        for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
        return text;
    };
    std::string text;
    if (!options.empty())
        text = (options.size() > 1 ? "options inconnues : " : "option inconnue : ") + listed(options);
    // Both kinds can occur together: --x, a and b give "option inconnue : --x ; arguments en trop
    // : a, b".
    if (!others.empty()) {
        text += (text.empty() ? "" : " ; ") +
                std::string(others.size() > 1 ? "arguments en trop : " : "argument en trop : ") +
                listed(others);
    }
    return text;
}

// The command-line library's error in French. Its error types are mapped one by one; the names
// and values it quotes are taken from its own texts, whose forms are fixed by its version.
std::string FrenchUsageError(const CLI::ParseError& error, const CLI::App& app) {
    // The wording is chosen first by what was left unread when no command was recognised, then by
    // the error's type. A branch that doesn't find the phrase it expects uses a more general
    // message, so the user gets French text in every case.
    const std::string what = error.what();
    bool commandGiven = false;
    for (const CLI::App* verb : app.get_subcommands()) commandGiven = commandGiven || verb->parsed();
    std::vector<std::string> extras;
    // The `true` also collects what the subcommands left unread. The "--" separator is dropped, as
    // it is not an argument in itself.
    for (const std::string& extra : app.remaining(true)) {
        if (extra != "--") extras.push_back(extra);
    }

    // Tested before the error's type: a mistyped command leaves an argument over with no command
    // recognised, and the RequiredError branch would then call the command missing instead of
    // unknown.
    if (!commandGiven && !extras.empty()) {
        // What stands first in place of the command.
        const std::string& first = extras.front();
        if (first.size() > 1 && first[0] == '-') return "option inconnue : " + first;
        return "commande inconnue : " + first + " (commandes : " + VerbNames(app) + ")";
    }
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        return extras.empty() ? "argument inattendu" : UnexpectedArguments(extras);
    }
    if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
        if (!commandGiven) return "commande manquante (" + VerbNames(app) + ")";
        static constexpr std::string_view required = " is required";
        // The ending is cut off to keep the name: "formule is required" gives "argument
        // obligatoire manquant : formule". The strict comparison makes sure that some name is
        // left.
        if (what.size() > required.size() &&
            what.compare(what.size() - required.size(), required.size(), required) == 0) {
            return "argument obligatoire manquant : " + what.substr(0, what.size() - required.size());
        }
        return "argument obligatoire manquant";
    }
    const auto [name, rest] = NameAndRest(what);
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
        if (StartsWith(rest, "At Most ")) return "option repetee : " + name + " (une fois au plus)";
        if (rest.find(" required ") != std::string::npos && rest.ends_with(" missing")) {
            return "valeur manquante apres " + name;
        }
        const std::size_t to = what.find(" arguments to ");
        if (StartsWith(what, "Expected ") && to != std::string::npos) {
            const std::size_t comma = what.find(',', to);
            // 14 is the length of " arguments to ", so the name starts right after it and runs up
            // to the comma. Without a comma the count becomes huge, and substr stops at the end of
            // the text.
            return "nombre de valeurs incorrect pour " + what.substr(to + 14, comma - (to + 14));
        }
        return "nombre de valeurs incorrect pour " + name;
    }
    if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr) {
        // CLI::IsMember: "VALUE not in {a,b,c}"; the checks of this program speak French already.
        const std::size_t notIn = rest.find(" not in {");
        if (notIn != std::string::npos && rest.ends_with("}")) {
            // 9 is the length of " not in {", and the final brace is left out of the list. "--t: x
            // not in {a,b,c}" becomes "valeur incorrecte pour --t : x (attendu a, b ou c)".
            const std::size_t open = notIn + 9;
            return "valeur incorrecte pour " + name + " : " + rest.substr(0, notIn) + " (attendu " +
                   Alternatives(std::string_view(rest).substr(open, rest.size() - 1 - open)) + ")";
        }
        return name + " : " + rest;
    }
    if (dynamic_cast<const CLI::ConversionError*>(&error) != nullptr) {
        if (StartsWith(what, "Could not convert: ")) {
            // 19 is the length of "Could not convert: ". What follows has the form "--n = x",
            // which is split at " = " and becomes "valeur incorrecte pour --n : x".
            const auto [option, value] = NameAndRest(what.substr(19));
            const std::size_t equals = option.find(" = ");
            return "valeur incorrecte pour " +
                   (equals == std::string::npos
                        ? option
                        : option.substr(0, equals) + " : " + option.substr(equals + 3));
        }
        if (rest == "too many inputs for a flag") return "l'option " + name + " ne prend pas de valeur";
        return "valeur incorrecte pour " + name;
    }
    if (dynamic_cast<const CLI::RequiresError*>(&error) != nullptr) {
        // " requires " and " excludes " are both 10 characters long, hence the offset of 10 in the
        // two branches. If the word isn't found, control falls through to the general message at
        // the end.
        const std::size_t at = what.find(" requires ");
        if (at != std::string::npos) return what.substr(0, at) + " demande " + what.substr(at + 10);
    }
    if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr) {
        const std::size_t at = what.find(" excludes ");
        if (at != std::string::npos) return what.substr(0, at) + " exclut " + what.substr(at + 10);
    }
    return "ligne de commande incorrecte";
}

int ParseAndRun(std::span<const std::string> args, CliIo& io) {
    std::ostream& out = io.out;
    std::ostream& err = io.err;
    CLI::App app("qor-cli : l'atelier QOR d'automatique lineaire, en ligne de commande", "qor-cli");
    FrenchLabels(app);
    app.set_help_flag("-h,--help", "Affiche cette aide et quitte");
    app.set_version_flag("--version", std::string("qor-cli ") + QorVersion(), "Affiche la version et quitte");
    // Exactly one command is required; with none, the parse throws, and the error is put into
    // French above.
    app.require_subcommand(1);
    app.fallthrough(false);

    // The closures in this list point to commands owned by `app`, which is declared first and so
    // is destroyed after them. The order of the calls below is also the order in which the
    // commands are listed in messages.
    std::vector<Verb> verbs;
    AddRunVerb(app, verbs);
    AddConvertVerb(app, verbs);
    AddPlaceVerb(app, verbs);
    AddFreqVerb(app, verbs);
    AddTimeVerb(app, verbs);
    AddAnalyseVerb(app, verbs);
    AddExerciseVerb(app, verbs);
    AddLocusVerb(app, verbs);
    AddSampledVerb(app, verbs);
    AddCompareVerb(app, verbs);
    AddPzmapVerb(app, verbs);
    // This loop comes after the last registration, because it gives its help text and group only
    // to the verbs already in the list.
    for (Verb& verb : verbs) {
        verb.command->set_help_flag("-h,--help", "Affiche cette aide et quitte");
        verb.command->group("Commandes");
    }

    // CLI11's parse of a vector takes the arguments from the back, so they must be handed over in
    // reverse order.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        // Requests for help or the version also arrive as exceptions, of types derived from
        // ParseError. Their handlers must stay ahead of the general one, or --help would end as a
        // usage error.
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        // When a command was given before --help, CLI11 returns that command's help instead of the
        // general one.
        out << app.help();
        return ExitOk;
    } catch (const CLI::CallForAllHelp&) {
        out << app.help("", CLI::AppFormatMode::All);
        return ExitOk;
    } catch (const CLI::CallForVersion&) {
        out << app.version() << '\n';
        return ExitOk;
    } catch (const CLI::ParseError& e) {
        err << "Erreur d'utilisation : " << FrenchUsageError(e, app) << '\n';
        err << "Utilisation : qor-cli COMMANDE [OPTIONS] ; qor-cli --help pour l'aide\n";
        return ExitUsage;
    }

    // The table is prepared only once the command line is accepted, and before a verb runs, since
    // the verbs work on it.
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

int RunCli(std::span<const std::string> args, std::istream& in, std::ostream& out, std::ostream& err,
           bool outIsTerminal) {
    // The order of these three declarations matters: they are destroyed in reverse, so the
    // previous sink is back in place before this one and its streams disappear.
    CliIo io{in, out, err, outIsTerminal};
    CliSink sink(io);
    SinkScope scope(&sink);

    // The status starts as an internal error, so the handlers below only have to print. It changes
    // only when ParseAndRun returns normally.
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
        // The stream remembers earlier failures, so this one test after the flush also catches a
        // write that failed in the middle of the run.
        delivered = static_cast<bool>(out.flush());
    } catch (...) {
        // A stream that throws on failure failed all the same.
    }
    if (!delivered) {
        err << "Ecriture impossible sur la sortie standard\n";
        // Only a success is turned into ExitRefused. A run that had already failed keeps its own
        // status, for example ExitUsage.
        if (status == ExitOk) status = ExitRefused;
    }
    return status;
}

}  // namespace qor
