// ui/QtText.h — the library's Windows-1252 texts to and from the toolkit's strings, and the lines
// of a text editor as the library reads them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QString>
#include <QStringList>

class QPlainTextEdit;

namespace qor::ui {

[[nodiscard]] QString ToQt(std::string_view cp1252);
[[nodiscard]] std::string FromQt(const QString& text);

// The editor's lines; a last line left empty after the final line break is not a line.
[[nodiscard]] std::vector<std::string> MemoLines(const QPlainTextEdit& memo);
void SetMemoLines(QPlainTextEdit& memo, const std::vector<std::string>& lines);

// A file name as the system's file functions take it (the bytes of the local encoding).
[[nodiscard]] std::string NativePath(const QString& path);
[[nodiscard]] QString FromNativePath(const std::string& path);

}  // namespace qor::ui
