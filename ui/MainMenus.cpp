// ui/MainMenus.cpp — the main window's menu bar: its menus, their items' names, mnemonics and
// shortcuts, and the handler each item calls.
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "ui/Main_QOR.h"

namespace qor::ui {
namespace {

// Builds the menu bar and ties each item to a slot. AddAction creates an item with its caption,
// object name and optional shortcut, and buildMenus connects the returned action's triggered
// signal to a handler of the main window. The actions belong to their menus and the menus to the
// bar, so nothing is kept in a member or deleted here.
QAction* AddAction(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut = {}) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    // The default argument is an empty sequence, which leaves the item without a shortcut.
    action->setShortcut(shortcut);
    return action;
}

}  // namespace

void TQOR::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MenuQOR"));
    // The letter after & is the keyboard mnemonic. Within the bar and within each menu these
    // letters differ; a repeated one would make the key move between the items instead of
    // triggering one.
    QMenu* fichiers = bar->addMenu(QStringLiteral("&Fichiers"));
    fichiers->setObjectName(QStringLiteral("Fichiers"));
    connect(AddAction(fichiers, "Ouvrir1", QStringLiteral("&Ouvrir"), QKeySequence(Qt::CTRL | Qt::Key_O)),
            &QAction::triggered, this, &TQOR::onOpenConfiguration);
    connect(AddAction(fichiers, "Fermer1", QStringLiteral("&Enregistrer la configuration"),
                      QKeySequence(Qt::CTRL | Qt::Key_S)),
            &QAction::triggered, this, &TQOR::onSaveConfiguration);
    connect(AddAction(fichiers, "exerciseAction", QStringLiteral("Ouvrir un e&xercice")), &QAction::triggered,
            this, &TQOR::onOpenExercise);
    // Goes through close() rather than ending the application directly, so the window's close
    // event is delivered as for its title-bar button.
    connect(AddAction(fichiers, "Quitter1", QStringLiteral("&Quitter"), QKeySequence(Qt::CTRL | Qt::Key_Q)),
            &QAction::triggered, this, &QWidget::close);

    QMenu* graphiques = bar->addMenu(QStringLiteral("&Graphiques"));
    graphiques->setObjectName(QStringLiteral("Graphiques"));
    connect(AddAction(graphiques, "CourbesFrequentielles", QStringLiteral("Courbes &Frequentielles")),
            &QAction::triggered, this, &TQOR::onShowFrequencyPanel);
    connect(AddAction(graphiques, "CourbesTemporelles1", QStringLiteral("Courbes&Temporelles")),
            &QAction::triggered, this, &TQOR::onShowTimePanel);

    // An action placed straight on the bar, with no menu under it: a click triggers it at once.
    QAction* saisie = bar->addAction(QStringLiteral("&Saisie"));
    saisie->setObjectName(QStringLiteral("Saisie"));
    connect(saisie, &QAction::triggered, this, &TQOR::onShowEntryPanel);

    QMenu* outils = bar->addMenu(QStringLiteral("&Outils"));
    outils->setObjectName(QStringLiteral("Outils"));
    connect(AddAction(outils, "Placementdepoles1", QStringLiteral("&Placement de poles")),
            &QAction::triggered, this, &TQOR::onShowPolePlacement);
    connect(AddAction(outils, "Fonts1", QStringLiteral("&Fonts")), &QAction::triggered, this,
            &TQOR::onChooseFont);
    connect(AddAction(outils, "analysisAction", QStringLiteral("&Analyse d'un transfert")),
            &QAction::triggered, this, &TQOR::onShowAnalysis);
    connect(AddAction(outils, "sampledLoopAction", QStringLiteral("&Boucle \u00E9chantillonn\u00E9e")),
            &QAction::triggered, this, &TQOR::onShowSampledLoop);
    connect(AddAction(outils, "comparisonAction", QStringLiteral("&Comparer les discr\u00E9tisations")),
            &QAction::triggered, this, &TQOR::onShowComparison);
    connect(AddAction(outils, "rootLocusAction", QStringLiteral("&Lieu des racines")), &QAction::triggered,
            this, &TQOR::onShowRootLocus);

    QMenu* aide = bar->addMenu(QStringLiteral("&Aide"));
    aide->setObjectName(QStringLiteral("Aide"));
    // F1 is a shortcut of this action, so it works without opening the menu while the main window
    // is active.
    connect(AddAction(aide, "formulaGuideAction", QStringLiteral("&Guide des formules"),
                      QKeySequence(Qt::Key_F1)),
            &QAction::triggered, this, &TQOR::onShowFormulaGuide);
}

}  // namespace qor::ui
