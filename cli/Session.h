// cli/Session.h — what every verb of qor-cli shares: the leading options that fill the table
// (--script, --line, --load) carried out in command-line order, and what ends the run: the save
// (--save) and the table's output (--show, --json).
#pragma once

#include "cli/Cli.h"
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace qor {

struct CliIo {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    // `out` is a terminal: binary outputs (PNG, PDF) are then refused there.
    bool outIsTerminal = false;
};

struct Session {
    std::vector<std::string> scripts;  // --script FILE, one memo each
    std::vector<std::string> lines;    // --line TEXT; a run of consecutive ones is one memo
    std::vector<std::string> loads;    // --load FILE, configuration files
    std::string saveFile;              // --save FILE
    bool show = false;
    bool json = false;
    CLI::Option* scriptOption = nullptr;
    CLI::Option* lineOption = nullptr;
    CLI::Option* loadOption = nullptr;
    CLI::Option* saveOption = nullptr;
};

// Adds --script, --line, --load, --save, --show and --json to a verb.
void AddSessionOptions(CLI::App& verb, Session& session);

// Carries out --script, --line and --load in the order they stand; each memo runs as the entry
// panel's "Executer les instructions", each load as the "Ouvrir" command. Returns ExitOk, or
// ExitRefused at the first failure: a failing line (its message already on err), a script file
// that ReadMemoFile refuses, a configuration file that does not exist ("Fichier de configuration
// introuvable : " and its name) or that does not load (its message on err, the table unchanged).
int RunLeadingOptions(const CLI::App& verb, Session& session, CliIo& io);

// After the verb's work: when `status` is ExitOk, --save as the "Enregistrer la configuration"
// command (a failure, its message on err, makes the status ExitRefused); then --show and --json
// for the table as it stands. Returns the status.
int FinishSession(const Session& session, CliIo& io, int status);

// The lines of a memo file (a script, a design), LF or CR LF, converted to the internal
// encoding, read within the bounds of a configuration file. Returns the message for the
// terminal, empty on success, `lines` then replaced:
//   "Lecture impossible du fichier " + path  it cannot be opened or read (missing, protected)
//   the same + " : " + the reason            it is not a regular file: a folder, a device, a FIFO
//                                            or a socket, refused unread (ReadFileBounded)
//   "Fichier Trop Volumineux : " + path      more than 7,999,999 bytes or 500,000 lines; no
//                                            more than 8,000,000 bytes are ever read
[[nodiscard]] std::string ReadMemoFile(const std::string& path, std::vector<std::string>& lines);

// A real for JSON output: every finite real reads back to the same double; JSON has no
// infinities or NaN, which are written null.
[[nodiscard]] std::string JsonReal(double x);

// Text output of the table: the inspector's lines of each transfer, or one JSON array of
// {name, kind, transformation, period, delay, num, den}, with "closed_loop": true after them for a
// closed loop (whose num, den and delay are then those of its loop L).
void PrintShow(std::ostream& out);
void PrintJson(std::ostream& out);

// One verb: its subcommand and what runs when it was chosen.
struct Verb {
    CLI::App* command = nullptr;
    std::function<int(CliIo&)> run;
};

// Each verb file registers its subcommand here.
void AddRunVerb(CLI::App& app, std::vector<Verb>& verbs);
void AddConvertVerb(CLI::App& app, std::vector<Verb>& verbs);
void AddPlaceVerb(CLI::App& app, std::vector<Verb>& verbs);
void AddFreqVerb(CLI::App& app, std::vector<Verb>& verbs);
void AddTimeVerb(CLI::App& app, std::vector<Verb>& verbs);
void AddAnalyseVerb(CLI::App& app, std::vector<Verb>& verbs);
void AddExerciseVerb(CLI::App& app, std::vector<Verb>& verbs);
void AddLocusVerb(CLI::App& app, std::vector<Verb>& verbs);
void AddSampledVerb(CLI::App& app, std::vector<Verb>& verbs);
void AddCompareVerb(CLI::App& app, std::vector<Verb>& verbs);
void AddPzmapVerb(CLI::App& app, std::vector<Verb>& verbs);

}  // namespace qor
