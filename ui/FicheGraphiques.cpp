// ui/FicheGraphiques.cpp — the plot window.
#include "ui/FicheGraphiques.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTextDocument>

#include "app/PlotPicture.h"
#include "app/PlotSession.h"
#include "ui/Application.h"
#include "ui/DesktopDialogs.h"
#include "ui/QtText.h"

namespace qor::ui {

namespace {

// Connects Qt's events and widgets to the PlotWindow logic, which holds the picture and its state.
// A ShowModal overload sets up the content, showCurves passes the read-out strip, the pixel ratio
// and the sizes to the logic before FormShow and runs the dialog, and the content is released on
// return. PaintBox forwards mouse events to the window, which converts them to surface pixels,
// hands them to the logic and calls showLogic to copy the new state into the widgets.
std::optional<MouseButton> LibraryButton(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton: return MouseButton::Left;
        case Qt::RightButton: return MouseButton::Right;
        case Qt::MiddleButton: return MouseButton::Middle;
        default: return std::nullopt;
    }
}

QLabel* NewReadOut(QWidget* parent, const char* name, const QString& caption) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    // A child label does not paint its Window colour by default; without this the highlight set
    // below would not show behind the text.
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Highlight));
    palette.setColor(QPalette::WindowText, palette.color(QPalette::HighlightedText));
    label->setPalette(palette);
    return label;
}

// Device pixels per pixel of the window's screen, as a whole number (a fractional ratio draws at
// the whole one below it, which Qt then stretches a little).
int DevicePixels(const QWidget& widget) {
    // The small term keeps a ratio stored just under a whole number from losing a unit: 1.9999999
    // gives 2, while 1.5 gives 1. A ratio under 1 is raised to 1, so the surface never gets a zero
    // scale.
    return std::max(1, static_cast<int>(std::floor(widget.devicePixelRatioF() + 1e-6)));
}

}  // namespace

// Copies the surface row by row into an image that owns its pixels, so the result stays valid when
// the surface is redrawn. With a width of 800, row 2 is read from index 1600; the casts make that
// product in size_t rather than int.
QImage ToImage(const RasterCanvas& surface) {
    QImage image(surface.Width(), surface.Height(), QImage::Format_RGB32);
    const std::vector<std::uint32_t>& pixels = surface.Pixels();
    for (int y = 0; y < surface.Height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        const std::uint32_t* from =
            pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(surface.Width());
        // Format_RGB32 expects the top byte to be 0xFF, so it is forced here: 0x00336699 becomes
        // 0xFF336699.
        for (int x = 0; x < surface.Width(); ++x) row[x] = 0xFF000000u | from[x];
    }
    return image;
}

// The paint box: draws the library's surface crisply and hands the mouse to the window.
class PaintBox final : public QWidget {
public:
    explicit PaintBox(TFicheGraphiques& owner) : QWidget(&owner), m_owner(owner) {
        setObjectName(QStringLiteral("PaintBox1"));
        setAccessibleName(QStringLiteral("Graphique"));
        // Move events are wanted with no button held too, so that the cross-hair read-out follows
        // the pointer.
        setMouseTracking(true);
        // Qt then skips erasing the background before each paint, which avoids flicker; paintEvent
        // has to cover the widget itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::StrongFocus);
    }

