// cli/CurveOutput.cpp — memo arguments and the CSV, PNG, SVG and PDF outputs of the curves verbs.
#include "cli/CurveOutput.h"

#include <charconv>
#include <ostream>
#include <sstream>

#include "core/Text.h"

namespace qor {
namespace {

// --size and --zoom texts, checked while the command line is parsed; the messages are French.
CLI::Validator PictureSizeCheck() {
    // CLI11 takes an empty string as acceptance and anything else as the error to show. The sizes
    // read here are dropped: the option stays a text, which ReadPictureTexts reads again.
    return CLI::Validator(
        [](std::string& text) {
            int width = 0;
            int height = 0;
            return Cp1252ToUtf8(ReadPictureSize(Utf8ToCp1252(text), width, height));
        },
        "");
}

CLI::Validator ZoomCheck() {
    // Works like the size check: the request is read only for its message, and the text is left as
    // typed.
    return CLI::Validator(
        [](std::string& text) {
            ZoomRequest zoom;
            return Cp1252ToUtf8(ReadZoomRequest(Utf8ToCp1252(text), zoom));
        },
        "");
}

// --scale: a whole factor of 1..MaxScaleOption.
std::string ReadScaleText(std::string_view text, int& scale) {
    // Parsed into a local so that scale keeps its value when the text is refused.
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The emptiness test must come before front(). The digit test refuses "-3", the end test
    // refuses "3x" because parsing stops at the x, and a number too large for an int comes back as
    // an error. "03" passes as 3.
    if (text.empty() || text.front() < '0' || text.front() > '9' || error != std::errc() ||
        end != text.data() + text.size() || value < 1 || value > MaxScaleOption) {
        return "Facteur incorrect \"" + std::string(text) + "\" : attendu un entier de 1 a " +
               std::to_string(MaxScaleOption);
    }
    scale = value;
    return {};
}

// Shares ReadScaleText with ReadPictureTexts, so a factor accepted while parsing is accepted again
// when it is applied.
CLI::Validator ScaleCheck() {
    return CLI::Validator(
        [](std::string& text) {
            int scale = 0;
            return ReadScaleText(text, scale);
        },
        "");
}

bool IsStandardOutput(const std::string& name) {
    return name == StandardOutputName;
}

}  // namespace

// Builds one UTF-8 line from a UTF-8 path and a CP1252 message. A message that starts with
// WriteFailureText gives only its tail, since the line already says that the writing failed; one
// equal to it adds nothing; another text follows " : " in full.
std::string WriteFailureLine(const std::string& path, const std::string& message) {
    std::string line = "Ecriture impossible du fichier " + path;
    if (message.size() > WriteFailureText.size() &&
        message.compare(0, WriteFailureText.size(), WriteFailureText) == 0) {
        // The prefix is cut before the conversion, because its length counts CP1252 bytes and
        // accented letters take more in UTF-8.
        line += Cp1252ToUtf8(std::string_view(message).substr(WriteFailureText.size()));
    } else if (message != WriteFailureText) {
        line += " : " + Cp1252ToUtf8(message);
    }
    return line;
}

// Lets a verb know beforehand that the standard output is taken by a file, so that it prints
// nothing else there. An output that was not asked for has an empty name and does not count.
bool AnyOnStandardOutput(const CurveOutputOptions& options) {
    for (const std::string* name : {&options.csv, &options.png, &options.svg, &options.pdf}) {
        if (*name == StandardOutputName) return true;
    }
    return false;
}

// Binds each option to a field of options, which must therefore outlive the parsing. An empty text
// means that the option was not given, and the later steps rely on that. The caller supplies the
// --zoom help.
void AddCurveOutputOptions(CLI::App& command, CurveOutputOptions& options, const std::string& zoomHelp) {
    command
        .add_option("--csv", options.csv,
                    "Ecrit le CSV dans ce fichier au lieu de la sortie ; - : la sortie standard")
        ->type_name("FICHIER");
    command
        .add_option("--png", options.png,
                    "Ecrit dans ce fichier l'image PNG que montrerait la fenetre de trace "
                    "(avec --csv, le CSV va dans son fichier ; sans, il n'est pas ecrit) ; - : la sortie "
                    "standard, sauf un terminal")
        ->type_name("FICHIER");
    command
        .add_option("--svg", options.svg,
                    "Ecrit la meme image en SVG, vectorielle (textes en texte, courbes en lignes "
                    "polygonales) ; - : la sortie standard")
        ->type_name("FICHIER");
    command
        .add_option("--pdf", options.pdf,
                    "Ecrit la meme image en PDF vectoriel d'une page ; - : la sortie standard, sauf un "
                    "terminal")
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
        .add_option("--scale", options.scale,
                    "Facteur entier des textes et des traits de l'image, de 1 a 16 ; par defaut celui de "
                    "la fenetre a cette taille : 1 jusqu'a 1049x619, 2 a partir de 1050x620, 3 a partir "
                    "de 1575x930...")
        ->check(ScaleCheck())
        ->type_name("N");
    command.add_flag("--mono", options.mono,
                     "Image en noir et blanc, comme la copie noir et blanc : courbes 2, 3 et 4 en tirets, "
                     "pointilles et tirets-points, legende avec un echantillon de chaque trait");
    command
        .add_option("formules", options.formulas,
                    "Une ligne du memo par argument (apres -- si elle commence par -) ; "
                    "sans formule, celles du panneau")
        ->type_name("FORMULE");
}

// Formulas on the command line replace the whole memo; with none, lines keeps what the caller put
// there.
void ReadMemoArguments(const CurveOutputOptions& options, std::vector<std::string>& lines) {
    if (options.formulas.empty()) return;
    lines.clear();
    for (const std::string& line : options.formulas) lines.push_back(Utf8ToCp1252(line));
}

// Turns the option texts into picture settings and refuses combinations that make no sense. It
// returns ExitOk or ExitUsage, with the reason on err, and writes nothing to the output, so
// callers can run it before any other work.
int ReadPictureTexts(const CurveOutputOptions& options, PictureOptions& picture, CliIo& io) {
    // The CSV does not count: size, zoom, scale and mono have no effect on it, so giving them with
    // --csv alone is a usage error.
    const bool anyPicture = !options.png.empty() || !options.svg.empty() || !options.pdf.empty();
    if (!anyPicture && (!options.size.empty() || !options.zoom.empty())) {
        io.err << "Erreur d'utilisation : --size et --zoom ne servent qu'avec --png, --svg ou --pdf\n";
        return ExitUsage;
    }
    if (!anyPicture && (!options.scale.empty() || options.mono)) {
        io.err << "Erreur d'utilisation : --scale et --mono ne servent qu'avec --png, --svg ou --pdf\n";
        return ExitUsage;
    }
    std::string message = ReadPictureOptions(Utf8ToCp1252(options.size), Utf8ToCp1252(options.zoom), picture);
    // Read after ReadPictureOptions has filled picture, so that a scale given by the user has the
    // last word. An earlier message is kept and the scale is then not read.
    if (message.empty() && !options.scale.empty())
        message = ReadScaleText(options.scale, picture.style.scale);
    if (!message.empty()) {
        io.err << "Erreur d'utilisation : " << Cp1252ToUtf8(message) << '\n';
        return ExitUsage;
    }
    picture.style.blackAndWhite = options.mono;

    const std::pair<const char*, const std::string*> outputs[] = {
        {"--csv", &options.csv}, {"--png", &options.png}, {"--svg", &options.svg}, {"--pdf", &options.pdf}};
    // Remembers the first option aimed at the standard output; a second one is refused, since two
    // files in one stream could not be told apart. "--csv - --png -" names --csv, then --png.
    std::string onStandardOutput;
    for (const auto& [name, target] : outputs) {
        if (!IsStandardOutput(*target)) continue;
        if (!onStandardOutput.empty()) {
            io.err << "Erreur d'utilisation : " << onStandardOutput << " et " << name
                   << " vont toutes deux sur la sortie standard (-) ; une seule sortie peut y aller\n";
            return ExitUsage;
        }
        onStandardOutput = name;
    }
    // PNG and PDF are binary and would garble a terminal; SVG and CSV are text and may go there.
    for (const auto& [name, kind] : {std::pair{&options.png, "PNG"}, std::pair{&options.pdf, "PDF"}}) {
        if (io.outIsTerminal && IsStandardOutput(*name)) {
            io.err << "Erreur d'utilisation : image " << kind
                   << " non ecrite sur le terminal ; redirigez la sortie standard (> FICHIER ou | "
                      "commande) ou donnez un nom de fichier\n";
            return ExitUsage;
        }
    }
    return ExitOk;
}

namespace {

// The bytes to the output for "-", else into the file; ExitRefused with its line on err when the
// file cannot be written.
int WriteOutput(const std::string& target, std::string_view bytes, CliIo& io, ChunkWriter write) {
    if (IsStandardOutput(target)) {
        // The state of the stream is not tested here: RunCli turns output lost on the standard
        // output into a failure at the end.
        io.out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return ExitOk;
    }
    // An empty message means success; otherwise it becomes the reason on the error line.
    if (const std::string message = ReplaceFileBytes(target, bytes, write); !message.empty()) {
        io.err << WriteFailureLine(target, message) << '\n';
        return ExitRefused;
    }
    return ExitOk;
}

}  // namespace

// Pictures are all rendered before the first is written, then go out as PNG, SVG and PDF, with the
// CSV last. The first failure ends the sequence with ExitRefused, and files written before it stay
// in place.
int WriteCurveOutputs(const CurveOutputOptions& options, const PictureExport& exportPicture,
                      const std::function<void(std::ostream&)>& writeCsv, CliIo& io, ChunkWriter write) {
    const PictureFormats formats{!options.png.empty(), !options.svg.empty(), !options.pdf.empty()};
    if (formats.png || formats.svg || formats.pdf) {
        PictureBytes bytes;
        // One call renders all the requested formats, so a rendering failure leaves each target
        // untouched.
        if (const std::string message = exportPicture(formats, bytes); !message.empty()) {
            // The first picture asked for names the failure: none was written.
            const std::string& first = formats.png ? options.png : formats.svg ? options.svg : options.pdf;
            io.err << WriteFailureLine(first, message) << '\n';
            return ExitRefused;
        }
        const std::pair<const std::string*, const std::string*> pictures[] = {
            {&options.png, &bytes.png}, {&options.svg, &bytes.svg}, {&options.pdf, &bytes.pdf}};
        // The table pairs each name with its own bytes; a format that was not requested has an
        // empty name and is skipped.
        for (const auto& [target, encoded] : pictures) {
            if (target->empty()) continue;
            if (const int status = WriteOutput(*target, *encoded, io, write); status != ExitOk) return status;
        }
    }
    // The CSV is the default output: with no file named at all it goes to the standard output, but
    // once a picture is requested it is written only if --csv asks for it.
    if (options.csv.empty()) {
        if (!formats.png && !formats.svg && !formats.pdf) writeCsv(io.out);
        return ExitOk;
    }
    if (IsStandardOutput(options.csv)) {
        writeCsv(io.out);
        return ExitOk;
    }
    // The text is completed in memory first, so the file is replaced in one call by the whole CSV.
    // The view points into csv, which must live through that call.
    std::ostringstream csv;
    writeCsv(csv);
    return WriteOutput(options.csv, csv.view(), io, write);
}

}  // namespace qor
