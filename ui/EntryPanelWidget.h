// ui/EntryPanelWidget.h — the entry panel PanelSaisie: the transfer inspector (GestionTransfert)
// on the left and the formula memo FormulesSaisie on the right, with its "Executer les
// instructions" command in its menu, on Ctrl+Entrée and on the button under it.
#pragma once

#include <QFrame>

#include "app/ConversionDialog.h"
#include "app/Inspector.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace qor::ui {

class EntryPanelWidget : public QFrame {
    Q_OBJECT
public:
    explicit EntryPanelWidget(QWidget* parent);

    // MetAJourBoxTransfert: the name combo refilled from the table, the group shown when a
    // transfer is stored and the panel is visible, the chosen transfer described.
    void RefreshTransferBox();
    // The name the inspector shows, which the analysis window opens with.
    [[nodiscard]] QString InspectorName() const;
    // Lays the controls out again for the font now in use.
    void LayOut();
    void FocusFormulas();

public slots:
    void onRunScript();
    void onEditTransferLine();
    void onDeleteTransfer();
    void onTransferNameChanged();

signals:
    // A double click on the description's first line: the conversion dialog to show modally;
    // the panel describes the transfer again once it has closed (onTransferNameChanged).
    void conversionRequested(const qor::ConversionDialog& dialog);
    // The table changed (the memory label follows).
    void tableChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showTransferView(const TransferView& view);

    QGroupBox* m_gestionTransfert = nullptr;
    QLabel* m_groupTitle = nullptr;
    QComboBox* m_boxTransfert = nullptr;
    QListWidget* m_listCoeffsTransfert = nullptr;
    QPushButton* m_okSupprimeTransfert = nullptr;
    QLabel* m_formulaTitle = nullptr;
    QPlainTextEdit* m_formulesSaisie = nullptr;
    QPushButton* m_runButton = nullptr;
    QMenu* m_popupMenu1 = nullptr;
};

}  // namespace qor::ui
