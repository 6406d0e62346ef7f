// cli/ConvertVerb.cpp — `qor-cli convert`: the conversion dialog applied to one stored transfer.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Session.h"
#include "core/Messages.h"
#include "core/Text.h"
#include "app/ConversionDialog.h"
#include "formula/TransferTable.h"

namespace qor {
namespace {

// The method names, in transformation-code order.
constexpr std::array<std::string_view, 8> MethodNames = {
    "bilinear", "tustin", "delta", "zoh", "backward-euler", "forward-euler", "prewarp", "matched"};

struct ConvertRequest {
    std::string name;
    std::string method;     // empty: the dialog's preselected choice
    std::string period;     // empty when not given: the period the dialog starts with
    std::string pulsation;  // --prewarp, the dialog's pulsation field
    CLI::Option* periodOption = nullptr;
};

// The table stores names upper-cased and without blanks; a name typed otherwise ("g") is looked
// up that way when it is not stored as typed.
std::string StoredName(const std::string& typed) {
    if (FindTransfer(typed) > 0) return typed;
    const std::string folded = UpperCaseText(RemoveChar(typed, ' '));
    return FindTransfer(folded) > 0 ? folded : typed;
}

// Opens the dialog on NAME, picks the choice and the period as a student would, and applies.
int RunConvert(const ConvertRequest& request) {
    ConversionDialog dialog;
    if (!OpenConversionDialog(StoredName(Utf8ToCp1252(request.name)), dialog).empty()) {
        return ExitRefused;
    }
    if (!ConversionFormShow(dialog).empty()) return ExitRefused;
    if (!request.method.empty()) {
        std::size_t code = 0;
        while (code < MethodNames.size() && MethodNames[code] != request.method) ++code;
        // A method with no choice for this kind (zoh of a discrete transfer) is a text that
        // matches no item.
        dialog.choiceText = code < dialog.choices.size() ? dialog.choices[code] : request.method;
    }
    if (request.periodOption->count() > 0) {
        dialog.periodText = Utf8ToCp1252(request.period);
        // The dialog brings a positive period back between 1E-9 and 1E9 s; a period of zero or
        // less given on the command line is a mistake, not something to bring back silently.
        double period = 0.0;
        if (ReadReal(dialog.periodText, period) && !(period > 0.0)) {
            ShowError("PERIODE D'ECHANTILLONNAGE INCORRECTE");
            return ExitRefused;
        }
    }
    dialog.pulsationText = Utf8ToCp1252(request.pulsation);
    return ButtAppliqueTransformClick(dialog).empty() ? ExitOk : ExitRefused;
}

}  // namespace

void AddConvertVerb(CLI::App& app, std::vector<Verb>& verbs) {
    auto session = std::make_shared<Session>();
    auto request = std::make_shared<ConvertRequest>();
    CLI::App* command = app.add_subcommand(
        "convert", "Convertit un transfert stocke entre continu et discret (boite de conversion)");
    command->add_option("NOM", request->name, "Nom du transfert a convertir")->required();
    command
        ->add_option("--method", request->method,
                     "Transformation : bilinear, tustin ou delta, et continu vers discret seulement "
                     "zoh, backward-euler, forward-euler, prewarp (Tustin predistordu) ou matched "
                     "(poles-zeros adaptes) ; par defaut celle du transfert")
        ->type_name("METHODE")
        ->transform(CLI::IsMember(std::vector<std::string>(MethodNames.begin(), MethodNames.end()),
                                  CLI::ignore_case));
    command
        ->add_option("--prewarp", request->pulsation,
                     "Pulsation en rad/s, 0 < W < PI/T : celle ou prewarp est exact, celle ou matched "
                     "accorde le gain d'un transfert a integrateur ; par defaut la plus petite "
                     "pulsation propre des poles (prewarp) et les asymptotes basse frequence (matched)")
        ->type_name("W");
    request->periodOption =
        command
            ->add_option("--period", request->period,
                         "Periode d'echantillonnage en secondes, positive, ramenee entre 1E-9 et 1E9 ; "
                         "par defaut celle du transfert")
            ->type_name("TEXTE");
    AddSessionOptions(*command, *session);
    verbs.push_back(Verb{command, [command, session, request](CliIo& io) {
                             int status = RunLeadingOptions(*command, *session, io);
                             if (status == ExitOk) status = RunConvert(*request);
                             return FinishSession(*session, io, status);
                         }});
}

}  // namespace qor
