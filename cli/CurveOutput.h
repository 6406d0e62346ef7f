// cli/CurveOutput.h — what `qor-cli freq` and `qor-cli time` share: the memo lines given as
// arguments, and the CSV and PNG outputs of a curves command with their --size and --zoom.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/Session.h"
#include "core/Files.h"
#include "responses/PlotPicture.h"

namespace qor {

struct CurveOutputOptions {
    std::string csv;
    std::string png;
    std::string size;
    std::string zoom;
    std::vector<std::string> formulas;  // UTF-8, one memo line each
};

// Adds --csv, --png, --size, --zoom (described by `zoomHelp`) and the FORMULE arguments.
void AddCurveOutputOptions(CLI::App& command, CurveOutputOptions& options, const std::string& zoomHelp);

// The memo lines given on the command line, in the internal encoding; `lines` is left as it is
// (the panel's initial lines) when none was given.
void ReadMemoArguments(const CurveOutputOptions& options, std::vector<std::string>& lines);

// Reads --size and --zoom, which go only with --png, into `picture`; ExitUsage with a French
// message when they are given without --png or do not read.
int ReadPictureTexts(const CurveOutputOptions& options, PictureOptions& picture, CliIo& io);

// The line that names a file that could not be written: "Ecriture impossible du fichier " and its
// name, with " : " and the reason of a refused target (UTF-8).
[[nodiscard]] std::string WriteFailureLine(const std::string& path, const std::string& message);

// Writes the picture to `path` with `write`; returns the message, empty on success.
using PictureExport = std::function<std::string(const std::string& path, ChunkWriter write)>;

// After a successful command: the PNG when --png is given (`exportPicture` renders it from the
// picture options), then the CSV to --csv, or to the output when no --png is given. Each file is
// made in memory and replaces its target through ReplaceFileBytes, with `write`. ExitRefused when
// a file cannot be written: "Ecriture impossible du fichier " and its name on err, followed by
// " : " and the reason when its target was refused; the former file is then left as it was.
int WriteCurveOutputs(const CurveOutputOptions& options, const PictureExport& exportPicture,
                      const std::function<void(std::ostream&)>& writeCsv, CliIo& io,
                      ChunkWriter write = WriteChunk);

}  // namespace qor
