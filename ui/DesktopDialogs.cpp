// ui/DesktopDialogs.cpp — the toolkit's file, font and input dialogs.
#include "ui/DesktopDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QLineEdit>

#include "ui/QtText.h"

namespace qor::ui {
namespace {

QWidget* DialogParent(QWidget* parent) {
    if (parent != nullptr) return parent;
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}

std::optional<QString> RunFileDialog(QWidget* parent, const FileRequest& request,
                                     QFileDialog::AcceptMode mode) {
    QFileDialog dialog(DialogParent(parent), request.caption, request.directory, request.filter);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!request.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

}  // namespace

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
    const QFont font = QFontDialog::getFont(&ok, initial, DialogParent(parent));
    if (!ok) return std::nullopt;
    return font;
}

bool QtValuePrompt::Ask(const std::string& title, std::string& text) {
    QInputDialog dialog(DialogParent(nullptr));
    const QString caption = ToQt(title);
    dialog.setWindowTitle(caption);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setLabelText(QString());
    dialog.setTextValue(ToQt(text));
    // The title states the allowed range: keep the dialog wide enough for the window manager to
    // show it whole, in its own (often bold) title font, beside its buttons.
    if (auto* edit = dialog.findChild<QLineEdit*>()) {
        QFont bold = dialog.font();
        bold.setBold(true);
        edit->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(caption) * 6 / 5 + 100);
    }
    if (dialog.exec() != QDialog::Accepted) return false;
    text = FromQt(dialog.textValue());
    return true;
}

}  // namespace qor::ui
