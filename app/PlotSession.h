// app/PlotSession.h — what the main window does around a showing of the plot window: the
// shared state set from a curves command's outcome, the buffers released when it closes, and the
// pop-up menu's copy and save commands.
#pragma once

#include <string>

#include "app/FileCommands.h"
#include "app/FrequencyPanel.h"
#include "app/PlotWindow.h"
#include "app/TimePanel.h"
#include "plot/Canvas.h"

namespace qor {

// After a successful frequency (time) command: ShownPlot::Frequency (ShownPlot::Time), the outcome's
// content indicator and scale items, no zoom. The window is then shown.
void BeginPlotWindow(const FrequencyOutcome& outcome);
void BeginPlotWindow(const TimeOutcome& outcome);

// When the window has closed: the frequency results are released (FreeAll), the time curves stay
// until the next panel or curves command; PlotMode is ShownPlot::None in both cases.
void EndPlotWindow();

// The copy items: the picture the paint box shows, drawn again without the mouse feedback, in
// colour or in the library's black-and-white mode (curves, text and legend black on white, the
// grid grey); the zoom is kept.
[[nodiscard]] RasterCanvas PlotPictureCopy(const PlotWindow& window, bool blackAndWhite);

// The window's title: what it shows ("Bode", "Black", "Nyquist", "R\xE9ponse impulsionnelle",
// "R\xE9ponse indicielle", "R\xE9ponse \xE0 une rampe") once BeginPlotWindow has run, or the
// title a tool gave its view (BeginToolPlot).
[[nodiscard]] std::string PlotWindowTitle(const PlotWindow& window);

// The file name the save item proposes: the plot type ("Bode.png", "Black.png", "Nyquist.png",
// "PolesZeros.png")
// or the response type ("Impulsionnelle.png", "Indicielle.png", "Rampe.png").
[[nodiscard]] std::string DefaultPictureFileName();

// The picture formats of "Enregistrer l'image...", told by the file name's extension (any case):
// ".svg", ".pdf", and PNG for any other name.
enum class PictureFileKind { Png, Svg, Pdf };
[[nodiscard]] PictureFileKind PictureKindOf(const std::string& path);

// "Enregistrer l'image...": the copy in colour written to `path` as PNG, or the same view as a
// vector figure (SVG, PDF: WindowPictureSvg, WindowPicturePdf at the paint box's size) by the name's
// extension, replacing the file as a save of the configuration file does. Empty on success;
// otherwise "Pb Ecriture fichier " + path, followed by the reason when the target was refused (a
// folder, a device...), already shown through ShowError. The path is in the system's encoding
// (UTF-8).
[[nodiscard]] std::string SavePlotPicture(const PlotWindow& window, const std::string& path);

// The dialog of "Enregistrer l'image...": PNG, SVG and PDF files, the window's picture folder and
// the proposed name above (for a tool's view, the window's ToolPictureName).
[[nodiscard]] FileDialogRequest SavePictureRequest(const PlotWindow& window);

// The save item once the dialog gave `path`: its folder becomes the window's picture folder,
// then SavePlotPicture.
std::string SaveChosenPicture(PlotWindow& window, const std::string& path);

}  // namespace qor
