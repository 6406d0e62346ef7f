// ui/Application.cpp — start-up of the application.
#include "ui/Application.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTranslator>
#include <QVBoxLayout>

#include "core/Messages.h"
#include "app/ValueEntry.h"
#include "app/FileCommands.h"
#include "ui/DesktopDialogs.h"
#include "ui/FicheDiscCont.h"
#include "ui/FicheGraphiques.h"
#include "ui/Fich_Calculs.h"
#include "ui/Main_QOR.h"
#include "ui/QtMessages.h"
#include "ui/QtText.h"

namespace qor::ui {
namespace {

// Starts the program, runs its event loop and takes everything down in order. RunQor installs the
// message sink and the value prompt, sets the configuration folder, then calls CreateForms and
// shows the main form. The main form is the parent of the other five, so releasing it releases
// them as well. The previous sink and prompt return only once the forms are gone.
QFont WindowFont() {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    return font;
}

// The empty form no command shows.
QWidget* NewFicheModale(QWidget* owner) {
    // Qt::Window keeps this a separate top-level window; with a parent and no such flag it would
    // be drawn inside the main form.
    auto* form = new QWidget(owner, Qt::Window);
    form->setObjectName(QStringLiteral("FicheModale"));
    form->setWindowTitle(QStringLiteral("FicheModale"));
    form->resize(544, 210);
    form->hide();
    return form;
}

// The value entry form no command shows: value entry goes through the input dialog.
QDialog* NewFormSaisieVal(QWidget* owner) {
    auto* form = new QDialog(owner);
    form->setObjectName(QStringLiteral("FormSaisieVal"));
    auto* label = new QLabel(form);
    auto* edit = new QLineEdit(form);
    label->setBuddy(edit);
    auto* ok = new QPushButton(QStringLiteral("OK"), form);
    auto* cancel = new QPushButton(QStringLiteral("CANCEL"), form);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(form);
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addLayout(buttons);
    QObject::connect(ok, &QPushButton::clicked, form, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, form, &QDialog::reject);
    form->hide();
    return form;
}

}  // namespace

QIcon ProgramIcon() {
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/icons/qor-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

QorForms CreateForms(DesktopDialogs& dialogs) {
    QApplication::setWindowIcon(ProgramIcon());
    QorForms forms;
    // The main form comes first because the five others take it as their parent.
    forms.qor = std::make_unique<TQOR>(dialogs);
    TQOR* owner = forms.qor.get();
    forms.formCalculs = new TFormCalculs(owner);
    forms.formDisCont = new TFormDisCont(owner);
    forms.ficheModale = NewFicheModale(owner);
    forms.formSaisieVal = NewFormSaisieVal(owner);
    forms.ficheGraphiques = new TFicheGraphiques(dialogs, owner);
    // Only these four forms get the font here; the main form and the plot window are left out of
    // the list.
    for (QWidget* window : std::initializer_list<QWidget*>{forms.formCalculs, forms.formDisCont,
                                                           forms.ficheModale, forms.formSaisieVal}) {
        window->setFont(WindowFont());
    }
    owner->AttachDialogs({forms.formCalculs, forms.formDisCont, forms.ficheGraphiques});
    return forms;
}

void InstallFrenchTranslations(QApplication& app) {
    // installTranslator does not take ownership, so the application is made the parent and keeps
    // the translator alive as long as it is in use.
    auto* translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(translator);
    } else {
        delete translator;
    }
}

QString DocumentsFolder() {
    // Qt can return a path that has not been created, or an empty one, so both cases fall back to
    // the home folder.
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QDir(documents).exists()) return documents;
    return QDir::homePath();
}

int RunQor(QApplication& app, const QStringList& arguments) {
    // The sink and the prompt are locals installed by address, so the former ones must be put back
    // before this function returns.
    QtMessageSink sink;
    MessageSink* formerSink = SetMessageSink(&sink);
    QtValuePrompt prompt;
    ValuePrompt* formerPrompt = SetValuePrompt(&prompt);
    QtDesktopDialogs dialogs;
    SetConfigurationFolder(NativePath(DocumentsFolder()));

    int status = 0;
    {
        // This inner scope destroys the forms while the dialogs, the sink and the prompt still
        // exist, so closing code can use them.
        QorForms forms = CreateForms(dialogs);
        forms.qor->show();
        // Argument 0 is the program's name, so a file is present only from two arguments up.
        if (arguments.size() > 1) forms.qor->OpenAtStart(arguments.at(1));
        status = app.exec();
    }
    SetValuePrompt(formerPrompt);
    SetMessageSink(formerSink);
    return status;
}

}  // namespace qor::ui
