// tests/support/CaptureSink.h — a message sink that records what it is given.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/Messages.h"

namespace qor::test {

// Records errors and information; Fatal throws FatalRaised so tests can observe it.
struct CaptureSink final : MessageSink {
    std::vector<std::string> errors;
    std::vector<std::string> infos;
    void Error(std::string_view text) override { errors.emplace_back(text); }
    void Info(std::string_view text) override { infos.emplace_back(text); }
    [[noreturn]] void Fatal(std::string_view text) override { throw FatalRaised{std::string(text)}; }
};

}  // namespace qor::test
