// cli/LocusVerb.cpp — `qor-cli locus`: the root locus of one formula, its figures in French or
// as one JSON object, and its picture as a PNG file.
#include <memory>
#include <optional>
#include <ostream>

#include "cli/CurveOutput.h"
#include "cli/Session.h"
#include "core/Text.h"
#include "formula/RootLocusCommand.h"
#include "responses/LocusPlot.h"
#include "app/PlotPicture.h"

namespace qor {
namespace {

struct LocusOptions {
    std::string formula;  // UTF-8
    bool negative = false;
    std::string gain;  // UTF-8, empty when not given
    std::string png;
    std::string size;
};

std::string GainMessage(std::string_view text) {
    return "Gain incorrect \"" + CutText(text) + "\" : attendu un nombre (par exemple 4.06)";
}

CLI::Validator GainCheck() {
    return CLI::Validator(
        [](std::string& text) {
            double value = 0.0;
            const std::string cp = Utf8ToCp1252(text);
            return ReadReal(cp, value) ? std::string() : Cp1252ToUtf8(GainMessage(cp));
        },
        "");
}

CLI::Validator SizeCheck() {
    return CLI::Validator(
        [](std::string& text) {
            int width = 0;
            int height = 0;
            return Cp1252ToUtf8(ReadPictureSize(Utf8ToCp1252(text), width, height));
        },
        "");
}

std::string Pair(Root z) {
    return "[" + JsonReal(z.real()) + ", " + JsonReal(z.imag()) + "]";
}

std::string OptionalReal(const std::optional<double>& x) {
    return x ? JsonReal(*x) : "null";
}

template <class Item, class Write>
std::string List(const std::vector<Item>& items, Write write) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i > 0 ? ", " : "") + write(items[i]);
    return out + "]";
}

// Each root repeated by its multiplicity; `figure` says what to write of it.
template <class Group, class Figure>
std::string EachRoot(const std::vector<Group>& groups, Figure figure) {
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

void WriteJson(const RootLocusFigures& f, const std::optional<LocusGainFigures>& at, std::ostream& out) {
    const auto value = [](const auto& g) { return Pair(g.value); };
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
    if (at) {
        const StepFigures& s = at->step;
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
    out << "}\n";
}

int RunLocus(const CLI::App& command, Session& session, const LocusOptions& options, CliIo& io) {
    if (options.png.empty() && !options.size.empty()) {
        io.err << "Erreur d'utilisation : --size ne sert qu'avec --png\n";
        return ExitUsage;
    }
    int width = DefaultLocusWidth;
    int height = DefaultLocusHeight;
    if (!options.size.empty()) (void)ReadPictureSize(Utf8ToCp1252(options.size), width, height);
    std::optional<double> gain;
    if (!options.gain.empty()) {
        double k = 0.0;
        (void)ReadReal(Utf8ToCp1252(options.gain), k);  // checked while the line was parsed
        gain = k;
    }
    // --json is the locus here, not the table; --show still lists the table.
    Session finish = session;
    finish.json = false;
    if (const int status = RunLeadingOptions(command, session, io); status != ExitOk) {
        return FinishSession(finish, io, status);
    }
    const LocusOutcome outcome = RootLocus(Utf8ToCp1252(options.formula),
                                           options.negative ? LocusSign::Negative : LocusSign::Positive);
    if (!outcome.message.empty()) return FinishSession(finish, io, ExitRefused);  // the message is on err
    std::optional<LocusGainFigures> at;
    if (gain) at = LocusAtGain(outcome.figures, *gain);
    if (session.json) {
        WriteJson(outcome.figures, at, io.out);
    } else {
        for (const std::string& line : outcome.lines) io.out << Cp1252ToUtf8(line) << '\n';
        if (at) {
            for (const std::string& line : LocusGainReport(outcome.figures, *at)) {
                io.out << Cp1252ToUtf8(line) << '\n';
            }
        }
    }
    if (!options.png.empty()) {
        LocusPictureOptions picture;
        if (at) {
            picture.markedGain = at->gain;
            for (const AnalysedRoot& r : at->poles) picture.marked.push_back(r.value);
        }
        const std::string message = ExportLocusPicture(outcome.figures, picture, width, height, options.png);
        if (!message.empty()) {
            io.err << WriteFailureLine(options.png, message) << '\n';
            return FinishSession(finish, io, ExitRefused);
        }
    }
    return FinishSession(finish, io, ExitOk);
}

}  // namespace

void AddLocusVerb(CLI::App& app, std::vector<Verb>& verbs) {
    auto session = std::make_shared<Session>();
    auto options = std::make_shared<LocusOptions>();
    CLI::App* command = app.add_subcommand(
        "locus",
        "Lieu des racines d'une formule prise comme boucle ouverte L : poles et zeros, asymptotes, points "
        "de separation, croisements de la limite de stabilite avec leur gain, angles de depart et "
        "d'arrivee, branches");
    AddSessionOptions(*command, *session);
    command->get_option("--json")->description(
        "Ecrit les figures du lieu en JSON (au lieu de la table des transferts)");
    command->add_flag("--negative", options->negative, "Lieu pour K < 0 (au lieu de K > 0)");
    command
        ->add_option("--gain", options->gain,
                     "Donne aussi, pour ce gain K, les poles de la boucle fermee K.L/(1+K.L) avec leur "
                     "amortissement et leur pulsation propre, et sa reponse indicielle")
        ->check(GainCheck())
        ->type_name("K");
    command
        ->add_option("--png", options->png,
                     "Ecrit dans ce fichier l'image PNG du lieu (les poles du gain de --gain y sont marques)")
        ->type_name("FICHIER");
    command
        ->add_option("--size", options->size,
                     "Taille de l'image en pixels, de 5 a 4096 par cote ; par defaut 525x310")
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
