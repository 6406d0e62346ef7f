// app/PolePlacementWindow.cpp — the pole placement window's command.
#include "app/PolePlacementWindow.h"

#include <array>

#include "algebra/PolePlacement.h"
#include "core/FloatFault.h"
#include "core/Messages.h"
#include "core/Text.h"
#include "formula/Script.h"
#include "formula/TransferTable.h"

namespace qor {
namespace {

constexpr std::array<const char*, 5> DesignNames = {"A", "B", "RF", "SF", "DBF"};
constexpr const char* Impossible = "Placement de poles impossible : ";

// Shows the message and makes it the outcome's.
PlacementOutcome& Refuse(PlacementOutcome& outcome, std::string message) {
    ShowError(message);
    outcome.message = std::move(message);
    return outcome;
}

// Runs a script; on a failing line shows one box: this window's line message with the line's
// diagnostic, or else its reason, under it. True when every line succeeded.
bool RunScript(const std::vector<std::string>& lines, PlacementOutcome& outcome) {
    ScriptOutcome result = ExecuteScript(lines);
    if (result.failedLine == 0) return true;
    outcome.diagnostic = std::move(result.diagnostic);
    outcome.reason = std::move(result.reason);
    outcome.message = "Erreur Ligne n\xA6" + FormatInt(result.failedLine);
    ShowError(
        FailedLineText(outcome.message, outcome.diagnostic.empty() ? outcome.reason : outcome.diagnostic));
    return false;
}

}  // namespace

std::vector<std::string> InitialDesignScript() {
    return {"A=p*(p+2)",
            "B=18",
            "SF=p",
            "RF=1",
            "z1=0.7",
            "wn1=2",
            "z2=0.8",
            "wn2=3",
            "pn1=(p/wn1)",
            "pn2=(p/wn2)",
            "DBF=(pn1*pn1+2*z1*pn1*wn1+wn1*wn1)",
            "DBF=DBF*(pn2*pn2+2*z2*pn2*wn2+wn2*wn2)*(p+10)"};
}

std::vector<std::string> InitialResultScript() {
    return {"G=B/A", "C=R*Rf/(S*Sf)"};
}

PlacementOutcome DeterminerCRRfSSfparplacementdepoles1Click(const PlacementScripts& scripts) {
    PlacementOutcome outcome;
    if (!RunScript(scripts.MemoPlacementDePoles, outcome)) return outcome;

    // Slots of A, B, RF, SF and DBF, in that order.
    std::array<int, 5> slot{};
    for (std::size_t i = 0; i < DesignNames.size(); ++i) {
        slot[i] = FindTransfer(DesignNames[i]);
        if (slot[i] == 0) {
            return Refuse(outcome, std::string(Impossible) + DesignNames[i] + " NON DEFINI");
        }
    }
    for (std::size_t i = 0; i < DesignNames.size(); ++i) {
        if (gTable.Kinds[slot[i]].closedLoop) {
            return Refuse(outcome, std::string(Impossible) + DesignNames[i] +
                                       " est une boucle ferm\xE9"
                                       "e avec retard (BF), sans forme rationnelle");
        }
        if (!IsPolynomial(gTable.Transfers[slot[i]])) {
            return Refuse(outcome, std::string(Impossible) + DesignNames[i] + " NON POLYNOMIAL");
        }
    }

    // The design's kind: that of the first transfer, in the order A, B, RF, SF, DBF, which is
    // neither of unknown kind nor a constant; when there is none, the first known kind.
    // Scripts store a bare number as continuous, so a constant says nothing about the design:
    // like an unknown kind it takes the design's kind in the table and never causes the mixing
    // message.
    const auto isConstant = [&](std::size_t i) {
        const Transfer& t = gTable.Transfers[slot[i]];
        return t.numerator.degree == 0 && t.denominator.degree == 0;
    };
    std::int32_t kind = UnknownKind;
    for (std::size_t i = 0; i < DesignNames.size() && kind == UnknownKind; ++i) {
        if (!isConstant(i)) kind = gTable.Kinds[slot[i]].kind;
    }
    for (std::size_t i = 0; i < DesignNames.size() && kind == UnknownKind; ++i) {
        kind = gTable.Kinds[slot[i]].kind;
    }
    for (std::size_t i = 0; i < DesignNames.size(); ++i) {
        std::int32_t& own = gTable.Kinds[slot[i]].kind;
        if (own == UnknownKind || isConstant(i)) own = kind;
        if (own != kind) return Refuse(outcome, "Melange Transfert Continus et Discrets");
    }

    const Polynomial& a = gTable.Transfers[slot[0]].numerator;
    const Polynomial& b = gTable.Transfers[slot[1]].numerator;
    const Polynomial& rf = gTable.Transfers[slot[2]].numerator;
    const Polynomial& sf = gTable.Transfers[slot[3]].numerator;
    const Polynomial& dbf = gTable.Transfers[slot[4]].numerator;
    if (b.degree > a.degree) return Refuse(outcome, "Le degre de B doit etre <= au degre de A");
    if (2 * a.degree + rf.degree + sf.degree != dbf.degree) {
        return Refuse(outcome, "il faut:[degre de DBF] = [2.Degre(A)+degre(Rf)+degre(Sf)]");
    }
    // R would have deg A + deg SF - 1 = -1: no coefficient to store.
    if (a.degree == 0 && sf.degree == 0) {
        return Refuse(outcome, std::string(Impossible) + "degre de R negatif");
    }

    ClearFloatFaults();
    Polynomial r, s;
    const bool placed = PlacePoles(r, s, a, b, rf, sf, dbf);
    if (std::string fault = FloatFaultMessage(); !fault.empty()) return Refuse(outcome, fault);
    if (!placed) return Refuse(outcome, "Pb De calcul dans le placement de poles");
    // When A·SF and B·RF share a root that DBF lacks, the system is singular and has no
    // solution: the least-squares answer PlacePoles still returns must not be stored.
    if (!(BezoutResidual(a, b, rf, sf, dbf, r, s) <= BezoutTolerance)) {
        return Refuse(outcome, std::string(Impossible) + "A.Sf et B.Rf ont un facteur commun");
    }

    if (!RunScript({"R=1", "S=1"}, outcome)) return outcome;
    const int slotR = FindTransfer("R");
    const int slotS = FindTransfer("S");
    if (slotR == 0 || slotS == 0) FatalError("Erreur Grave dans le placement de poles, R ou S absent");
    gTable.Transfers[slotR].numerator = r;
    gTable.Transfers[slotS].numerator = s;
    gTable.Kinds[slotR].kind = kind;
    gTable.Kinds[slotS].kind = kind;
    outcome.stored = true;
    outcome.r = r;
    outcome.s = s;

    if (!RunScript(scripts.MemoResultats, outcome)) return outcome;
    ShowInfo("Placement de poles effectue, Fermer La fiche pour Retour A QOR");
    return outcome;
}

}  // namespace qor
