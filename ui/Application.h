// ui/Application.h — the application qor: its windows created in their order, the platform's
// dialogs, message boxes and French translations installed.
#pragma once

#include <memory>

#include <QStringList>

class QApplication;
class QIcon;
class QDialog;
class QWidget;

namespace qor::ui {

class DesktopDialogs;
class TQOR;
class TFormCalculs;
class TFormDisCont;
class TFicheGraphiques;

// The six forms, created in this order; the last five belong to the main window and are hidden
// until a command shows them (the empty form and the value entry form never are).
struct QorForms {
    std::unique_ptr<TQOR> qor;
    TFormCalculs* formCalculs = nullptr;
    TFormDisCont* formDisCont = nullptr;
    QWidget* ficheModale = nullptr;
    QDialog* formSaisieVal = nullptr;
    TFicheGraphiques* ficheGraphiques = nullptr;
};

// Creates the forms; the program's icon becomes every window's icon.
[[nodiscard]] QorForms CreateForms(DesktopDialogs& dialogs);

// The program's icon at the sizes window managers ask for.
[[nodiscard]] QIcon ProgramIcon();

// Qt's own buttons and dialogs in French, when the system has the translations.
void InstallFrenchTranslations(QApplication& app);

// The folder both file dialogs open first: the user's documents, else the home folder.
[[nodiscard]] QString DocumentsFolder();

// The whole program: `arguments` may name one configuration file to open at start.
int RunQor(QApplication& app, const QStringList& arguments);

}  // namespace qor::ui
