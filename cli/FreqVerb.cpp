// cli/FreqVerb.cpp — `qor-cli freq`: the frequency panel's command, its results as CSV and its
// plot window as a PNG picture.
#include <fstream>
#include <memory>
#include <ostream>

#include "cli/Session.h"
#include "core/Memory.h"
#include "core/Text.h"
#include "responses/FrequencyCurves.h"
#include "responses/PlotPicture.h"
#include "responses/ResponseBuffers.h"

namespace qor {
namespace {

struct FreqOptions {
    std::string type = "bode";
    std::string w0 = "1e-2";
    std::string w1 = "1e2";
    std::string points = FormatInt(DefaultPointCount);
    std::string csv;
    std::string png;
    std::string size;
    std::string zoom;
    std::vector<std::string> formulas;
};

// --size and --zoom texts, checked while the command line is parsed; the messages are French.
CLI::Validator PictureSizeCheck() {
    return CLI::Validator(
        [](std::string& text) {
            int width = 0;
            int height = 0;
            return Cp1252ToUtf8(ReadPictureSize(Utf8ToCp1252(text), width, height));
        },
        "");
}

CLI::Validator ZoomCheck() {
    return CLI::Validator(
        [](std::string& text) {
            ZoomRequest zoom;
            return Cp1252ToUtf8(ReadZoomRequest(Utf8ToCp1252(text), zoom));
        },
        "");
}

// The picture options of --size and --zoom, which only go with --png: ExitUsage, with a French
// message, for a size or zoom without a picture or a text that does not read.
int ReadPictureTexts(const std::string& png, const std::string& size, const std::string& zoom,
                     PictureOptions& picture, CliIo& io) {
    if (png.empty() && (!size.empty() || !zoom.empty())) {
        io.err << "Erreur d'utilisation : --size et --zoom ne servent qu'avec --png\n";
        return ExitUsage;
    }
    const std::string message = ReadPictureOptions(Utf8ToCp1252(size), Utf8ToCp1252(zoom), picture);
    if (!message.empty()) {
        io.err << "Erreur d'utilisation : " << Cp1252ToUtf8(message) << '\n';
        return ExitUsage;
    }
    return ExitOk;
}

int PlotTypeIndex(const std::string& name) {
    if (name == "black") return 1;
    if (name == "nyquist") return 2;
    return 0;
}

// w,re1,im1,gain1,phase1,re2,...: one row per pulsation; gain (dB) and phase (degrees) with the
// reference chain of the Bode plot over the whole grid.
void WriteFrequencyCsv(std::ostream& out) {
    const FrequencyResults& r = gFrequencyResults;
    const int n = r.pointCount;
    const int curves = r.curveCount;
    std::vector<Vector<double>> phases(static_cast<std::size_t>(curves));
    std::vector<Vector<double>> gains(static_cast<std::size_t>(curves));
    out << "w";
    for (int c = 1; c <= curves; ++c) {
        const std::string k = FormatInt(c);
        out << ",re" << k << ",im" << k << ",gain" << k << ",phase" << k;
        Vector<double>& phase = phases[CurveSlot(c)];
        Vector<double>& gain = gains[CurveSlot(c)];
        phase = AllocVector<double>(1, n);
        gain = AllocVector<double>(1, n);
        CurveBounds bounds;
        CurvePoints(PlotBode, r.re[CurveSlot(c)], r.im[CurveSlot(c)], 0, n - 1, false, false, phase,
                    gain, bounds);
    }
    out << '\n';
    for (int j = 0; j < n; ++j) {
        out << FormatRoundTrip(r.pulsations[j]);
        for (int c = 1; c <= curves; ++c) {
            const std::size_t slot = CurveSlot(c);
            out << ',' << FormatRoundTrip(r.re[slot][j]) << ',' << FormatRoundTrip(r.im[slot][j])
                << ',' << FormatRoundTrip(gains[slot][j + 1]) << ','
                << FormatRoundTrip(phases[slot][j + 1]);
        }
        out << '\n';
    }
    for (int c = 1; c <= curves; ++c) {
        FreeVector(phases[CurveSlot(c)], 1, n);
        FreeVector(gains[CurveSlot(c)], 1, n);
    }
}

int RunFreq(const CLI::App& command, Session& session, const FreqOptions& options, CliIo& io) {
    PictureOptions picture;
    if (const int status = ReadPictureTexts(options.png, options.size, options.zoom, picture, io);
        status != ExitOk) {
        return status;
    }
    if (const int status = RunLeadingOptions(command, session, io); status != ExitOk) {
        return FinishSession(session, io, status);
    }
    FrequencyRequest request;
    if (!options.formulas.empty()) {
        request.lines.clear();
        for (const std::string& line : options.formulas) request.lines.push_back(Utf8ToCp1252(line));
    }
    request.typeIndex = PlotTypeIndex(options.type);
    request.w0Text = Utf8ToCp1252(options.w0);
    request.w1Text = Utf8ToCp1252(options.w1);
    request.pointsText = Utf8ToCp1252(options.points);

    const FrequencyOutcome outcome = OkFreqClick(request);  // a failure is already on err
    int status = outcome.message.empty() ? ExitOk : ExitRefused;
    if (status == ExitOk && !options.png.empty()) {
        if (!ExportFrequencyPicture(outcome, picture, options.png)) {
            io.err << "Ecriture impossible du fichier " << options.png << '\n';
            status = ExitRefused;
        }
    }
    if (status == ExitOk && (!options.csv.empty() || options.png.empty())) {
        if (options.csv.empty()) {
            WriteFrequencyCsv(io.out);
        } else {
            std::ofstream file(options.csv, std::ios::binary);
            if (file) {
                WriteFrequencyCsv(file);
                file.close();
            }
            if (!file) {
                io.err << "Ecriture impossible du fichier " << options.csv << '\n';
                status = ExitRefused;
            }
        }
    }
    FreeAll();  // as when the plot window closes
    return FinishSession(session, io, status);
}

}  // namespace

void AddFreqVerb(CLI::App& app, std::vector<Verb>& verbs) {
    auto session = std::make_shared<Session>();
    auto options = std::make_shared<FreqOptions>();
    CLI::App* command = app.add_subcommand(
        "freq", "Calcule les reponses frequentielles de formules (une par argument) et les ecrit en CSV "
        "ou en image PNG");
    AddSessionOptions(*command, *session);
    command->add_option("--type", options->type, "Type de trace : bode, black ou nyquist (bode)")
        ->check(CLI::IsMember({"bode", "black", "nyquist"}))
        ->type_name("TYPE");
    command->add_option("--w0", options->w0, "Premiere pulsation en rad/s (1e-2)")->type_name("TEXTE");
    command->add_option("--w1", options->w1, "Derniere pulsation en rad/s (1e2)")->type_name("TEXTE");
    command->add_option("--points", options->points, "Nombre de points (250, au plus 5000)")
        ->type_name("TEXTE");
    command->add_option("--csv", options->csv, "Ecrit le CSV dans ce fichier au lieu de la sortie")
        ->type_name("FICHIER");
    command->add_option("--png", options->png,
                        "Ecrit dans ce fichier l'image PNG que montrerait la fenetre de trace "
                        "(avec --csv, le CSV va dans son fichier ; sans, il n'est pas ecrit)")
        ->type_name("FICHIER");
    command->add_option("--size", options->size,
                        "Taille de l'image en pixels, de 5 a 4096 par cote ; par defaut 525x310, la zone "
                        "de trace de la fenetre a sa taille de conception")
        ->check(PictureSizeCheck())
        ->type_name("LxH");
    command->add_option("--zoom", options->zoom,
                        "Vue zoomee sur X0..X1 et Y0..Y1, dans les unites du graphe : pour Bode, X en "
                        "logarithme neperien de la pulsation (ln rad/s) et SOUSGRAPHE 1 module en dB "
                        "(defaut) ou 2 argument en degres ; pour Black, X argument et Y module ; pour "
                        "Nyquist, X partie reelle et Y partie imaginaire")
        ->check(ZoomCheck())
        ->type_name("X0,X1,Y0,Y1[,SOUSGRAPHE]");
    command->add_option("formules", options->formulas,
                        "Une ligne du memo par argument (apres -- si elle commence par -) ; "
                        "sans formule, celles du panneau")
        ->type_name("FORMULE");
    verbs.push_back(Verb{command, [command, session, options](CliIo& io) {
                             return RunFreq(*command, *session, *options, io);
                         }});
}

}  // namespace qor
