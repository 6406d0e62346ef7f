// cli/CurveOutput.cpp — memo arguments and the CSV/PNG outputs of the curves verbs.
#include "cli/CurveOutput.h"

#include <ostream>
#include <sstream>

#include "core/Text.h"

namespace qor {
namespace {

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

}  // namespace

std::string WriteFailureLine(const std::string& path, const std::string& message) {
    std::string line = "Ecriture impossible du fichier " + path;
    if (message.size() > WriteFailureText.size() &&
        message.compare(0, WriteFailureText.size(), WriteFailureText) == 0) {
        line += Cp1252ToUtf8(std::string_view(message).substr(WriteFailureText.size()));
    } else if (message != WriteFailureText) {
        line += " : " + Cp1252ToUtf8(message);
    }
    return line;
}

void AddCurveOutputOptions(CLI::App& command, CurveOutputOptions& options, const std::string& zoomHelp) {
    command.add_option("--csv", options.csv, "Ecrit le CSV dans ce fichier au lieu de la sortie")
        ->type_name("FICHIER");
    command
        .add_option("--png", options.png,
                    "Ecrit dans ce fichier l'image PNG que montrerait la fenetre de trace "
                    "(avec --csv, le CSV va dans son fichier ; sans, il n'est pas ecrit)")
        ->type_name("FICHIER");
    command
        .add_option("--size", options.size,
                    "Taille de l'image en pixels, de 5 a 4096 par cote ; par defaut 525x310, la zone "
                    "de trace de la fenetre a sa taille de conception")
        ->check(PictureSizeCheck())
        ->type_name("LxH");
    command.add_option("--zoom", options.zoom, zoomHelp)
        ->check(ZoomCheck())
        ->type_name("X0,X1,Y0,Y1[,SOUSGRAPHE]");
    command
        .add_option("formules", options.formulas,
                    "Une ligne du memo par argument (apres -- si elle commence par -) ; "
                    "sans formule, celles du panneau")
        ->type_name("FORMULE");
}

void ReadMemoArguments(const CurveOutputOptions& options, std::vector<std::string>& lines) {
    if (options.formulas.empty()) return;
    lines.clear();
    for (const std::string& line : options.formulas) lines.push_back(Utf8ToCp1252(line));
}

int ReadPictureTexts(const CurveOutputOptions& options, PictureOptions& picture, CliIo& io) {
    if (options.png.empty() && (!options.size.empty() || !options.zoom.empty())) {
        io.err << "Erreur d'utilisation : --size et --zoom ne servent qu'avec --png\n";
        return ExitUsage;
    }
    const std::string message =
        ReadPictureOptions(Utf8ToCp1252(options.size), Utf8ToCp1252(options.zoom), picture);
    if (!message.empty()) {
        io.err << "Erreur d'utilisation : " << Cp1252ToUtf8(message) << '\n';
        return ExitUsage;
    }
    return ExitOk;
}

int WriteCurveOutputs(const CurveOutputOptions& options, const PictureExport& exportPicture,
                      const std::function<void(std::ostream&)>& writeCsv, CliIo& io, ChunkWriter write) {
    if (!options.png.empty()) {
        if (const std::string message = exportPicture(options.png, write); !message.empty()) {
            io.err << WriteFailureLine(options.png, message) << '\n';
            return ExitRefused;
        }
    }
    if (options.csv.empty()) {
        if (options.png.empty()) writeCsv(io.out);
        return ExitOk;
    }
    std::ostringstream csv;
    writeCsv(csv);
    if (const std::string message = ReplaceFileBytes(options.csv, csv.view(), write); !message.empty()) {
        io.err << WriteFailureLine(options.csv, message) << '\n';
        return ExitRefused;
    }
    return ExitOk;
}

}  // namespace qor
