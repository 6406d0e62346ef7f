// ui/HelpWindow.cpp — the help window.
#include "ui/HelpWindow.h"

#include <QFile>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "app/MainWindow.h"
#include "ui/Widgets.h"

namespace qor::ui {

// Displays a Markdown file in a non-modal text browser that can be shown again and again,
// ShowGuide reading the file anew at each call.
HelpWindow::HelpWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("helpWindow"));
    setWindowTitle(QString::fromLatin1(MainWindow::FormulaGuideTitle));
    setModal(false);
    m_text = Named(new QTextBrowser(this), "helpText");
    m_text->setOpenExternalLinks(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_text);
    resize(760, 620);
}

bool HelpWindow::ShowGuide(const QString& path) {
    QFile file(path);
    // Fails before the text is touched, so a guide shown earlier stays as it was.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return false;
    // Relative links and pictures are found beside the guide.
    m_text->document()->setBaseUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath() + QLatin1Char('/')));
    m_text->setMarkdown(QString::fromUtf8(file.readAll()));
    show();
    // show() does nothing for a window already open, so raising and activating bring it forward.
    raise();
    activateWindow();
    return true;
}

}  // namespace qor::ui