    // Takes a fresh copy of the surface; update() only schedules the paint, which later draws from
    // that copy. The ratio makes Qt lay the image out in logical units: 800 pixels at ratio 2
    // cover 400 units, where without it they would cover 800.
    void Refresh() {
        m_image = ToImage(m_owner.m_logic.PaintBox1());
        m_image.setDevicePixelRatio(m_owner.m_logic.PixelRatio());
        update();
    }
    [[nodiscard]] const QImage& Image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent*) override {
        // The surface has one pixel per device pixel (the window's logic sizes it at the screen's
        // ratio), so it is drawn as it is: lines and text stay sharp on a dense screen.
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QPoint(0, 0), m_image);
    }
    void mousePressEvent(QMouseEvent* event) override {
        m_owner.mousePressed(event->button(), event->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        m_owner.mouseMoved(event->buttons(), event->position().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        m_owner.mouseReleased(event->button(), event->position().toPoint());
    }
    void contextMenuEvent(QContextMenuEvent* event) override {
        // The right button belongs to the full view (on release); the menu key opens the menu.
        if (event->reason() == QContextMenuEvent::Keyboard) {
            // The menu key has no pointer position of its own to go by, so the menu opens at the
            // middle of the picture.
            m_owner.openPopup(mapToGlobal(QPoint(width() / 2, height() / 2)));
        }
        // Accepted for every reason, so that the event does not go on to the parent window.
        event->accept();
    }

private:
    TFicheGraphiques& m_owner;
    QImage m_image;
};

TFicheGraphiques::TFicheGraphiques(DesktopDialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("FicheGraphiques"));
    setWindowTitle(QStringLiteral("FicheGraphiques"));
    QFont times(QStringLiteral("Times"));
    times.setStyleHint(QFont::Serif);
    times.setPixelSize(12);
    setFont(times);
    InstallPlotRepaints(m_logic);
    m_logic.SetPictureFolder(NativePath(DocumentsFolder()));

    m_paintBox = new PaintBox(*this);
    m_valeurX = NewReadOut(this, "ValeurX", QStringLiteral("Valeur X"));
    m_valeurY = NewReadOut(this, "ValeurY", QStringLiteral("ValeurY"));
    m_aidReadout = NewReadOut(this, "aidReadout", QString());
    m_aidReadout->hide();
    // Needs the three read-out labels, so it follows their creation.
    placeReadout();
    // A tool's own read-out: its lines over its table, read-only, reachable by Tab.
    m_toolText = new QPlainTextEdit(this);
    m_toolText->setObjectName(QStringLiteral("toolReadoutText"));
    m_toolText->setAccessibleName(QStringLiteral("Lecture du graphique"));
    m_toolText->setReadOnly(true);
    m_toolText->setFocusPolicy(Qt::TabFocus);
    m_toolText->hide();
    m_toolTable = new QTableWidget(this);
    m_toolTable->setObjectName(QStringLiteral("toolReadoutTable"));
    m_toolTable->setAccessibleName(QStringLiteral("Lecture du graphique, tableau"));
    m_toolTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_toolTable->setFocusPolicy(Qt::TabFocus);
    m_toolTable->verticalHeader()->hide();
    m_toolTable->horizontalHeader()->setStretchLastSection(true);
    // Row height follows the window's font as it is at construction, with 6 pixels to spare.
    m_toolTable->verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).lineSpacing() + 6);
    m_toolTable->hide();

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenuGraphiques"));
    // The position in m_items is the index showCurves passes to PopupItemEnabled, so the order of
    // these four entries must match the logic's numbering. The save action is kept outside the
    // array and is not switched there.
    m_items[0] = m_popup->addAction(QStringLiteral("Copier le Graphique en Couleurs"), this,
                                    &TFicheGraphiques::onCopyInColour);
    m_items[0]->setObjectName(QStringLiteral("CopierleGraphique1"));
    m_items[0]->setShortcut(QKeySequence::Copy);
    m_items[1] = m_popup->addAction(QStringLiteral("Copier le Graphique en Noir et Blanc"), this,
                                    &TFicheGraphiques::onCopyInBlackAndWhite);
    m_items[1]->setObjectName(QStringLiteral("AffichageenNoiretBlanc1"));
    m_items[2] = m_popup->addAction(QStringLiteral("Echelles en Y : Lineaire"));
    m_items[2]->setObjectName(QStringLiteral("EchellesenYLineaire1"));
    m_items[3] = m_popup->addAction(QStringLiteral("Echelles en X : Lineaire"));
    m_items[3]->setObjectName(QStringLiteral("Eche1"));
    m_popup->addSeparator();
    m_saveAction =
        m_popup->addAction(QStringLiteral("Enregistrer l'image..."), this, &TFicheGraphiques::onSavePicture);
    m_saveAction->setObjectName(QStringLiteral("savePictureAction"));
    m_saveAction->setShortcut(QKeySequence::Save);
    // The shortcuts work while the menu is closed.
    addAction(m_items[0]);
    addAction(m_saveAction);

    resize(PlotWindowClientWidth, PlotWindowClientHeight);
}

// The begin and end calls bracket the showing: EndPlotWindow also runs when showCurves returns at
// once without opening the window. The overload for time curves follows the same order.
int TFicheGraphiques::ShowModal(const FrequencyOutcome& outcome) {
    BeginPlotWindow(outcome);
    const int result = showCurves();
    EndPlotWindow();
    return result;
}

int TFicheGraphiques::ShowModal(const TimeOutcome& outcome) {
    BeginPlotWindow(outcome);
    const int result = showCurves();
    EndPlotWindow();
    return result;
}

int TFicheGraphiques::ShowModal(const ToolPlot& plot) {
    BeginToolPlot(m_logic, plot);
    // Room for the panel beside a picture of the window's design width, given back afterwards.
    const QSize before = size();
    // HasToolReadout is asked after BeginToolPlot has installed the view. The max means a window
    // already wide enough is left alone, not narrowed.
    if (m_logic.HasToolReadout())
        resize(std::max(width(), PlotWindowClientWidth + sidePanelWidth()), height());
    const int result = showCurves();
    EndToolPlot(m_logic);
    // Forgotten so that the next view's lines and table are written even when they equal this
    // one's; showToolReading compares against this copy.
    m_shownReading = ToolReading{};
    // Compares with the size before the showing, so a resize made by hand meanwhile is undone as
    // well.
    if (size() != before) resize(before);
    return result;
}

