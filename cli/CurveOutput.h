// cli/CurveOutput.h — what `qor-cli freq` and `qor-cli time` share: the memo lines given as
// arguments, and the CSV, PNG, SVG and PDF outputs of a curves command with the picture's --size,
// --zoom, --scale and --mono. An output named "-" is the standard output.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/Session.h"
#include "core/Files.h"
#include "app/PlotPicture.h"

namespace qor {

struct CurveOutputOptions {
    std::string csv;
    std::string png;
    std::string svg;
    std::string pdf;
    std::string size;
    std::string zoom;
    std::string scale;
    bool mono = false;
    std::vector<std::string> formulas;  // UTF-8, one memo line each
};

// The largest factor --scale takes.
inline constexpr int MaxScaleOption = 16;

// The name that stands for the standard output.
inline constexpr const char* StandardOutputName = "-";

// Whether one of the files goes to the standard output, which it then fills alone: a command
// writes no report there.
[[nodiscard]] bool AnyOnStandardOutput(const CurveOutputOptions& options);

// Adds --csv, --png, --svg, --pdf, --size, --zoom (described by `zoomHelp`), --scale, --mono and
// the FORMULE arguments.
void AddCurveOutputOptions(CLI::App& command, CurveOutputOptions& options, const std::string& zoomHelp);

// The memo lines given on the command line, in the internal encoding; `lines` is left as it is
// (the panel's initial lines) when none was given.
void ReadMemoArguments(const CurveOutputOptions& options, std::vector<std::string>& lines);

// Reads --size, --zoom, --scale and --mono, which go only with a picture (--png, --svg or --pdf),
// into `picture`, and checks the outputs named "-". ExitUsage with a French message when a
// picture option is given without a picture or does not read, when two outputs are named "-",
// or when a PNG or a PDF is named "-" while the output is a terminal.
int ReadPictureTexts(const CurveOutputOptions& options, PictureOptions& picture, CliIo& io);

// The line that names a file that could not be written: "Ecriture impossible du fichier " and its
// name, with " : " and the reason of a refused target (UTF-8).
[[nodiscard]] std::string WriteFailureLine(const std::string& path, const std::string& message);

// Encodes the picture in the formats asked for; returns the message, empty on success.
using PictureExport = std::function<std::string(PictureFormats formats, PictureBytes& bytes)>;

// After a successful command: the pictures of --png, --svg and --pdf (`exportPicture` renders
// them from the picture options, once for all), then the CSV to --csv, or to the output when no
// picture is asked for. Each file is made in memory and replaces its target through
// ReplaceFileBytes, with `write`; an output named "-" goes to the output instead. ExitRefused when
// a file cannot be written: "Ecriture impossible du fichier " and its name on err, followed by
// " : " and the reason when its target was refused; the former file is then left as it was, and
// the outputs after it are not written.
int WriteCurveOutputs(const CurveOutputOptions& options, const PictureExport& exportPicture,
                      const std::function<void(std::ostream&)>& writeCsv, CliIo& io,
                      ChunkWriter write = WriteChunk);

}  // namespace qor
