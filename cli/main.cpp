// cli/main.cpp — qor-cli's entry point: hands argv to RunCli.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#if __has_include(<unistd.h>)
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#endif

#include "cli/Cli.h"

namespace {

// A standard descriptor the caller closed is held by /dev/null opened the other way, so that
// writing to stdout or stderr (reading stdin) fails as it should, and no file the run opens
// later takes its number and receives the output. A write to a pipe whose reader is gone fails
// with an error instead of ending the process silently, so that the loss is reported.
void GuardStandardStreams() {
#if __has_include(<unistd.h>)
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            (void)open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);  // takes the lowest free number
        }
    }
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

// Whether stdout is a terminal, where qor-cli writes no binary picture.
bool StdoutIsTerminal() {
#if __has_include(<unistd.h>)
    return isatty(STDOUT_FILENO) == 1;
#else
    return false;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    GuardStandardStreams();
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        return qor::RunCli(args, std::cin, std::cout, std::cerr, StdoutIsTerminal());
    } catch (...) {
        std::fputs("Erreur interne de qor-cli : exception inconnue\n", stderr);
        return qor::ExitInternal;
    }
}