int TFicheGraphiques::showCurves() {
    setWindowTitle(ToQt(PlotWindowTitle(m_logic)));
    placeReadout();
    // Read at each showing, because the window may now be on a screen with another ratio. The
    // logic needs it, with the panel width and client area, before FormShow.
    m_logic.SetPixelRatio(DevicePixels(*this));
    m_logic.SetSidePanelWidth(sidePanelWidth());
    m_logic.SetClientArea(0, 0, width(), height());
    // True means there is nothing to show: the event loop is not entered and the caller gets
    // Rejected.
    if (m_logic.FormShow()) return QDialog::Rejected;
    for (std::size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->setEnabled(m_logic.PopupItemEnabled(static_cast<int>(i)));
    // Fills the widgets and the paint box's image before exec, so the first paint already has the
    // picture.
    showLogic();
    m_paintBox->setFocus();
    return exec();
}

// Gives the image of the last Refresh, not a new drawing of the surface.
QImage TFicheGraphiques::Picture() const {
    return m_paintBox->Image();
}

void TFicheGraphiques::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // A resize ends a zoom and draws the full view at the new size.
    m_logic.Resize(width(), height());
    // Before any content is set up the new size is recorded, but the widgets are left alone.
    if (m_logic.HasContent()) showLogic();
}

// Copies the logic's whole visible state into the widgets after each change. The paint box is
// placed first and refreshed last, once the logic's surface and the labels agree.
void TFicheGraphiques::showLogic() {
    const ControlPlace& place = m_logic.PaintBox1Place();
    m_paintBox->setGeometry(place.left, place.top, place.width, place.height);
    m_paintBox->setVisible(m_logic.PaintBox1Visible());
    m_valeurX->setText(ToQt(m_logic.ValeurX()));
    m_valeurY->setText(ToQt(m_logic.ValeurY()));
    m_valeurX->adjustSize();  // each highlighted as wide as its text, in its own place
    m_valeurY->adjustSize();
    m_aidReadout->setText(QString::fromUtf8(m_logic.AidReadout()));
    m_aidReadout->adjustSize();
    // Hidden when empty, since its filled background would otherwise leave a highlighted patch.
    m_aidReadout->setVisible(!m_logic.AidReadout().empty());
    showToolReading();
    m_paintBox->Refresh();
}

int TFicheGraphiques::sidePanelWidth() const {
    // A table of a complex pole, its damping and its pulsation side by side, at 7 digits.
    const QFontMetrics metrics(m_toolTable->font());
    return metrics.horizontalAdvance(QStringLiteral("-0.1021962 \u00B1 3.385569j")) +
           metrics.horizontalAdvance(QStringLiteral("-0.03017207")) +
           metrics.horizontalAdvance(QStringLiteral("wn (rad/s)")) + 64;
}

// Runs from showLogic, so on each mouse move too; the contents are therefore compared with
// m_shownReading and rewritten when they differ, while visibility and placement are set again each
// time. The table appears when the reading has at least one column.
void TFicheGraphiques::showToolReading() {
    const bool shown = m_logic.HasToolReadout();
    const ToolReading& reading = m_logic.ToolText();
    const bool table = shown && !reading.columns.empty();
    m_toolText->setVisible(shown);
    m_toolTable->setVisible(table);
    if (!shown) return;
    // Setting equal text again would throw away the reader's scroll position and selection.
    if (!(reading.lines == m_shownReading.lines)) {
        QStringList lines;
        for (const std::string& line : reading.lines) lines << ToQt(line);
        m_toolText->setPlainText(lines.join(QLatin1Char('\n')));
    }
    if (table && !(reading.columns == m_shownReading.columns && reading.rows == m_shownReading.rows)) {
        // Deletes the old items and headers, so cells of a longer or wider earlier table cannot
        // remain.
        m_toolTable->clear();
        m_toolTable->setColumnCount(static_cast<int>(reading.columns.size()));
        m_toolTable->setRowCount(static_cast<int>(reading.rows.size()));
        QStringList headers;
        for (const std::string& column : reading.columns) headers << ToQt(column);
        m_toolTable->setHorizontalHeaderLabels(headers);
        for (std::size_t r = 0; r < reading.rows.size(); ++r) {
            // Cells beyond the last header are dropped, and a short row leaves its remaining cells
            // empty. The table takes ownership of each new item.
            for (std::size_t c = 0; c < reading.rows[r].size() && c < reading.columns.size(); ++c) {
                m_toolTable->setItem(static_cast<int>(r), static_cast<int>(c),
                                     new QTableWidgetItem(ToQt(reading.rows[r][c])));
            }
        }
        m_toolTable->resizeColumnsToContents();
    }
    m_shownReading = reading;
    // The lines over the table, as high as they need up to half the panel; alone, the whole panel.
    const ControlPlace place = m_logic.SidePanelPlace();
    int textHeight = place.height;
    m_toolText->setGeometry(place.left, place.top, place.width,
                            textHeight);  // its lines laid out at that width
    if (table) {
        // A plain-text document reports its height in lines, not pixels, hence the product with
        // the line spacing. Five lines at 15 pixels, with a frame of 1 and a margin of 4, need 75
        // + 10 + 6 = 91 pixels; in a panel 400 high that is under the limit of 200 and is used as
        // it is.
        const int needed =
            static_cast<int>(m_toolText->document()->size().height()) *
                QFontMetrics(m_toolText->font()).lineSpacing() +
            2 * (m_toolText->frameWidth() + static_cast<int>(m_toolText->document()->documentMargin())) + 6;
        textHeight = std::min(needed, place.height / 2);
    }
    m_toolText->setGeometry(place.left, place.top, place.width, textHeight);
    if (table) {
        // Takes what the text leaves under a gap of 4: with 91 of 400 used, it starts 95 down and
        // is 305 high. The max keeps a very low panel from giving a negative height.
        m_toolTable->setGeometry(place.left, place.top + textHeight + 4, place.width,
                                 std::max(place.height - textHeight - 4, 0));
    }
}

