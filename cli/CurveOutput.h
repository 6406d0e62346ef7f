// cli/CurveOutput.h — what `qor-cli freq` and `qor-cli time` share: the memo lines given as
// arguments, and the CSV and PNG outputs of a curves command with their --size and --zoom.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/Session.h"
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

// After a successful command: the PNG when --png is given (`exportPicture` writes it from the
// picture options; false when the file cannot be written), then the CSV to --csv, or to the
// output when no --png is given. ExitRefused, with the file named on err, when a file cannot be
// written.
int WriteCurveOutputs(const CurveOutputOptions& options,
                      const std::function<bool(const std::string& path)>& exportPicture,
                      const std::function<void(std::ostream&)>& writeCsv, CliIo& io);

}  // namespace qor
