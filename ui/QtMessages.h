// ui/QtMessages.h — the library's messages as modal message boxes.
#pragma once

#include "core/Messages.h"

namespace qor::ui {

// Error and information boxes with one OK button and the application's name as title, over the
// active window; a fatal message shows its error box and then ends the program.
class QtMessageSink final : public MessageSink {
public:
    void Error(std::string_view text) override;
    void Info(std::string_view text) override;
    [[noreturn]] void Fatal(std::string_view text) override;
};

}  // namespace qor::ui
