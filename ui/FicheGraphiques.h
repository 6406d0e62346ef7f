// ui/FicheGraphiques.h — TFicheGraphiques, the modal plot window: the library's picture of the
// last curves command, its cross-hair read-out in a strip above the picture, drag zoom, copy and
// PNG export; its title says what it shows. A tool's view may bring its own read-out, shown in a
// panel on the right of the picture.
#pragma once

#include <array>

#include <QDialog>
#include <QImage>

#include "app/FrequencyPanel.h"
#include "app/PlotWindow.h"
#include "app/ToolPlot.h"
#include "app/TimePanel.h"

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QTableWidget;

namespace qor::ui {

class DesktopDialogs;
class PaintBox;

class TFicheGraphiques : public QDialog {
    Q_OBJECT
public:
    explicit TFicheGraphiques(DesktopDialogs& dialogs, QWidget* parent = nullptr);

    // Shows the window modally over the curves a command just computed (BeginPlotWindow), and
    // releases what its closing releases (EndPlotWindow); returns at once, showing nothing,
    // when there is nothing to show.
    int ShowModal(const FrequencyOutcome& outcome);
    int ShowModal(const TimeOutcome& outcome);
    // Shows the window modally over a tool window's view (BeginToolPlot), then forgets it
    // (EndToolPlot); a view with its own read-out widens the window for its panel while shown.
    int ShowModal(const ToolPlot& plot);

    // The window's logic and its picture as drawn on screen.
    [[nodiscard]] const PlotWindow& Logic() const { return m_logic; }
    [[nodiscard]] QImage Picture() const;

public slots:
    void onCopyInColour();
    void onCopyInBlackAndWhite();
    void onSavePicture();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class PaintBox;
    void mousePressed(Qt::MouseButton button, QPoint at);
    void mouseMoved(Qt::MouseButtons held, QPoint at);
    void mouseReleased(Qt::MouseButton button, QPoint at);
    void openPopup(QPoint globalAt);
    // Shows the window over the curves BeginPlotWindow set up.
    int showCurves();
    // Places the paint box where the logic put it, shows the read-out and repaints.
    void showLogic();
    // The read-out's strip above the paint box, for the font in use.
    void placeReadout();
    // The width of a tool's read-out panel, for the font in use.
    [[nodiscard]] int sidePanelWidth() const;
    // The tool's read-out panel: placed beside the paint box, its lines and table written when
    // they changed; hidden without one.
    void showToolReading();

    DesktopDialogs& m_dialogs;
    PlotWindow m_logic;
    PaintBox* m_paintBox = nullptr;
    QLabel* m_valeurX = nullptr;
    QLabel* m_valeurY = nullptr;
    QLabel* m_aidReadout = nullptr;  // the aids' read-out: the closed loop, the nearest root
    QPlainTextEdit* m_toolText = nullptr;
    QTableWidget* m_toolTable = nullptr;
    ToolReading m_shownReading;
    QMenu* m_popup = nullptr;
    std::array<QAction*, 4> m_items{};
    QAction* m_saveAction = nullptr;
};

// The library's surface as an image, one surface pixel per image pixel.
[[nodiscard]] QImage ToImage(const RasterCanvas& surface);

}  // namespace qor::ui
