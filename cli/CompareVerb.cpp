// cli/CompareVerb.cpp — `qor-cli compare`: the discretisations of one formula side by side, as
// the report's lines or one JSON object, the Bode or step curves as CSV and as a PNG picture.
#include <memory>
#include <ostream>

#include "app/ComparisonWindow.h"
#include "app/ToolPlot.h"
#include "cli/CurveOutput.h"
#include "cli/Session.h"
#include "core/Text.h"

namespace qor {
namespace {

// Runs a subcommand that loads its options into the fields of a ComparisonWindow, compares once
// and prints what the window worked out. Parsing fills a shared Session and CompareOptions, and
// the callback stored in the Verb hands both to RunCompare. Picture texts and method names are
// checked before the leading options run, so a usage error there ends the command early. The
// report or the JSON goes out first, then the curve files, both from the same comparison. When a
// curve output is itself the standard output, the report and the JSON are left out so that the
// stream carries that file alone.
struct CompareOptions {
    std::string formula;  // UTF-8
    std::string period;
    std::string methods;  // "zoh,tustin,..."; empty: all
    std::string pulsation;
    std::string plot = "bode";
    CurveOutputOptions output;
};

// Both ends of the range count: degree 2 writes coeff[0], coeff[1] and coeff[2], in storage order,
// so the degree must stay below the size of coeff.
std::string Coefficients(const Polynomial& p) {
    std::string out = "[";
    for (int i = 0; i <= p.degree; ++i) {
        out += (i > 0 ? ", " : "") + JsonReal(p.coeff[static_cast<std::size_t>(i)]);
    }
    return out + "]";
}

// JSON has no complex numbers, so each root becomes a [real, imaginary] pair, a real root
// included; no roots gives [].
std::string Roots(const std::vector<Root>& roots) {
    std::string out = "[";
    for (std::size_t i = 0; i < roots.size(); ++i) {
        out += (i > 0 ? ", [" : "[") + JsonReal(roots[i].real()) + ", " + JsonReal(roots[i].imag()) + "]";
    }
    return out + "]";
}

// Each method gets the same keys whether it converted or not, with nulls for a failed conversion,
// so a reader can tell it from a method that was not compared.
void WriteJson(const DiscretisationComparison& c, std::ostream& out) {
    out << "{\"period\": " << JsonReal(c.period) << ", \"prewarp\": " << JsonReal(c.prewarp)
        << ", \"matched_pulsation\": " << (c.matchedPulsation ? JsonReal(*c.matchedPulsation) : "null")
        << ",\n \"continuous_poles\": " << Roots(c.continuousPoles)
        << ",\n \"exp_poles\": " << Roots(c.expPoles) << ",\n \"methods\": [";
    for (std::size_t i = 0; i < c.methods.size(); ++i) {
        const MethodComparison& m = c.methods[i];
        // The lookup result is used unchecked: each code in c.methods must be in the table. Names
        // are written unescaped, so they must stay free of quotes and backslashes.
        out << (i > 0 ? ",\n  " : "\n  ") << "{\"method\": \"" << FindComparedMethod(m.code)->name << "\"";
        if (m.converted) {
            out << ", \"num\": " << Coefficients(m.discrete.numerator)
                << ", \"den\": " << Coefficients(m.discrete.denominator)
                << ", \"delay\": " << JsonReal(m.discrete.delay) << ", \"poles\": " << Roots(m.poles) << "}";
        } else {
            out << ", \"num\": null, \"den\": null, \"delay\": null, \"poles\": null}";
        }
    }
    out << "]}\n";
}

// Bode: w, then gain and phase of the continuous transfer and of each method that converted.
// Step: curve,t,y, the continuous response's points then each method's samples.
void WriteCsv(const DiscretisationComparison& c, bool step, std::ostream& out) {
    if (!step) {
        out << "w,gain_continuous,phase_continuous";
        // The header skips methods that did not convert, and the rows below must apply the same
        // test, or the columns would shift away from their titles.
        for (const MethodComparison& m : c.methods) {
            if (m.converted)
                out << ",gain_" << FindComparedMethod(m.code)->name << ",phase_"
                    << FindComparedMethod(m.code)->name;
        }
        out << '\n';
        // One index walks all the curves, so gain, phase and those of each converted method need a
        // value for each pulsation.
        for (std::size_t j = 0; j < c.pulsations.size(); ++j) {
            out << FormatRoundTrip(c.pulsations[j]) << ',' << FormatRoundTrip(c.gain[j]) << ','
                << FormatRoundTrip(c.phase[j]);
            for (const MethodComparison& m : c.methods) {
                if (m.converted)
                    out << ',' << FormatRoundTrip(m.gain[j]) << ',' << FormatRoundTrip(m.phase[j]);
            }
            out << '\n';
        }
        return;
    }
    // One point per row with the curve's name, because the continuous response and the methods'
    // samples do not share the same times.
    out << "curve,t,y\n";
    for (std::size_t i = 0; i < c.step.size(); ++i) {
        out << "continuous," << FormatRoundTrip(c.stepTimes[i]) << ',' << FormatRoundTrip(c.step[i]) << '\n';
    }
    // No test of converted is needed here: a method whose step is empty simply adds no row.
    for (const MethodComparison& m : c.methods) {
        for (std::size_t k = 0; k < m.step.size(); ++k) {
            out << FindComparedMethod(m.code)->name << ','
                << FormatRoundTrip(static_cast<double>(k) * c.period + m.discrete.delay) << ','
                << FormatRoundTrip(m.step[k]) << '\n';
        }
    }
}

// The boxes of --methods: names separated by commas. False, with the name, for one that is not.
bool ReadMethods(const std::string& text, ComparisonFields& fields, std::string& unknown) {
    // Without a list the boxes keep the state InitialFields gave them.
    if (text.empty()) return true;
    // A list replaces the initial boxes instead of adding to them, so they are cleared first.
    fields.methods.fill(false);
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        // With "zoh,tustin" the first pass takes 3 characters from 0, then start becomes 4; the
        // second finds no comma, and npos as the length takes the rest. A trailing comma leaves an
        // empty name, looked up like the others.
        const std::string name = text.substr(start, comma == std::string::npos ? comma : comma - start);
        const ComparedMethod* method = FindComparedMethod(name);
        if (method == nullptr) {
            unknown = name;
            return false;
        }
        // The distance from the start of ComparedMethods is the box index, so the boxes must keep
        // the table's order and the lookup must return a pointer into that table. Naming a method
        // twice sets the same box again.
        fields.methods[static_cast<std::size_t>(method - ComparedMethods.data())] = true;
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

int RunCompare(const CLI::App& command, Session& session, const CompareOptions& options, CliIo& io) {
    PictureOptions picture;
    // Comes first because it also refuses two outputs on the standard output, which has to be
    // known before anything is written there.
    if (const int status = ReadPictureTexts(options.output, picture, io); status != ExitOk) return status;
    ComparisonFields fields = ComparisonWindow::InitialFields("");
    std::string unknown;
    if (!ReadMethods(options.methods, fields, unknown)) {
        io.err << "Erreur d'utilisation : methode inconnue \"" << unknown
               << "\" (zoh, bilinear, tustin, delta, backward-euler, forward-euler, prewarp, matched)\n";
        return ExitUsage;
    }
    // This verb writes its own JSON, so the copy passed to FinishSession has json off, while
    // session keeps the flag that picks the output below.
    Session finish = session;
    finish.json = false;
    // From here on each return goes through FinishSession, a failure of the leading options
    // included.
    if (const int status = RunLeadingOptions(command, session, io); status != ExitOk) {
        return FinishSession(finish, io, status);
    }
    // The command line is UTF-8 and the window's fields are CP1252; the report is converted back
    // the other way when printed.
    fields.formulaText = Utf8ToCp1252(options.formula);
    fields.periodText = Utf8ToCp1252(options.period);
    fields.pulsationText = Utf8ToCp1252(options.pulsation);
    ComparisonWindow window;
    if (!window.Compare(fields).empty()) return FinishSession(finish, io, ExitRefused);  // on err already
    // A reference into window, also used by the CSV callback below, so window has to live until
    // the outputs are written.
    const DiscretisationComparison& c = window.Comparison();
    if (AnyOnStandardOutput(options.output)) {
        // The file on the standard output is the whole output.
    } else if (session.json) {
        WriteJson(c, io.out);
    } else {
        for (const std::string& line : window.Report()) io.out << Cp1252ToUtf8(line) << '\n';
        for (const std::vector<std::string>& row : window.PoleTable()) {
            // Cell 0 is the label, so a row needs at least one cell. Empty cells are skipped: "A",
            // "0.5", "", "0.2" prints as "A : 0.5 ; 0.2".
            std::string line = row[0] + " :";
            for (std::size_t i = 1; i < row.size(); ++i) {
                if (!row[i].empty()) line += (i > 1 ? " ; " : " ") + row[i];
            }
            io.out << Cp1252ToUtf8(line) << '\n';
        }
    }
    int status = ExitOk;
    const bool step = options.plot == "step";
    const CurveOutputOptions& files = options.output;
    // This test is needed: with no file named, WriteCurveOutputs would send the CSV to the
    // standard output, right after the report.
    if (!files.png.empty() || !files.svg.empty() || !files.pdf.empty() || !files.csv.empty()) {
        const ToolPlot plot = step ? window.StepPlot() : window.BodePlot();
        status = WriteCurveOutputs(
            options.output,
            [&](PictureFormats formats, PictureBytes& bytes) {
                return RenderToolPictures(plot, picture, formats, bytes);
            },
            [&](std::ostream& out) { WriteCsv(c, step, out); }, io);
    }
    // A file that could not be written changes the status only; the report or JSON has already
    // gone out by then.
    return FinishSession(finish, io, status);
}

}  // namespace

// The options are bound by reference and filled during parsing, after this function has returned.
// Session and options are therefore shared pointers, and the copies captured by the callback keep
// them alive as long as the Verb.
void AddCompareVerb(CLI::App& app, std::vector<Verb>& verbs) {
    auto session = std::make_shared<Session>();
    auto options = std::make_shared<CompareOptions>();
    CLI::App* command = app.add_subcommand(
        "compare",
        "Compare les discretisations d'une formule continue : coefficients, poles face a e^(pT), Bode "
        "et reponses indicielles");
    AddSessionOptions(*command, *session);
    // Has to follow AddSessionOptions, which registers --json; get_option throws for an option
    // that does not exist yet.
    command->get_option("--json")->description(
        "Ecrit les methodes en JSON (au lieu du rapport et de la table des transferts)");
    command->add_option("--period", options->period, "Periode d'echantillonnage en secondes")
        ->required()
        ->type_name("TEXTE");
    command
        ->add_option("--methods", options->methods,
                     "Methodes separees par des virgules, parmi zoh, bilinear, tustin, delta, "
                     "backward-euler, forward-euler, prewarp, matched (toutes)")
        ->type_name("LISTE");
    command
        ->add_option("--prewarp", options->pulsation,
                     "Pulsation en rad/s, 0 < W < PI/T, de prewarp et du gain de matched pour un transfert "
                     "a integrateur (par defaut : plus petite pulsation propre des poles, et les asymptotes)")
        ->type_name("W");
    // The check limits the value to these two words, which lets RunCompare treat whatever is not
    // "step" as Bode.
    command->add_option("--plot", options->plot, "Courbes de --png et --csv : bode ou step (bode)")
        ->check(CLI::IsMember({"bode", "step"}))
        ->type_name("TRACE");
    // The outputs are declared one by one instead of through AddCurveOutputOptions, whose
    // positional argument takes several memo lines where this verb takes one formula. --scale and
    // --mono are not offered, so their fields keep their defaults.
    command->add_option("--csv", options->output.csv, "Ecrit les courbes dans ce fichier")
        ->type_name("FICHIER");
    command
        ->add_option("--png", options->output.png, "Ecrit dans ce fichier l'image PNG de la fenetre de trace")
        ->type_name("FICHIER");
    command->add_option("--svg", options->output.svg, "Ecrit la meme image en SVG (figure vectorielle)")
        ->type_name("FICHIER");
    command->add_option("--pdf", options->output.pdf, "Ecrit la meme image en PDF (une page)")
        ->type_name("FICHIER");
    // No validator is attached to --size or --zoom here; a malformed text is found by
    // ReadPictureTexts when the command runs.
    command->add_option("--size", options->output.size, "Taille de l'image en pixels (525x310)")
        ->type_name("LxH");
    command
        ->add_option(
            "--zoom", options->output.zoom,
            "Vue zoomee sur X0..X1 et Y0..Y1 (Bode : X en ln de la pulsation, SOUSGRAPHE 1 le module, "
            "2 l'argument)")
        ->type_name("X0,X1,Y0,Y1[,SOUSGRAPHE]");
    command->add_option("formule", options->formula, "La formule continue (apres --, si elle commence par -)")
        ->required()
        ->type_name("FORMULE");
    verbs.push_back(Verb{command, [command, session, options](CliIo& io) {
                             return RunCompare(*command, *session, *options, io);
                         }});
}

}  // namespace qor
