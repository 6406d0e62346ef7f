// cli/Cli.h — qor-cli, the batch tool, runnable in-process.
#pragma once

#include <iosfwd>
#include <span>
#include <string>

#include "core/Messages.h"

namespace qor {

// Exit statuses of qor-cli (documented in the README; scripts rely on them).
inline constexpr int ExitOk = 0;
inline constexpr int ExitRefused = 1;  // a refusal by the system, or output lost on stdout
inline constexpr int ExitUsage = 2;
// An internal inconsistency ended the command: a FatalError, or an exception that no command
// expected. No input should cause it.
inline constexpr int ExitInternal = FatalExitStatus;

// The version of the build, as `qor-cli --version` prints it.
[[nodiscard]] const char* QorVersion();

// Runs qor-cli with `args` (without the program name). Texts on the streams are UTF-8.
// Returns the exit status: 0 success, 1 a refusal by the system (its message on `err`),
// 2 a usage error, 70 an internal fault (a FatalError message, or "Erreur interne de qor-cli : "
// and the exception no command expected). Output that `out` could not take, or flush at the end,
// turns a success into 1, with "Ecriture impossible sur la sortie standard" on `err`. No
// exception leaves it. Installs its own message sink for the duration of the call.
int RunCli(std::span<const std::string> args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace qor
