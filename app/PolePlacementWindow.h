// app/PolePlacementWindow.h — the pole placement window's scripts and its one command.
#pragma once

#include <string>
#include <vector>

#include "algebra/Polynomial.h"

namespace qor {

// Texts of the window.
inline constexpr const char* PlacementCaption = "Placement de poles";
inline constexpr const char* PlacementDesignLabel = "Instructions de definition des polynomes A,B,Rf,Sf,DBf";
inline constexpr const char* PlacementResultLabel =
    "Instructions de Rangement des Resultats du placement de poles";
inline constexpr const char* PlacementMenuCaption =
    "Placement de Poles: calcule R et S, puis range les resultats";

// The twelve lines the design editor starts with: plant 18/(p(p+2)), an integrator SF = p,
// RF = 1, and DBF with the roots of p² + 5.6p + 16, p² + 14.4p + 81 and p + 10.
[[nodiscard]] std::vector<std::string> InitialDesignScript();
// "G=B/A", "C=R*Rf/(S*Sf)".
[[nodiscard]] std::vector<std::string> InitialResultScript();

// The window's two editors. The window is created once, so their texts last from one showing
// to the next.
struct PlacementScripts {
    std::vector<std::string> MemoPlacementDePoles = InitialDesignScript();
    std::vector<std::string> MemoResultats = InitialResultScript();
};

struct PlacementOutcome {
    // The error that ended the command ("Erreur Ligne n\xA6" + line for a script line), empty
    // on success. Every error is shown through ShowError, the success message through ShowInfo.
    std::string message;
    // Shown under `message`, in the same box, when a failing script line had one (degree beyond
    // 50, floating-point fault); see ScriptOutcome.
    std::string diagnostic;
    // Why a failing script line was refused (see LineOutcome), shown under `message` in the
    // same box when there is no diagnostic; empty otherwise.
    std::string reason;
    // R and S as stored in the table; set once the command got as far as storing them, which
    // a failure of the result script does not undo.
    bool stored = false;
    Polynomial r;
    Polynomial s;
};

// "Placement de Poles: calcule R et S, puis range les resultats". Each step ends the command
// with its message when it fails, leaving in the table what the steps before it stored:
//  1. runs MemoPlacementDePoles: "Erreur Ligne n\xA6" + the failing 1-based line;
//  2. "Placement de poles impossible : " + name + " NON DEFINI" for the first of A, B, RF, SF,
//     DBF that is not in the table;
//  3. for the first of them that is a closed loop or not a polynomial, the same prefix + name +
//     " est une boucle ferm\xE9" "e avec retard (BF), sans forme rationnelle", or + name + " NON
//     POLYNOMIAL";
//  4. one kind c for the five (an unknown kind -1 and a constant take c in the table), else
//     "Melange Transfert Continus et Discrets";
//  5. "Le degre de B doit etre <= au degre de A";
//  6. "il faut:[degre de DBF] = [2.Degre(A)+degre(Rf)+degre(Sf)]";
//     then, A and SF both constants, "Placement de poles impossible : degre de R negatif";
//  7. PlacePoles on the numerators: a floating-point fault shows its message, another refusal
//     "Pb De calcul dans le placement de poles"; R and S that do not solve the equation
//     (BezoutResidual above BezoutTolerance) the prefix + "A.Sf et B.Rf ont un facteur commun";
//  8. runs "R=1", "S=1" (creating R and S as unit transfers): "Erreur Ligne n\xA6" + line;
//  9. stores the numerators of R and S, both of kind c;
// 10. runs MemoResultats: "Erreur Ligne n\xA6" + line;
// 11. shows "Placement de poles effectue, Fermer La fiche pour Retour A QOR".
PlacementOutcome DeterminerCRRfSSfparplacementdepoles1Click(const PlacementScripts& scripts);

}  // namespace qor
