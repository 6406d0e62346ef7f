// cli/LocusVerb.cpp — `qor-cli locus`: the root locus of one formula, its figures in French or
// as one JSON object, and its picture as PNG, SVG and PDF files.
#include <memory>
#include <optional>
#include <ostream>

#include "app/PlotPicture.h"
#include "app/RootLocusWindow.h"
#include "cli/CurveOutput.h"
#include "cli/Session.h"
#include "core/Text.h"
#include "formula/RootLocusCommand.h"
#include "responses/LocusPlot.h"

namespace qor {
namespace {

// Draws the root locus of one open-loop formula and writes its figures as French text or as one
// JSON object, with optional pictures. The window object does the work: Draw must succeed before
// its figures, fixed gain, report and plot are read. When a gain was given, the closed-loop
// figures are computed from the locus figures and added to either form. Pictures come last and
// reuse the output code of the curve commands. The gain and the size are checked while the command
// line is parsed, before any script runs.
struct LocusOptions {
    std::string formula;  // UTF-8
    bool negative = false;
    std::string gain;             // UTF-8, empty when not given
    CurveOutputOptions pictures;  // --png, --svg, --pdf and --size only
};

// CLI11 takes an empty string as acceptance and other text as the error message. The value read is
// dropped and `text` is left unchanged: the window gets the gain as text and reads it again.
CLI::Validator GainCheck() {
    return CLI::Validator(
        [](std::string& text) {
            double value = 0.0;
            const std::string cp = Utf8ToCp1252(text);
            return ReadReal(cp, value) ? std::string() : Cp1252ToUtf8(LocusGainMessage(cp));
        },
        "");
}

// Same convention as GainCheck: the width and height serve only to validate, and ReadPictureTexts
// reads the size again into the picture options.
CLI::Validator SizeCheck() {
    return CLI::Validator(
        [](std::string& text) {
            int width = 0;
            int height = 0;
            return Cp1252ToUtf8(ReadPictureSize(Utf8ToCp1252(text), width, height));
        },
        "");
}

// JSON has no complex numbers, so a root is a two-item array with the real part first.
std::string Pair(Root z) {
    return "[" + JsonReal(z.real()) + ", " + JsonReal(z.imag()) + "]";
}

// A missing figure is written as an unquoted null, so its key stays present and a reader can tell
// it from zero.
std::string OptionalReal(const std::optional<double>& x) {
    return x ? JsonReal(*x) : "null";
}

// `write` must return a std::string, since the separator before it is a plain character pointer.
// Items "a" and "b" give [a, b], and an empty vector gives [].
template <class Item, class Write>
std::string List(const std::vector<Item>& items, Write write) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i > 0 ? ", " : "") + write(items[i]);
    return out + "]";
}

// Each root repeated by its multiplicity; `figure` says what to write of it.
template <class Group, class Figure>
std::string EachRoot(const std::vector<Group>& groups, Figure figure) {
    // The comma depends on a flag and not on an index because the output runs across groups:
    // multiplicities 2 and 1 give [a, a, b], with a comma inside the first group as well as
    // between the two.
    std::string out = "[";
    bool first = true;
    for (const Group& g : groups) {
        for (int k = 0; k < g.multiplicity; ++k) {
            out += (first ? "" : ", ") + figure(g);
            first = false;
        }
    }
    return out + "]";
}

