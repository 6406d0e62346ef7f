// fuzz/FuzzSupport.h — a message sink for fuzz targets: errors are dropped, a fatal message aborts
// (user input must never reach FatalError, so that is a finding).
#pragma once

#include <cstdio>
#include <cstdlib>

#include "core/Messages.h"

namespace qor::fuzz {

struct AbortOnFatalSink final : MessageSink {
    void Error(std::string_view) override {}
    void Info(std::string_view) override {}
    [[noreturn]] void Fatal(std::string_view text) override {
        std::fprintf(stderr, "FatalError reached: %.*s\n", static_cast<int>(text.size()), text.data());
        std::abort();
    }
};

inline void InstallSink() {
    static AbortOnFatalSink sink;
    SetMessageSink(&sink);
}

}  // namespace qor::fuzz
