// ui/MainTools.cpp — the windows the main window opens beside its panels: the analysis, the
// tool windows of "Outils", the exercise window of "Fichiers" and the formula guide of "Aide".
#include <QCoreApplication>

#include "core/Messages.h"
#include "ui/AnalysisDialog.h"
#include "ui/ComparisonDialog.h"
#include "ui/DesktopDialogs.h"
#include "ui/EntryPanelWidget.h"
#include "ui/ExerciseWindowWidget.h"
#include "ui/HelpWindow.h"
#include "ui/Main_QOR.h"
#include "ui/QtText.h"
#include "ui/RootLocusDialog.h"
#include "ui/SampledLoopDialog.h"

namespace qor::ui {

void TQOR::onShowFormulaGuide() {
    if (m_help == nullptr) m_help = new HelpWindow(this);
    const std::string path = MainWindow::FormulaGuidePath(NativePath(QCoreApplication::applicationDirPath()));
    if (!m_help->ShowGuide(FromNativePath(path))) ShowError(MainWindow::FormulaGuideMissing);
}

void TQOR::onShowAnalysis() {
    if (m_analysis == nullptr) {
        m_analysis = new AnalysisDialog(this);
        m_analysis->setFont(font());
    }
    m_analysis->ShowModal(m_panelSaisie->InspectorName());
}

// The exercise window stays open beside this one: the student answers while using the panels.
void TQOR::onOpenExercise() {
    if (m_exercise == nullptr) {
        m_exercise = new ExerciseWindowWidget(this);
        m_exercise->setFont(font());
        connect(m_exercise, &ExerciseWindowWidget::tableChanged, this, &TQOR::onExerciseTransfersLoaded);
    }
    const std::optional<QString> chosen =
        m_dialogs.OpenFileName(this, ToFileRequest(m_exercise->OpenRequest()));
    if (!chosen) return;
    (void)m_exercise->OpenFile(*chosen);
}

void TQOR::onExerciseTransfersLoaded() {
    onUpdateMemoryLabel();
    m_panelSaisie->RefreshTransferBox();
}

void TQOR::onShowSampledLoop() {
    if (m_sampledLoop == nullptr) {
        m_sampledLoop = new SampledLoopDialog(m_forms.ficheGraphiques, this);
        m_sampledLoop->setFont(font());
    }
    m_sampledLoop->ShowModal(m_panelSaisie->InspectorName());
}

void TQOR::onShowComparison() {
    if (m_comparison == nullptr) {
        m_comparison = new ComparisonDialog(m_forms.ficheGraphiques, this);
        m_comparison->setFont(font());
    }
    m_comparison->ShowModal(m_panelSaisie->InspectorName());
}

// "Valider K" stores a transfer: the inspector and the memory label then show it.
void TQOR::onShowRootLocus() {
    if (m_rootLocus == nullptr) {
        m_rootLocus = new RootLocusDialog(m_forms.ficheGraphiques, this);
        m_rootLocus->setFont(font());
        connect(m_rootLocus, &RootLocusDialog::tableChanged, this, &TQOR::onExerciseTransfersLoaded);
    }
    m_rootLocus->ShowModal(m_panelSaisie->InspectorName());
}

}  // namespace qor::ui
