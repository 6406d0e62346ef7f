// ui/DesktopDialogs.cpp — the toolkit's file, font and input dialogs.
#include "ui/DesktopDialogs.h"

#include <algorithm>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "ui/QtText.h"

namespace qor::ui {
namespace {

// Puts the toolkit's modal file, font and value dialogs on screen and hands back what the user
// chose, with an empty optional or false standing for a cancel. Opening and saving share
// RunFileDialog and differ in the accept mode they pass. Each dialog takes its parent from
// DialogParent: the caller's widget first, then the modal window in front, then the active window,
// so that it opens above the window in use instead of behind a modal one.
QWidget* DialogParent(QWidget* parent) {
    if (parent != nullptr) return parent;
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}

std::optional<QString> RunFileDialog(QWidget* parent, const FileRequest& request,
                                     QFileDialog::AcceptMode mode) {
    QFileDialog dialog(DialogParent(parent), request.caption, request.directory, request.filter);
    dialog.setAcceptMode(mode);
    // ExistingFile makes the open dialog accept only a file that is there, while AnyFile lets the
    // save dialog name a new one.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!request.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
    // A cancel and an accepted but empty selection both end here, so constFirst below always has
    // an element to return.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

}  // namespace

// Texts go through ToQt and paths through FromNativePath. The values are matched to FileRequest's
// fields by position, so their order must follow the declaration.
FileRequest ToFileRequest(const FileDialogRequest& r) {
    return FileRequest{ToQt(r.caption), FromNativePath(r.directory), FromNativePath(r.fileName),
                       ToQt(r.filter), ToQt(r.defaultSuffix)};
}

std::optional<QString> QtDesktopDialogs::OpenFileName(QWidget* parent, const FileRequest& request) {
    return RunFileDialog(parent, request, QFileDialog::AcceptOpen);
}

std::optional<QString> QtDesktopDialogs::SaveFileName(QWidget* parent, const FileRequest& request) {
    return RunFileDialog(parent, request, QFileDialog::AcceptSave);
}

std::optional<QFont> QtDesktopDialogs::ChooseFont(QWidget* parent, const QFont& initial) {
    bool ok = false;
    // On a cancel getFont still returns a font, the initial one, so only the flag tells a cancel
    // from a choice.
    const QFont font = QFontDialog::getFont(&ok, initial, DialogParent(parent));
    if (!ok) return std::nullopt;
    return font;
}

// The text is both input and output: it fills the field at first, and is overwritten only on OK.
// The entry goes back as typed, with no range check here.
bool QtValuePrompt::Ask(const ValueRequest& request, std::string& text) {
    QDialog dialog(DialogParent(nullptr));
    dialog.setObjectName(QStringLiteral("valueEntryDialog"));
    const QString caption = ToQt(request.title);
    dialog.setWindowTitle(caption);
    auto* prompt = new QLabel(ToQt(request.prompt), &dialog);
    prompt->setObjectName(QStringLiteral("promptLabel"));
    prompt->setVisible(!request.prompt.empty());
    auto* message = new QLabel(ToQt(request.message), &dialog);
    message->setObjectName(QStringLiteral("messageLabel"));
    message->setWordWrap(true);
    message->setVisible(!request.message.empty());
    QPalette warning = message->palette();
    warning.setColor(QPalette::WindowText, QColor(0xA0, 0x00, 0x00));
    message->setPalette(warning);
    auto* edit = new QLineEdit(ToQt(text), &dialog);
    edit->setObjectName(QStringLiteral("valueEdit"));
    edit->selectAll();
    prompt->setBuddy(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    // The button box merely emits signals; these two connections are what end exec() with a
    // result.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(prompt);
    layout->addWidget(edit);
    layout->addWidget(message);
    layout->addWidget(buttons);
    // The title states the allowed range too: keep the dialog wide enough for the window manager
    // to show it whole, in its own (often bold) title font, beside its buttons.
    QFont bold = dialog.font();
    bold.setBold(true);
    // The product is taken before the division to keep the integer result close: a caption 300
    // pixels wide gives 300 * 6 / 5 + 100 = 460. A prompt wider than that sets the width instead.
    edit->setMinimumWidth(
        std::max(QFontMetrics(bold).horizontalAdvance(caption) * 6 / 5 + 100, prompt->sizeHint().width()));
    edit->setFocus();
    if (dialog.exec() != QDialog::Accepted) return false;
    text = FromQt(edit->text());
    return true;
}

}  // namespace qor::ui
