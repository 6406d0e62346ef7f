// cli/FreqVerb.cpp — `qor-cli freq`: the frequency panel's command, its results as CSV and its
// plot window as a PNG, SVG or PDF picture.
#include <memory>
#include <ostream>

#include "cli/CurveOutput.h"
#include "cli/Session.h"
#include "core/Memory.h"
#include "core/Text.h"
#include "responses/CurveCsv.h"
#include "responses/FrequencyCurves.h"
#include "app/PlotPicture.h"
#include "responses/ResponseBuffers.h"
#include "app/FrequencyPanel.h"

namespace qor {
namespace {

// Computes frequency responses from formulas and writes them as CSV or pictures. The options are
// checked first, then the session's leading options run, then the panel's own click handler does
// the computation from a request built out of the texts. Its outcome feeds the pictures, while the
// CSV is read from the global results, so both must be written before FreeAll. Once the leading
// options have started, each way out goes through FinishSession.
struct FreqOptions {
    std::string type = "bode";
    std::string w0 = "1e-2";
    std::string w1 = "1e2";
    std::string points = FormatInt(DefaultPointCount);
    FrequencyAidFlags aids;
    CurveOutputOptions output;
};

// Gives the panel's index of the plot type. "bode" falls through to 0, and so would an unknown
// name, but the IsMember check on --type refuses those while the line is parsed.
int PlotTypeIndex(const std::string& name) {
    if (name == "black") return 1;
    if (name == "nyquist") return 2;
    return 0;
}

// An aid that the plot type does not draw is a usage error, as is --phase-slopes without
// --asymptotes.
int CheckAidOptions(const FreqOptions& options, CliIo& io) {
    const FrequencyAidFlags available = AvailableFrequencyAids(PlotTypeIndex(options.type));
    // Each entry is true when its aid was asked for and cannot be drawn. With --type nyquist
    // --nichols the first entry is true, as only a Black plot offers that chart. The last entry
    // compares two requested flags instead of looking at `available`, since --phase-slopes only
    // changes how the asymptotes are drawn.
    const std::pair<bool, const char*> refused[] = {
        {options.aids.nichols && !available.nichols, "--nichols ne sert qu'avec --type black"},
        {options.aids.criterion && !available.criterion, "--criterion ne sert qu'avec --type nyquist"},
        {options.aids.asymptotes && !available.asymptotes, "--asymptotes ne sert qu'avec --type bode"},
        {options.aids.phaseSlopes && !options.aids.asymptotes, "--phase-slopes ne sert qu'avec --asymptotes"},
    };
    // Only the first conflict in table order is reported: --type nyquist --asymptotes
    // --phase-slopes stops on --asymptotes.
    for (const auto& [wrong, message] : refused) {
        if (wrong) {
            io.err << "Erreur d'utilisation : " << message << '\n';
            return ExitUsage;
        }
    }
    return ExitOk;
}

// w,re1,im1,gain1,phase1,re2,...: one row per pulsation; gain (dB) and phase (degrees) with the
// reference chain of the Bode plot over the whole grid; with --asymptotes asym_gain1 and
// asym_phase1 after each curve's phase.
void WriteFrequencyCsv(std::ostream& out) {
    out << FrequencyCsv(gFrequencyResults);
}

int RunFreq(const CLI::App& command, Session& session, const FreqOptions& options, CliIo& io) {
    PictureOptions picture;
    // Both option checks come before RunLeadingOptions, so a usage error runs no script, and they
    // return directly because there is no session to finish yet.
    if (const int status = ReadPictureTexts(options.output, picture, io); status != ExitOk) {
        return status;
    }
    if (const int status = CheckAidOptions(options, io); status != ExitOk) return status;
    if (const int status = RunLeadingOptions(command, session, io); status != ExitOk) {
        return FinishSession(session, io, status);
    }
    FrequencyRequest request;
    // With no formula argument the request keeps the lines it was constructed with, so the command
    // then works on the panel's initial memo.
    ReadMemoArguments(options.output, request.lines);
    request.typeIndex = PlotTypeIndex(options.type);
    // The bounds and the point count go to the panel as typed, only re-encoded: no number is
    // checked here, unlike --type, which CLI11 has already restricted.
    request.w0Text = Utf8ToCp1252(options.w0);
    request.w1Text = Utf8ToCp1252(options.w1);
    request.pointsText = Utf8ToCp1252(options.points);
    request.aids = options.aids;

    const FrequencyOutcome outcome = OkFreqClick(request);  // a failure is already on err
    int status = outcome.message.empty() ? ExitOk : ExitRefused;
    if (status == ExitOk) {
        // The lambda captures by reference, so `outcome` and `picture` must stay alive for the
        // whole call. WriteFrequencyCsv takes no results as argument: it reads the global ones at
        // the moment it is called.
        status = WriteCurveOutputs(
            options.output,
            [&](PictureFormats formats, PictureBytes& bytes) {
                return RenderFrequencyPictures(outcome, picture, formats, bytes);
            },
            WriteFrequencyCsv, io);
    }
    // Runs after success and failure alike, and only once the outputs are written: moving it up
    // would take the results away from the CSV.
    FreeAll();  // as when the plot window closes
    return FinishSession(session, io, status);
}

}  // namespace

// The session and the options are shared with the callback because CLI11 writes into them through
// references during the parsing, after this function has ended.
void AddFreqVerb(CLI::App& app, std::vector<Verb>& verbs) {
    auto session = std::make_shared<Session>();
    auto options = std::make_shared<FreqOptions>();
    CLI::App* command = app.add_subcommand(
        "freq",
        "Calcule les reponses frequentielles de formules (une par argument) et les ecrit en CSV "
        "ou en image PNG, SVG ou PDF");
    AddSessionOptions(*command, *session);
    command->add_option("--type", options->type, "Type de trace : bode, black ou nyquist (bode)")
        ->check(CLI::IsMember({"bode", "black", "nyquist"}))
        ->type_name("TYPE");
    command->add_option("--w0", options->w0, "Premiere pulsation en rad/s (1e-2)")->type_name("TEXTE");
    command->add_option("--w1", options->w1, "Derniere pulsation en rad/s (1e2)")->type_name("TEXTE");
    command->add_option("--points", options->points, "Nombre de points (250, au plus 5000)")
        ->type_name("TEXTE");
    // --margins has no entry in CheckAidOptions, as it applies to the three plot types.
    command->add_flag("--margins", options->aids.margins,
                      "Marges (bode, black, nyquist) : lignes 0 dB et -180 degres, croisements, marges de "
                      "gain et de phase les plus petites, marge de retard");
    command->add_flag("--nichols", options->aids.nichols,
                      "Abaque de Black-Nichols (black) : contours |BF| et arg BF, point critique, resonance "
                      "et bande passante a -3 dB");
    command->add_flag("--criterion", options->aids.criterion,
                      "Critere de Nyquist (nyquist) : point -1, branche des pulsations negatives, sens de "
                      "parcours, P, N et Z");
    command->add_flag("--asymptotes", options->aids.asymptotes,
                      "Diagramme asymptotique (bode, transferts continus) ; avec --csv, les colonnes "
                      "asym_gainN et asym_phaseN");
    command->add_flag("--phase-slopes", options->aids.phaseSlopes,
                      "Avec --asymptotes : la phase asymptotique en segments de 45 degres par decade au lieu "
                      "de marches");
    // The help of --zoom is given by each command because the axes differ: for Bode, X is the
    // natural logarithm of the pulsation, so 100 rad/s is found near 4.605.
    AddCurveOutputOptions(*command, options->output,
                          "Vue zoomee sur X0..X1 et Y0..Y1, dans les unites du graphe : pour Bode, X en "
                          "logarithme neperien de la pulsation (ln rad/s) et SOUSGRAPHE 1 module en dB "
                          "(defaut) ou 2 argument en degres ; pour Black, X argument et Y module ; pour "
                          "Nyquist, X partie reelle et Y partie imaginaire");
    verbs.push_back(Verb{command, [command, session, options](CliIo& io) {
                             return RunFreq(*command, *session, *options, io);
                         }});
}

}  // namespace qor
