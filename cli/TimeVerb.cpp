// cli/TimeVerb.cpp — `qor-cli time`: the time panel's command, its stored points as CSV and its
// plot window as a PNG picture.
#include <fstream>
#include <memory>
#include <ostream>

#include "cli/Session.h"
#include "core/Text.h"
#include "responses/PlotPicture.h"
#include "responses/ResponseBuffers.h"
#include "responses/TimeSimulation.h"

namespace qor {
namespace {

struct TimeOptions {
    std::string type = "step";
    std::string duration = "1";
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

int ResponseTypeIndex(const std::string& name) {
    if (name == "impulse") return 0;
    if (name == "ramp") return 2;
    return 1;
}

// curve,t,y: one row per stored point of each curve, curves in memo order.
void WriteTimeCsv(std::ostream& out) {
    const TimeResults& r = gTimeResults;
    out << "curve,t,y\n";
    for (int b = 1; b <= r.curveCount; ++b) {
        const std::size_t slot = CurveSlot(b);
        const Matrix& curve = r.curves[slot];
        for (int i = 1; i <= r.counts[slot]; ++i) {
            out << b << ',' << FormatRoundTrip(curve(0, i)) << ',' << FormatRoundTrip(curve(1, i)) << '\n';
        }
    }
}

int RunTime(const CLI::App& command, Session& session, const TimeOptions& options, CliIo& io) {
    PictureOptions picture;
    if (const int status = ReadPictureTexts(options.png, options.size, options.zoom, picture, io);
        status != ExitOk) {
        return status;
    }
    if (const int status = RunLeadingOptions(command, session, io); status != ExitOk) {
        return FinishSession(session, io, status);
    }
    TimeRequest request;
    if (!options.formulas.empty()) {
        request.lines.clear();
        for (const std::string& line : options.formulas) request.lines.push_back(Utf8ToCp1252(line));
    }
    request.typeIndex = ResponseTypeIndex(options.type);
    request.durationText = Utf8ToCp1252(options.duration);

    const TimeOutcome outcome = OKTempClick(request);  // a failure is already on err
    int status = outcome.message.empty() ? ExitOk : ExitRefused;
    if (status == ExitOk && !options.png.empty()) {
        if (!ExportTimePicture(outcome, picture, options.png)) {
            io.err << "Ecriture impossible du fichier " << options.png << '\n';
            status = ExitRefused;
        }
    }
    if (status == ExitOk && (!options.csv.empty() || options.png.empty())) {
        if (options.csv.empty()) {
            WriteTimeCsv(io.out);
        } else {
            std::ofstream file(options.csv, std::ios::binary);
            if (file) {
                WriteTimeCsv(file);
                file.close();
            }
            if (!file) {
                io.err << "Ecriture impossible du fichier " << options.csv << '\n';
                status = ExitRefused;
            }
        }
    }
    FreeAll();
    return FinishSession(session, io, status);
}

}  // namespace

void AddTimeVerb(CLI::App& app, std::vector<Verb>& verbs) {
    auto session = std::make_shared<Session>();
    auto options = std::make_shared<TimeOptions>();
    CLI::App* command = app.add_subcommand(
        "time", "Simule les reponses temporelles de formules (une par argument) et les ecrit en CSV ou "
        "en image PNG");
    AddSessionOptions(*command, *session);
    command->add_option("--type", options->type, "Type de reponse : impulse, step ou ramp (step)")
        ->check(CLI::IsMember({"impulse", "step", "ramp"}))
        ->type_name("TYPE");
    command->add_option("--duration", options->duration, "Duree du trace en secondes (1)")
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
                        "Vue zoomee sur X0..X1 (temps en s) et Y0..Y1 (sortie) ; SOUSGRAPHE, 1 ou 2, "
                        "est sans effet sur ce trace a un seul graphe")
        ->check(ZoomCheck())
        ->type_name("X0,X1,Y0,Y1[,SOUSGRAPHE]");
    command->add_option("formules", options->formulas,
                        "Une ligne du memo par argument (apres -- si elle commence par -) ; "
                        "sans formule, celles du panneau")
        ->type_name("FORMULE");
    verbs.push_back(Verb{command, [command, session, options](CliIo& io) {
                             return RunTime(*command, *session, *options, io);
                         }});
}

}  // namespace qor