// Writes the object by hand, piece by piece, so each block opens with the comma that separates it
// from the one before. The key names and the order of the items in the small arrays are what a
// reader of the output depends on.
void WriteJson(const RootLocusFigures& f, const std::optional<LocusGainFigures>& at, std::ostream& out) {
    const auto value = [](const auto& g) { return Pair(g.value); };
    // The period has a meaning only for a discrete locus: for the other kinds it is null, whatever
    // the field holds.
    out << "{\"kind\": " << f.kind
        << ", \"period\": " << (f.kind == DiscreteKind ? JsonReal(f.period) : "null")
        << ",\n \"poles\": " << EachRoot(f.poles, value) << ",\n \"zeros\": " << EachRoot(f.zeros, value)
        << ",\n \"asymptotes\": {\"centroid\": " << OptionalReal(f.centroid)
        << ", \"angles_deg\": " << List(f.asymptoteAnglesDeg, [](double a) { return JsonReal(a); })
        << "},\n \"breakaway\": "
        << List(f.breakaway,
                [](const BreakawayPoint& b) {
                    return "{\"point\": " + Pair(b.point) + ", \"gain\": " + JsonReal(b.gain) + "}";
                })
        << ",\n \"crossings\": "
        << List(f.crossings,
                [](const LocusCrossing& c) {
                    return "{\"point\": " + Pair(c.point) + ", \"w\": " + JsonReal(c.w) +
                           ", \"gain\": " + JsonReal(c.gain) + "}";
                })
        << ",\n \"departure\": "
        << List(f.departure,
                [](const LocusAngle& a) {
                    return "{\"pole\": " + Pair(a.root) + ", \"angle_deg\": " + JsonReal(a.angleDeg) + "}";
                })
        << ",\n \"arrival\": "
        << List(f.arrival,
                [](const LocusAngle& a) {
                    return "{\"zero\": " + Pair(a.root) + ", \"angle_deg\": " + JsonReal(a.angleDeg) + "}";
                })
        << ",\n \"branches\": [";
    // A branch is an array of [gain, real, imaginary] triples in the stored order. Each branch
    // starts on its own line, and a locus without branches still gives an empty array.
    for (std::size_t b = 0; b < f.branches.size(); ++b) {
        out << (b > 0 ? ",\n  [" : "\n  [");
        const std::vector<LocusPoint>& branch = f.branches[b];
        for (std::size_t k = 0; k < branch.size(); ++k) {
            out << (k > 0 ? ", [" : "[") << JsonReal(branch[k].gain) << ", "
                << JsonReal(branch[k].value.real()) << ", " << JsonReal(branch[k].value.imag()) << ']';
        }
        out << ']';
    }
    out << "]";
    // Unlike the optional figures, which become null, the whole "at_gain" key is left out when no
    // gain was given.
    if (at) {
        const StepFigures& s = at->step;
        // Poles, damping and natural pulsation are three parallel arrays: all go through EachRoot
        // over the same groups, so the same index means the same root. A double pole fills two
        // places in each of them.
        out << ",\n \"at_gain\": {\"gain\": " << JsonReal(at->gain)
            << ", \"poles\": " << EachRoot(at->poles, value) << ", \"damping\": "
            << EachRoot(at->poles, [](const AnalysedRoot& r) { return OptionalReal(r.damping); })
            << ", \"natural_pulsation\": "
            << EachRoot(at->poles, [](const AnalysedRoot& r) { return OptionalReal(r.naturalPulsation); })
            << ",\n  \"step\": {\"final_value\": " << OptionalReal(s.finalValue)
            << ", \"rise_time\": " << OptionalReal(s.riseTime)
            << ", \"peak_value\": " << OptionalReal(s.peakValue)
            << ", \"peak_time\": " << OptionalReal(s.peakTime)
            << ", \"overshoot_percent\": " << OptionalReal(s.overshootPercent)
            << ", \"settling_time_2\": " << OptionalReal(s.settlingTime2)
            << ", \"settling_time_5\": " << OptionalReal(s.settlingTime5) << "}}";
    }
    // Closes the outermost object. The gain block has already closed its "step" and itself with
    // its two braces.
    out << "}\n";
}

