// cli/main.cpp — qor-cli's entry point: hands argv to RunCli.
#include <iostream>
#include <string>
#include <vector>

#include "cli/Cli.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return qor::RunCli(args, std::cin, std::cout, std::cerr);
}
