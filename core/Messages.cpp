// core/Messages.cpp — message routing and the default stderr sink.
#include "core/Messages.h"

#include <cstdio>
#include <cstdlib>

#include "core/Text.h"

namespace qor {
namespace {

// The sink in force until SetMessageSink installs another. Fatal leaves through std::exit, so
// atexit handlers and static destructors still run.
struct StderrSink final : MessageSink {
    void Error(std::string_view text) override { Write("Erreur", text); }
    void Info(std::string_view text) override { Write("Information", text); }
    [[noreturn]] void Fatal(std::string_view text) override {
        Write("Erreur", text);
        std::exit(FatalExitStatus);
    }
    static void Write(const char* kind, std::string_view text) {
        // Texts are Windows-1252 inside the library, so they are converted here, at the edge.
        const std::string line = Cp1252ToUtf8(text);
        std::fprintf(stderr, "%s : %s\n", kind, line.c_str());
    }
};

StderrSink defaultSink;
MessageSink* currentSink = &defaultSink;

}  // namespace

MessageSink* SetMessageSink(MessageSink* sink) {
    MessageSink* previous = currentSink;
    currentSink = sink != nullptr ? sink : &defaultSink;
    // The default sink is reported as nullptr, which SetMessageSink accepts, so passing the result
    // back restores the former sink in either case.
    return previous == &defaultSink ? nullptr : previous;
}

void ShowError(std::string_view text) {
    currentSink->Error(CutText(text));
}

void ShowInfo(std::string_view text) {
    currentSink->Info(CutText(text));
}

void FatalError(std::string_view text) {
    // Unlike ShowError and ShowInfo, this passes the text uncut.
    currentSink->Fatal(text);
    std::abort();  // a sink's Fatal never returns; this keeps the promise if one does
}

}  // namespace qor
