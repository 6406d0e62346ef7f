// tests/support/CliRunner.h — qor-cli run in-process, its two streams captured as strings.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "cli/Cli.h"

namespace qor::test {

struct CliRun {
    int status = -1;
    std::string out;  // UTF-8, as on a terminal
    std::string err;
};

inline CliRun RunTool(const std::vector<std::string>& args) {
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    CliRun run;
    run.status = RunCli(args, in, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

}  // namespace qor::test
