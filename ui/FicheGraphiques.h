// ui/FicheGraphiques.h — TFicheGraphiques, the modal plot window: the library's picture of the
// last curves command, its cross-hair read-out, drag zoom, copy and PNG export.
#pragma once

#include <array>

#include <QDialog>
#include <QImage>

#include "plot/PlotWindow.h"

class QAction;
class QLabel;
class QMenu;

namespace qor::ui {

class DesktopDialogs;
class PaintBox;

class TFicheGraphiques : public QDialog {
    Q_OBJECT
public:
    explicit TFicheGraphiques(DesktopDialogs& dialogs, QWidget* parent = nullptr);

    // Shows the window modally over the curves the main window set up; returns at once, showing
    // nothing, when there is nothing to show.
    int ShowModal();

    // The window's logic, its picture as drawn on screen, and its controls, for the tests.
    [[nodiscard]] const PlotWindow& Logic() const { return m_logic; }
    [[nodiscard]] QImage Picture() const;
    [[nodiscard]] QWidget* PaintBox1() const;
    [[nodiscard]] QLabel* ValeurX() const { return m_valeurX; }
    [[nodiscard]] QLabel* ValeurY() const { return m_valeurY; }
    [[nodiscard]] QMenu* PopupMenuGraphiques() const { return m_popup; }
    [[nodiscard]] QAction* CopyInColourAction() const { return m_items[0]; }
    [[nodiscard]] QAction* CopyInBlackAndWhiteAction() const { return m_items[1]; }
    [[nodiscard]] QAction* SavePictureAction() const { return m_saveAction; }

public slots:
    void onCopyInColour();
    void onCopyInBlackAndWhite();
    void onSavePicture();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class PaintBox;
    void mousePressed(Qt::MouseButton button, QPoint at);
    void mouseMoved(Qt::MouseButtons held, QPoint at);
    void mouseReleased(Qt::MouseButton button, QPoint at);
    void openPopup(QPoint globalAt);
    // Places the paint box where the logic put it, shows the read-out and repaints.
    void showLogic();

    DesktopDialogs& m_dialogs;
    PlotWindow m_logic;
    PaintBox* m_paintBox = nullptr;
    QLabel* m_valeurX = nullptr;
    QLabel* m_valeurY = nullptr;
    QMenu* m_popup = nullptr;
    std::array<QAction*, 4> m_items{};
    QAction* m_saveAction = nullptr;
    QString m_pictureFolder;  // where the last picture was saved, for the next one
};

// The library's surface as an image, one surface pixel per image pixel.
[[nodiscard]] QImage ToImage(const RasterCanvas& surface);

}  // namespace qor::ui
