// cli/Session.h — what every verb of qor-cli shares: the leading options that fill the table
// (--script, --line) carried out in command-line order, and the table's output (--show, --json).
#pragma once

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
};

// Exit statuses.
inline constexpr int ExitOk = 0;
inline constexpr int ExitRefused = 1;
inline constexpr int ExitUsage = 2;

struct Session {
    std::vector<std::string> scripts;  // --script FILE, one memo each
    std::vector<std::string> lines;    // --line TEXT; a run of consecutive ones is one memo
    bool show = false;
    bool json = false;
    CLI::Option* scriptOption = nullptr;
    CLI::Option* lineOption = nullptr;
};

// Adds --script, --line, --show and --json to a verb.
void AddSessionOptions(CLI::App& verb, Session& session);

// Carries out --script and --line in the order they stand; each memo runs as the entry panel's
// "Executer les instructions". Returns ExitOk, or ExitRefused after the first failing line (its
// message already on err) or an unreadable script file.
int RunLeadingOptions(const CLI::App& verb, Session& session, CliIo& io);

// Prints --show and --json for the table as it stands, then returns `status`.
int FinishSession(const Session& session, CliIo& io, int status);

// The lines of a memo file, LF or CR LF, converted to the internal encoding. False when the
// file cannot be read.
bool ReadMemoFile(const std::string& path, std::vector<std::string>& lines);

// Text output of the table.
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

}  // namespace qor
