// ui/RootLocusDialog.h — "Lieu des racines": the open loop's formula and the sign of K, "Tracer",
// the locus's figures, the gain K (fixed by a click on the locus or typed) with the closed loop
// at that gain, "Valider K" keeping it in the table, and the two views in the plot window.
#pragma once

#include <QDialog>

#include "app/RootLocusWindow.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace qor::ui {

class TFicheGraphiques;

class RootLocusDialog : public QDialog {
    Q_OBJECT
public:
    RootLocusDialog(TFicheGraphiques* plotWindow, QWidget* parent = nullptr);

    // Shows the dialog modally, its formula the inspector's current name.
    int ShowModal(const QString& inspectorName);

signals:
    // "Valider K" stored a transfer.
    void tableChanged();

public slots:
    // The formula or the sign changed: what was drawn no longer applies, "Valider K" waits for
    // "Tracer".
    void onFormulaEdited();
    // "Tracer": the locus computed and its figures listed, then the plot window over it; the gain
    // a click fixed there comes back into the gain's edit.
    void onDrawLocus();
    // Return in the gain's edit: that gain fixed, the closed loop at it listed.
    void onChooseGain();
    // "Valider K": asks before replacing another transfer of that name, stores the constant, lists
    // the closed loop and the margins, and shows the closed loop's step response.
    void onKeepGain();
    // "R\xE9ponse indicielle": the step response of the gain kept, again.
    void onShowStep();

private:
    [[nodiscard]] RootLocusFields fields() const;

    RootLocusWindow m_window;
    TFicheGraphiques* m_plotWindow = nullptr;
    QLineEdit* m_formulaEdit = nullptr;
    QCheckBox* m_negativeCheck = nullptr;
    QPlainTextEdit* m_reportText = nullptr;
    QLineEdit* m_gainEdit = nullptr;
    QLineEdit* m_nameEdit = nullptr;
    QPushButton* m_keepButton = nullptr;
    QPushButton* m_stepButton = nullptr;
    QPlainTextEdit* m_gainText = nullptr;
};

}  // namespace qor::ui
