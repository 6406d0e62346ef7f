// ui/QtMessages.cpp — message boxes.
#include "ui/QtMessages.h"

#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QMessageBox>

#include "ui/QtText.h"

namespace qor::ui {
namespace {

// Shows the library's messages in a modal box, over the open modal dialog if there is one,
// otherwise over the active window, or with no parent.
void ShowBox(QMessageBox::Icon icon, std::string_view text) {
    QWidget* parent = QApplication::activeModalWidget();
    if (parent == nullptr) parent = QApplication::activeWindow();
    QMessageBox box(icon, QStringLiteral("QOR"), ToQt(text), QMessageBox::Ok, parent);
    box.exec();
}

}  // namespace

void QtMessageSink::Error(std::string_view text) {
    ShowBox(QMessageBox::Critical, text);
}

void QtMessageSink::Info(std::string_view text) {
    ShowBox(QMessageBox::Information, text);
}

void QtMessageSink::Fatal(std::string_view text) {
    ShowBox(QMessageBox::Critical, text);
    // _Exit runs no destructors or exit handlers and need not flush stdio, so pending output is
    // written first.
    std::fflush(nullptr);
    std::_Exit(FatalExitStatus);
}

}  // namespace qor::ui