void TFicheGraphiques::placeReadout() {
    // Room for the widest text either label shows, in the window's font.
    const QFontMetrics metrics(m_valeurX->font());
    const ReadoutPlaces places = PlaceReadout(
        metrics.horizontalAdvance(QStringLiteral("X=-8.888888E-888")) + 4, m_valeurX->sizeHint().height());
    for (const auto& [label, place] : {std::pair{m_valeurX, places.valeurX}, {m_valeurY, places.valeurY}}) {
        label->setGeometry(place.left, place.top, place.width, place.height);
    }
    m_aidReadout->move(places.aids.left, places.aids.top);  // as wide as its text (showLogic)
    // The logic reserves this strip above the picture, so it must be told again whenever the font
    // changes the labels' height.
    m_logic.SetReadoutHeight(places.stripHeight);
}

void TFicheGraphiques::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // The constructor's setFont already sends a font change, before the labels exist; the null
    // test skips that one.
    if (event->type() == QEvent::FontChange && m_valeurX != nullptr) placeReadout();
}

void TFicheGraphiques::mousePressed(Qt::MouseButton button, QPoint at) {
    // Qt gives logical positions while the logic works in surface pixels: (100, 40) at ratio 2
    // becomes (200, 80).
    const QPoint p = at * m_logic.PixelRatio();  // the surface's pixels
    if (const auto b = LibraryButton(button)) m_logic.PaintBox1MouseDown(*b, p.x(), p.y());
    showLogic();
}

void TFicheGraphiques::mouseMoved(Qt::MouseButtons held, QPoint at) {
    const QPoint p = at * m_logic.PixelRatio();
    // The logic learns only whether the left button is held, which tells a drag from a plain move.
    m_logic.PaintBox1MouseMove(held.testFlag(Qt::LeftButton), p.x(), p.y());
    showLogic();
}

void TFicheGraphiques::mouseReleased(Qt::MouseButton button, QPoint at) {
    const auto b = LibraryButton(button);
    if (!b) return;
    // A right click on the full view opens the menu; on a zoomed view it first gives the full
    // view back, and the next right click opens the menu.
    const bool offerMenu = *b == MouseButton::Right && m_logic.RightReleaseOpensMenu();
    const QPoint p = at * m_logic.PixelRatio();
    m_logic.PaintBox1MouseUp(*b, p.x(), p.y());
    showLogic();
    // Uses the unscaled position, since mapToGlobal expects logical units.
    if (offerMenu) openPopup(m_paintBox->mapToGlobal(at));
}

void TFicheGraphiques::openPopup(QPoint globalAt) {
    // popup() returns at once, unlike exec(), so the mouse handler finishes while the menu is
    // open.
    m_popup->popup(globalAt);
}

void TFicheGraphiques::onCopyInColour() {
    // The flag asks for the black-and-white copy: false here, true in the next handler.
    QGuiApplication::clipboard()->setImage(ToImage(PlotPictureCopy(m_logic, false)));
}

void TFicheGraphiques::onCopyInBlackAndWhite() {
    QGuiApplication::clipboard()->setImage(ToImage(PlotPictureCopy(m_logic, true)));
}

void TFicheGraphiques::onSavePicture() {
    const std::optional<QString> chosen =
        m_dialogs.SaveFileName(this, ToFileRequest(SavePictureRequest(m_logic)));
    // No name chosen: nothing is written.
    if (!chosen) return;
    (void)SaveChosenPicture(m_logic, NativePath(*chosen));
}

}  // namespace qor::ui
