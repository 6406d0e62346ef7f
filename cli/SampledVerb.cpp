// cli/SampledVerb.cpp — `qor-cli sampled`: the sampled loop window's command, its figures as
// the report's lines or as one JSON object, its trace as CSV and its view as a PNG picture.
#include <cmath>
#include <memory>
#include <ostream>

#include "app/SampledLoopWindow.h"
#include "app/ToolPlot.h"
#include "cli/CurveOutput.h"
#include "cli/Session.h"
#include "core/Text.h"

namespace qor {
namespace {

// Runs one sampled-loop command from option texts to output files. AddSampledVerb binds the
// options to shared objects, and the callback it registers hands them to RunSampled, which fills
// the table from the leading options, has the window compute the loop from the formula texts, then
// writes a report or a JSON object and any requested CSV or pictures. Picture texts are checked
// before the table is touched; from the leading options on, each exit goes through FinishSession.
// The small JSON helpers build the pieces that WriteJson assembles.
struct SampledOptions {
    std::string plant;       // UTF-8
    std::string controller;  // UTF-8
    // Read only when --period was given; otherwise the period text from InitialFields stands.
    std::string period;
    std::string duration;
    // Set by AddSampledVerb before the callback can run; RunSampled dereferences it untested and
    // uses count() to tell a given --period from an omitted one.
    CLI::Option* periodOption = nullptr;
    CurveOutputOptions output;  // --csv, --png, --size, --zoom
};

// A missing figure and a non-finite one both come out as null, the second through JsonReal.
std::string OptionalReal(const std::optional<double>& x) {
    return x ? JsonReal(*x) : "null";
}

std::string JsonText(std::string_view cp1252) {
    std::string out = "\"";
    // Conversion comes before escaping: in UTF-8 the bytes of a multi-byte character are all 0x80
    // or above, so none can be mistaken for a quote or a backslash.
    for (const char c : Cp1252ToUtf8(cp1252)) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The keys of the analysis's step figures, and why figures are missing.
std::string StepJson(const StepFigures& s) {
    // A missing figure keeps its key with the value null, so the object has the same eight keys
    // for each response.
    return "{\"final_value\": " + OptionalReal(s.finalValue) +
           ", \"rise_time\": " + OptionalReal(s.riseTime) + ", \"peak_value\": " + OptionalReal(s.peakValue) +
           ", \"peak_time\": " + OptionalReal(s.peakTime) +
           ", \"overshoot_percent\": " + OptionalReal(s.overshootPercent) +
           ", \"settling_time_2\": " + OptionalReal(s.settlingTime2) +
           ", \"settling_time_5\": " + OptionalReal(s.settlingTime5) +
           ", \"note\": " + (s.note.empty() ? std::string("null") : JsonText(s.note)) + "}";
}

// Builds [[x0, y0], [x1, y1]] and so on, or [] when x is empty. The length of x drives the loop,
// so y must hold at least as many values.
std::string Pairs(const std::vector<double>& x, const std::vector<double>& y) {
    std::string out = "[";
    for (std::size_t i = 0; i < x.size(); ++i) {
        out += (i > 0 ? ", [" : "[") + JsonReal(x[i]) + ", " + JsonReal(y[i]) + "]";
    }
    return out + "]";
}

void WriteJson(const SampledLoop& l, std::ostream& out) {
    // The text goes into the JSON as it stands: true and false are booleans, while the remaining
    // case is a string and so carries its own quotes. A reader of "stable" must accept both types.
    const char* stable = l.stability == Stability::Stable     ? "true"
                         : l.stability == Stability::Unstable ? "false"
                                                              : "\"limit\"";
    // Samples and controls are paired with the same sampleTimes, so both vectors must be at least
    // as long as it is.
    out << "{\"period\": " << JsonReal(l.period) << ", \"duration\": " << JsonReal(l.duration)
        << ", \"delay\": " << JsonReal(l.delay) << ", \"sub_steps\": " << l.subSteps
        << ", \"stable\": " << stable << ",\n \"samples\": " << Pairs(l.sampleTimes, l.samples)
        << ",\n \"control\": " << Pairs(l.sampleTimes, l.controls)
        << ",\n \"continuous_step\": " << StepJson(l.continuousStep)
        << ",\n \"sampled_step\": " << StepJson(l.sampledStep) << "}\n";
}

// t,y,u,sample: every point of the trace, the samples flagged 1.
void WriteCsv(const SampledLoop& l, std::ostream& out) {
    out << "t,y,u,sample\n";
    // Indexed by t alone: y, u and sample must have an entry for each of its points.
    for (std::size_t i = 0; i < l.t.size(); ++i) {
        out << FormatRoundTrip(l.t[i]) << ',' << FormatRoundTrip(l.y[i]) << ',' << FormatRoundTrip(l.u[i])
            << ',' << (l.sample[i] != 0 ? '1' : '0') << '\n';
    }
}

int RunSampled(const CLI::App& command, Session& session, const SampledOptions& options, CliIo& io) {
    PictureOptions picture;
    // Nothing has run yet at this point, so a refused picture text returns directly, without a
    // save or table output.
    if (const int status = ReadPictureTexts(options.output, picture, io); status != ExitOk) return status;
    // --json is the loop here, not the table; --show still lists the table.
    Session finish = session;
    // Cleared on the copy only: session.json is still read below to choose between the JSON object
    // and the report.
    finish.json = false;
    // After a failure FinishSession still prints the table for --show, but skips --save because
    // the status is not ExitOk.
    if (const int status = RunLeadingOptions(command, session, io); status != ExitOk) {
        return FinishSession(finish, io, status);
    }
    SampledLoopWindow window;
    SampledLoopFields fields = SampledLoopWindow::InitialFields("");
    fields.plantText = Utf8ToCp1252(options.plant);
    fields.controllerText = Utf8ToCp1252(options.controller);
    if (options.periodOption->count() > 0) fields.periodText = Utf8ToCp1252(options.period);
    // Assigned unconditionally, unlike the period: without --duration the empty option text
    // replaces what InitialFields had put there.
    fields.durationText = Utf8ToCp1252(options.duration);
    // Draw returns a message, empty on success. The loop, the report and the plot are taken from
    // the window only after that success.
    if (!window.Draw(fields).empty()) return FinishSession(finish, io, ExitRefused);  // on err already
    // A reference into the window, which therefore has to stay alive until the last output is
    // written.
    const SampledLoop& loop = window.Loop();
    // When the controller imposes its period, a given --period is tolerated only if it reads as a
    // number and agrees to a relative 1e-12. With an imposed 0.1 s the margin is 1e-13 s: 0.1
    // passes, 0.11 is refused.
    if (window.PeriodFromController() && options.periodOption->count() > 0) {
        double asked = 0.0;
        if (!ReadReal(Utf8ToCp1252(options.period), asked) ||
            std::fabs(asked - loop.period) > 1e-12 * loop.period) {
            io.err << "Le correcteur a sa periode, " << Cp1252ToUtf8(FormatRealDigits(10, loop.period))
                   << " s, celle de ses transferts discrets : --period ne s'y applique pas\n";
            return FinishSession(finish, io, ExitRefused);
        }
    }
    // Report and JSON are held back when a file output goes to standard output, as mixing them in
    // would corrupt that file.
    if (AnyOnStandardOutput(options.output)) {
        // The file on the standard output is the whole output.
    } else if (session.json) {
        WriteJson(loop, io.out);
    } else {
        for (const std::string& line : SampledLoopReport(window)) io.out << Cp1252ToUtf8(line) << '\n';
    }
    int status = ExitOk;
    const CurveOutputOptions& files = options.output;
    // The plot is built only if at least one file was asked for.
    if (!files.png.empty() || !files.svg.empty() || !files.pdf.empty() || !files.csv.empty()) {
        const ToolPlot plot = window.Plot();
        // The callbacks capture plot, picture and loop by reference, so they are valid only during
        // this call.
        status = WriteCurveOutputs(
            options.output,
            [&](PictureFormats formats, PictureBytes& bytes) {
                return RenderToolPictures(plot, picture, formats, bytes);
            },
            [&](std::ostream& out) { WriteCsv(loop, out); }, io);
    }
    return FinishSession(finish, io, status);
}

}  // namespace

// The parser writes into the session and options after this function has returned. Both are
// therefore shared pointers, which the callback stored in verbs keeps alive.
void AddSampledVerb(CLI::App& app, std::vector<Verb>& verbs) {
    auto session = std::make_shared<Session>();
    auto options = std::make_shared<SampledOptions>();
    CLI::App* command = app.add_subcommand(
        "sampled",
        "Boucle echantillonnee : procede continu G, correcteur discret C, bloqueur d'ordre 0, retour "
        "unitaire ; reponse indicielle entre les echantillons et aux echantillons");
    AddSessionOptions(*command, *session);
    // Needs AddSessionOptions to have run first: get_option throws when the option does not exist.
    command->get_option("--json")->description(
        "Ecrit les echantillons et les caracteristiques en JSON (au lieu du rapport et de la table)");
    command->add_option("--plant", options->plant, "Formule du procede continu G (en p)")
        ->required()
        ->type_name("FORMULE");
    command
        ->add_option("--controller", options->controller,
                     "Formule du correcteur discret C (en z) ou constante")
        ->required()
        ->type_name("FORMULE");
    options->periodOption =
        command
            ->add_option("--period", options->period,
                         "Periode d'echantillonnage en secondes (1) ; un correcteur forme de transferts "
                         "discrets stockes impose la leur")
            ->type_name("TEXTE");
    command->add_option("--duration", options->duration, "Duree en secondes (20 periodes)")
        ->type_name("TEXTE");
    command->add_option("--csv", options->output.csv, "Ecrit le trace t,y,u,sample dans ce fichier")
        ->type_name("FICHIER");
    command
        ->add_option("--png", options->output.png, "Ecrit dans ce fichier l'image PNG de la fenetre de trace")
        ->type_name("FICHIER");
    command->add_option("--svg", options->output.svg, "Ecrit la meme image en SVG (figure vectorielle)")
        ->type_name("FICHIER");
    command->add_option("--pdf", options->output.pdf, "Ecrit la meme image en PDF (une page)")
        ->type_name("FICHIER");
    command->add_option("--size", options->output.size, "Taille de l'image en pixels (525x310)")
        ->type_name("LxH");
    command
        ->add_option("--zoom", options->output.zoom,
                     "Vue zoomee sur X0..X1 (temps en s) et Y0..Y1 ; SOUSGRAPHE 1 la sortie, 2 la commande")
        ->type_name("X0,X1,Y0,Y1[,SOUSGRAPHE]");
    // The callback copies the shared pointers; the command itself is a plain pointer owned by app,
    // which must outlive verbs.
    verbs.push_back(Verb{command, [command, session, options](CliIo& io) {
                             return RunSampled(*command, *session, *options, io);
                         }});
}

}  // namespace qor
