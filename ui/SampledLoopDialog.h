// ui/SampledLoopDialog.h — "Boucle échantillonnée": the plant and controller formulas, the
// period and duration, "Tracer", the figures of app/SampledLoopWindow side by side, and the view
// in the plot window.
#pragma once

#include <QDialog>

#include "app/SampledLoopWindow.h"

class QLabel;
class QLineEdit;
class QTableWidget;

namespace qor::ui {

class TFicheGraphiques;

class SampledLoopDialog : public QDialog {
    Q_OBJECT
public:
    SampledLoopDialog(TFicheGraphiques* plotWindow, QWidget* parent = nullptr);

    // Shows the dialog modally, its plant formula the inspector's current name.
    int ShowModal(const QString& inspectorName);

public slots:
    // "Tracer": the loop simulated, its figures listed, then the plot window shown over its view.
    void onDrawLoop();

private:
    void showFigures();

    SampledLoopWindow m_window;
    TFicheGraphiques* m_plotWindow = nullptr;
    QLineEdit* m_plantEdit = nullptr;
    QLineEdit* m_controllerEdit = nullptr;
    QLineEdit* m_periodEdit = nullptr;
    QLineEdit* m_durationEdit = nullptr;
    QTableWidget* m_figuresTable = nullptr;
    QLabel* m_summaryLabel = nullptr;
};

}  // namespace qor::ui
