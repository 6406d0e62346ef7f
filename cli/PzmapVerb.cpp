// cli/PzmapVerb.cpp — `qor-cli pzmap`: the frequency panel's "Poles et Zeros", its roots as CSV
// and its plot window as a PNG, SVG or PDF picture.
#include <memory>
#include <ostream>

#include "app/FrequencyPanel.h"
#include "app/PlotPicture.h"
#include "cli/CurveOutput.h"
#include "cli/Session.h"
#include "core/Text.h"
#include "responses/CurveCsv.h"
#include "responses/FrequencyCurves.h"
#include "responses/ResponseBuffers.h"

namespace qor {
namespace {

// Computes the poles and zeros of formulas and writes them as CSV or as a picture. It drives the
// same panel handler as the frequency command, with the plot type set to the pole-zero item. The
// results are shared global state: they are filled by the click, read by the outputs, then freed,
// in that order.
struct PzmapOptions {
    CurveOutputOptions output;
};

int RunPzmap(const CLI::App& command, Session& session, const PzmapOptions& options, CliIo& io) {
    PictureOptions picture;
    // Picture options are checked before a script runs, and the session is not finished on this
    // path because nothing has started.
    if (const int status = ReadPictureTexts(options.output, picture, io); status != ExitOk) {
        return status;
    }
    if (const int status = RunLeadingOptions(command, session, io); status != ExitOk) {
        return FinishSession(session, io, status);
    }
    FrequencyRequest request;
    ReadMemoArguments(options.output, request.lines);
    // The request's bounds, point count and aids keep their defaults: this command has no options
    // for them.
    request.typeIndex = PoleZeroItem;

    const FrequencyOutcome outcome = OkFreqClick(request);  // a failure is already on err
    int status = outcome.message.empty() ? ExitOk : ExitRefused;
    if (status == ExitOk) {
        // The CSV lambda reads the global results when it is called, and the picture lambda uses
        // the local `outcome`, so both must run before FreeAll below.
        status = WriteCurveOutputs(
            options.output,
            [&](PictureFormats formats, PictureBytes& bytes) {
                return RenderFrequencyPictures(outcome, picture, formats, bytes);
            },
            [](std::ostream& out) { out << PoleZeroCsv(gFrequencyResults); }, io);
    }
    // Also reached after a refused click, so that a failure part of the way frees the buffers too.
    FreeAll();  // as when the plot window closes
    return FinishSession(session, io, status);
}

}  // namespace

// The shared pointers outlive this function through the callback, as the parser fills the session
// and the options later.
void AddPzmapVerb(CLI::App& app, std::vector<Verb>& verbs) {
    auto session = std::make_shared<Session>();
    auto options = std::make_shared<PzmapOptions>();
    CLI::App* command = app.add_subcommand(
        "pzmap",
        "Poles et zeros de formules (une par argument), avec leur amortissement et leur pulsation propre, "
        "en CSV ou en image PNG, SVG ou PDF");
    AddSessionOptions(*command, *session);
    AddCurveOutputOptions(*command, options->output,
                          "Vue zoomee sur X0..X1 (partie reelle) et Y0..Y1 (partie imaginaire) ; SOUSGRAPHE "
                          "est sans effet sur ce trace a un seul graphe");
    verbs.push_back(Verb{command, [command, session, options](CliIo& io) {
                             return RunPzmap(*command, *session, *options, io);
                         }});
}

}  // namespace qor
