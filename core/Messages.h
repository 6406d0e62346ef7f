// core/Messages.h — the three ways the system speaks to the user, through one replaceable sink.
#pragma once

#include <string>
#include <string_view>

namespace qor {

// Receives every message. The default sink writes to stderr (converted to UTF-8) and ends the
// process after a fatal message; the windows install message boxes; tests install a capture
// whose Fatal throws FatalRaised.
struct MessageSink {
    virtual ~MessageSink() = default;
    virtual void Error(std::string_view text) = 0;
    virtual void Info(std::string_view text) = 0;
    // Must not return: end the program, or throw.
    [[noreturn]] virtual void Fatal(std::string_view text) = 0;
};

// nullptr restores the default sink. Returns the sink that was installed before.
MessageSink* SetMessageSink(MessageSink* sink);

// Error and information boxes; the text is cut to 255 characters.
void ShowError(std::string_view text);
void ShowInfo(std::string_view text);
// An internal inconsistency: the error box, then the end of the program.
[[noreturn]] void FatalError(std::string_view text);

// Exit status of a program ended by a fatal message (the default sink's, the windows', and
// qor-cli's ExitInternal).
inline constexpr int FatalExitStatus = 70;

// Thrown by sinks that turn FatalError into an exception (tests, fuzzers).
struct FatalRaised {
    std::string text;
};

}  // namespace qor
