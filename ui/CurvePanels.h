// ui/CurvePanels.h — the two curves panels: PanelFreq (FormulesFreq, TypeTraceFreq, W0Freq,
// W1Freq, EdNbPointsFreq, "Lancer leTracé") and PanelTemp (FormulesTemp, TypeTraceTemp,
// DureeTemp, "Lancer le tracé"), each with its "Annuler" button. Fixed layouts at their design
// positions, the check boxes of the plot aids under them. Return on a focused button clicks it;
// Return in a field and Ctrl+Entrée in the formulas launch the plot.
#pragma once

#include <QFrame>

#include "app/FrequencyPanel.h"
#include "app/TimePanel.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace qor::ui {

class FrequencyPanelWidget : public QFrame {
    Q_OBJECT
public:
    explicit FrequencyPanelWidget(QWidget* parent);
    void FocusFormulas();

public slots:
    void onDrawFrequencyCurves();
    // The aids' check boxes the chosen plot type offers are enabled, the others not.
    void onPlotTypeChosen();

signals:
    // The command ran; on success (an empty message) the plot window shows its curves.
    void curvesComputed(const qor::FrequencyOutcome& outcome);
    void cancelled();

private:
    QPlainTextEdit* m_formulesFreq = nullptr;
    QComboBox* m_typeTraceFreq = nullptr;
    QLineEdit* m_w0Freq = nullptr;
    QLineEdit* m_w1Freq = nullptr;
    QLineEdit* m_edNbPointsFreq = nullptr;
    QCheckBox* m_margins = nullptr;
    QCheckBox* m_nichols = nullptr;
    QCheckBox* m_criterion = nullptr;
    QCheckBox* m_asymptotes = nullptr;
    QCheckBox* m_phaseSlopes = nullptr;
};

class TimePanelWidget : public QFrame {
    Q_OBJECT
public:
    explicit TimePanelWidget(QWidget* parent);
    void FocusFormulas();

public slots:
    void onDrawTimeCurves();
    // The step characteristics are offered for the step response only, their band with them.
    void onResponseTypeChosen();

signals:
    void curvesComputed(const qor::TimeOutcome& outcome);
    void cancelled();

private:
    QPlainTextEdit* m_formulesTemp = nullptr;
    QComboBox* m_typeTraceTemp = nullptr;
    QLineEdit* m_dureeTemp = nullptr;
    QCheckBox* m_figures = nullptr;
    QComboBox* m_band = nullptr;
};

}  // namespace qor::ui
