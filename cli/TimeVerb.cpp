// cli/TimeVerb.cpp — `qor-cli time`: the time panel's command, its stored points as CSV and its
// plot window as a PNG, SVG or PDF picture.
#include <memory>
#include <ostream>

#include "cli/CurveOutput.h"
#include "cli/Session.h"
#include "core/Text.h"
#include "responses/CurveCsv.h"
#include "app/PlotPicture.h"
#include "responses/ResponseBuffers.h"
#include "responses/TimeSimulation.h"
#include "app/TimePanel.h"

namespace qor {
namespace {

// Simulates time responses of the formulas given as arguments and writes them as CSV or pictures.
// AddTimeVerb binds the options and registers a callback to RunTime, which rejects inconsistent
// options before any work, fills the table from the leading options, then computes through
// OKTempClick. The curves pass through the global gTimeResults, which the CSV writer reads, so
// computing, writing and FreeAll must stay in that order.
struct TimeOptions {
    std::string type = "step";
    std::string duration = "1";
    bool figures = false;
    std::string band = "5";
    // Needed because band has a default: its text alone cannot tell whether --band was given.
    CLI::Option* bandOption = nullptr;
    CurveOutputOptions output;
};

// Maps impulse to 0, step to 1 and ramp to 2. Step is also the fallback, but the option's IsMember
// check lets no other name through.
int ResponseTypeIndex(const std::string& name) {
    if (name == "impulse") return 0;
    if (name == "ramp") return 2;
    return 1;
}

// curve,t,y: one row per stored point of each curve, curves in memo order.
void WriteTimeCsv(std::ostream& out) {
    out << TimeCsv(gTimeResults);
}

int RunTime(const CLI::App& command, Session& session, const TimeOptions& options, CliIo& io) {
    PictureOptions picture;
    if (const int status = ReadPictureTexts(options.output, picture, io); status != ExitOk) {
        return status;
    }
    // These combinations are valid to the parser one by one, so they are tested here, before the
    // leading options run. The usage exit therefore skips FinishSession: no save, no table output.
    const char* refused = nullptr;
    if (options.figures && !StepFiguresAvailable(ResponseTypeIndex(options.type))) {
        refused = "--figures ne sert qu'avec --type step";
    } else if (options.bandOption->count() > 0 && !options.figures) {
        refused = "--band ne sert qu'avec --figures";
    }
    if (refused != nullptr) {
        io.err << "Erreur d'utilisation : " << refused << '\n';
        return ExitUsage;
    }
    if (const int status = RunLeadingOptions(command, session, io); status != ExitOk) {
        return FinishSession(session, io, status);
    }
    TimeRequest request;
    ReadMemoArguments(options.output, request.lines);
    request.typeIndex = ResponseTypeIndex(options.type);
    request.durationText = Utf8ToCp1252(options.duration);
    // The second flag selects the 2 % band; the default "5" leaves it false.
    request.aids = StepAidFlags{options.figures, options.band == "2"};

    const TimeOutcome outcome = OKTempClick(request);  // a failure is already on err
    int status = outcome.message.empty() ? ExitOk : ExitRefused;
    // After a failed simulation no output file is attempted, and the status stays ExitRefused.
    if (status == ExitOk) {
        status = WriteCurveOutputs(
            options.output,
            [&](PictureFormats formats, PictureBytes& bytes) {
                return RenderTimePictures(outcome, picture, formats, bytes);
            },
            WriteTimeCsv, io);
    }
    // Runs after success and failure alike, and only once the writers are done with the results.
    FreeAll();
    return FinishSession(session, io, status);
}

}  // namespace

// The parser fills session and options after this function returns; the callback's copies of the
// shared pointers keep them alive until the verb runs.
void AddTimeVerb(CLI::App& app, std::vector<Verb>& verbs) {
    auto session = std::make_shared<Session>();
    auto options = std::make_shared<TimeOptions>();
    CLI::App* command = app.add_subcommand(
        "time",
        "Simule les reponses temporelles de formules (une par argument) et les ecrit en CSV ou "
        "en image PNG, SVG ou PDF");
    AddSessionOptions(*command, *session);
    // An unknown type is refused during parsing, so RunTime sees only these three names.
    command->add_option("--type", options->type, "Type de reponse : impulse, step ou ramp (step)")
        ->check(CLI::IsMember({"impulse", "step", "ramp"}))
        ->type_name("TYPE");
    command->add_option("--duration", options->duration, "Duree du trace en secondes (1)")
        ->type_name("TEXTE");
    command->add_flag(
        "--figures", options->figures,
        "Caracteristiques de la reponse indicielle (step) : valeur finale, montee 10-90 %, pic, "
        "bande et temps de reponse");
    // The check compares texts, so RunTime can test for "2" without parsing a number.
    options->bandOption = command
                              ->add_option("--band", options->band,
                                           "Avec --figures : bande du temps de reponse, 5 ou 2 (%) (5)")
                              ->check(CLI::IsMember({"5", "2"}))
                              ->type_name("N");
    AddCurveOutputOptions(*command, options->output,
                          "Vue zoomee sur X0..X1 (temps en s) et Y0..Y1 (sortie) ; SOUSGRAPHE, 1 ou 2, "
                          "est sans effet sur ce trace a un seul graphe");
    verbs.push_back(Verb{command, [command, session, options](CliIo& io) {
                             return RunTime(*command, *session, *options, io);
                         }});
}

}  // namespace qor
