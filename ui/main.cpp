// ui/main.cpp — qor, the desktop application: qor [FICHIER.Qo3]
#include <QApplication>

#include "ui/Application.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QOR"));
    qor::ui::InstallFrenchTranslations(app);
    return qor::ui::RunQor(app, QApplication::arguments());
}