int RunLocus(const CLI::App& command, Session& session, const LocusOptions& options, CliIo& io) {
    const CurveOutputOptions& files = options.pictures;
    const bool anyPicture = !files.png.empty() || !files.svg.empty() || !files.pdf.empty();
    // Tested before ReadPictureTexts so that the message names just the picture options this
    // command offers, without --zoom, --scale or --mono.
    if (!anyPicture && !files.size.empty()) {
        io.err << "Erreur d'utilisation : --size ne sert qu'avec --png, --svg ou --pdf\n";
        return ExitUsage;
    }
    PictureOptions picture;  // the size, and the outputs named "-" checked
    if (const int status = ReadPictureTexts(files, picture, io); status != ExitOk) return status;
    // --json is the locus here, not the table; --show still lists the table.
    Session finish = session;
    // Only the copy loses the flag: `session` keeps it for the choice between JSON and text below.
    // The returns from here on must pass `finish` to FinishSession, or --json would also bring out
    // the table.
    finish.json = false;
    if (const int status = RunLeadingOptions(command, session, io); status != ExitOk) {
        return FinishSession(finish, io, status);
    }
    RootLocusWindow window;
    RootLocusFields fields;
    fields.formulaText = Utf8ToCp1252(options.formula);
    fields.negative = options.negative;
    fields.gainText = Utf8ToCp1252(options.gain);  // checked while the line was parsed
    // Draw returns its message, empty on success. Nothing has been written to the output at this
    // point, so a refused formula leaves no partial JSON.
    if (!window.Draw(fields).empty()) return FinishSession(finish, io, ExitRefused);  // the message is on err
    const RootLocusFigures& figures = window.Figures();
    std::optional<LocusGainFigures> at;
    // `at` stays empty without a fixed gain, and both the JSON and the text then leave out the
    // closed-loop part.
    if (const std::optional<double> gain = window.FixedGain()) at = LocusAtGain(figures, *gain);
    // A picture on the standard output is the whole output: the figures are not written there.
    const bool pictureOnOutput =
        files.png == StandardOutputName || files.svg == StandardOutputName || files.pdf == StandardOutputName;
    // At most one of the two forms is written. With a picture named "-" neither is, since text
    // mixed with the image bytes would spoil the file.
    if (!pictureOnOutput && session.json) WriteJson(figures, at, io.out);
    if (!pictureOnOutput && !session.json) {
        for (const std::string& line : window.Report()) io.out << Cp1252ToUtf8(line) << '\n';
        if (at) {
            for (const std::string& line : LocusGainReport(figures, *at))
                io.out << Cp1252ToUtf8(line) << '\n';
        }
    }
    int status = ExitOk;
    // The figures are already out when a picture cannot be written: the failure then shows in the
    // exit status, not in a missing report. Without a picture, WriteCurveOutputs is not called and
    // the status stays ExitOk.
    if (anyPicture) {
        const ToolPlot plot = window.Plot();
        // The CSV writer does nothing because a locus has no CSV form, and no option of this
        // command fills `files.csv`.
        status = WriteCurveOutputs(
            files,
            [&](PictureFormats formats, PictureBytes& bytes) {
                return RenderToolPictures(plot, picture, formats, bytes);
            },
            [](std::ostream&) {}, io);
    }
    return FinishSession(finish, io, status);
}

}  // namespace

// CLI11 and the callback both refer to these two objects after the function has returned, hence
// the shared pointers captured by value.
void AddLocusVerb(CLI::App& app, std::vector<Verb>& verbs) {
    auto session = std::make_shared<Session>();
    auto options = std::make_shared<LocusOptions>();
    CLI::App* command = app.add_subcommand(
        "locus",
        "Lieu des racines d'une formule prise comme boucle ouverte L : poles et zeros, asymptotes, points "
        "de separation, croisements de la limite de stabilite avec leur gain, angles de depart et "
        "d'arrivee, branches");
    AddSessionOptions(*command, *session);
    // Must follow AddSessionOptions, which creates --json: get_option throws when the option does
    // not exist. Only the help text changes, and the flag still lands in the session.
    command->get_option("--json")->description(
        "Ecrit les figures du lieu en JSON (au lieu de la table des transferts)");
    command->add_flag("--negative", options->negative, "Lieu pour K < 0 (au lieu de K > 0)");
    command
        ->add_option("--gain", options->gain,
                     "Donne aussi, pour ce gain K, les poles de la boucle fermee K.L/(1+K.L) avec leur "
                     "amortissement et leur pulsation propre, et sa reponse indicielle")
        ->check(GainCheck())
        ->type_name("K");
    // The picture options are declared one by one instead of through AddCurveOutputOptions, which
    // would also bring --csv, --zoom, --scale, --mono and a list of formulas where this command
    // takes exactly one.
    command
        ->add_option(
            "--png", options->pictures.png,
            "Ecrit dans ce fichier l'image PNG du lieu (les poles du gain de --gain y sont marques) ; "
            "- : la sortie standard, sauf un terminal")
        ->type_name("FICHIER");
    command
        ->add_option("--svg", options->pictures.svg,
                     "Ecrit la meme image en SVG, vectorielle ; - : la sortie standard")
        ->type_name("FICHIER");
    command
        ->add_option(
            "--pdf", options->pictures.pdf,
            "Ecrit la meme image en PDF vectoriel d'une page ; - : la sortie standard, sauf un terminal")
        ->type_name("FICHIER");
    command
        ->add_option("--size", options->pictures.size,
                     "Taille de l'image en pixels, de 5 a 4096 par cote ; par defaut 525x310 ; les textes et "
                     "les traits suivent la taille comme dans la fenetre")
        ->check(SizeCheck())
        ->type_name("LxH");
    command
        ->add_option("formule", options->formula,
                     "La formule de la boucle ouverte (apres --, si elle commence par -)")
        ->required()
        ->type_name("FORMULE");
    verbs.push_back(Verb{command, [command, session, options](CliIo& io) {
                             return RunLocus(*command, *session, *options, io);
                         }});
}

}  // namespace qor
