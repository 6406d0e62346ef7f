// ui/QtText.cpp — text conversions at the toolkit's edge.
#include "ui/QtText.h"

#include <QFile>
#include <QPlainTextEdit>

#include "core/Text.h"

namespace qor::ui {

// Converts text between Windows-1252 and QString by way of UTF-8, editor contents to and from
// lines, and file names to and from local bytes.
QString ToQt(std::string_view cp1252) {
    return QString::fromStdString(Cp1252ToUtf8(cp1252));
}

std::string FromQt(const QString& text) {
    return Utf8ToCp1252(text.toStdString());
}

std::vector<std::string> MemoLines(const QPlainTextEdit& memo) {
    QStringList lines = memo.toPlainText().split(QChar('\n'));
    // Two lines a and b, the second ended by a break, split into three pieces, and the empty third
    // is dropped. An empty editor splits into one empty piece and so gives no lines.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    std::vector<std::string> result;
    result.reserve(static_cast<std::size_t>(lines.size()));
    for (const QString& line : lines) result.push_back(FromQt(line));
    return result;
}

void SetMemoLines(QPlainTextEdit& memo, const std::vector<std::string>& lines) {
    QStringList text;
    for (const std::string& line : lines) text << ToQt(line);
    memo.setPlainText(text.join(QChar('\n')));
}

std::string NativePath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString FromNativePath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

}  // namespace qor::ui
