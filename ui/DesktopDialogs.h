// ui/DesktopDialogs.h — the platform dialogs the windows open (files, font, value entry) behind
// one seam, so that tests can answer them without showing them.
#pragma once

#include <optional>

#include <QFont>
#include <QString>

#include "app/FileCommands.h"
#include "app/ValueEntry.h"

class QWidget;

namespace qor::ui {

// What a file dialog is opened with.
struct FileRequest {
    QString caption;
    QString directory;      // initial folder
    QString fileName;       // proposed name
    QString filter;         // e.g. "Configurations QOR (*.Qo3)"
    QString defaultSuffix;  // added to a name typed without one
};

// The library's request in the toolkit's strings.
[[nodiscard]] FileRequest ToFileRequest(const FileDialogRequest& request);

class DesktopDialogs {
public:
    virtual ~DesktopDialogs() = default;
    // The chosen file, or nothing when the user cancelled.
    virtual std::optional<QString> OpenFileName(QWidget* parent, const FileRequest& request) = 0;
    virtual std::optional<QString> SaveFileName(QWidget* parent, const FileRequest& request) = 0;
    // The chosen font, or nothing when the user cancelled.
    virtual std::optional<QFont> ChooseFont(QWidget* parent, const QFont& initial) = 0;
};

// The toolkit's own dialogs.
class QtDesktopDialogs final : public DesktopDialogs {
public:
    std::optional<QString> OpenFileName(QWidget* parent, const FileRequest& request) override;
    std::optional<QString> SaveFileName(QWidget* parent, const FileRequest& request) override;
    std::optional<QFont> ChooseFont(QWidget* parent, const QFont& initial) override;
};

// The value entry dialogs' prompt: a dialog titled with the caption (wide enough to show it
// whole), the prompt over its line edit, the message under it when there is one, OK and Cancel.
class QtValuePrompt final : public ValuePrompt {
public:
    bool Ask(const ValueRequest& request, std::string& text) override;
};

}  // namespace qor::ui
