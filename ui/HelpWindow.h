// ui/HelpWindow.h — the formula guide, rendered from its Markdown file in a window of its own
// that F1 brings up beside the main window.
#pragma once

#include <QDialog>

class QTextBrowser;

namespace qor::ui {

class HelpWindow : public QDialog {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent);

    // Shows the guide read from `path` (Markdown, UTF-8) and brings the window to the front;
    // false, with the window left hidden, when the file cannot be read.
    bool ShowGuide(const QString& path);

private:
    QTextBrowser* m_text = nullptr;
};

}  // namespace qor::ui
