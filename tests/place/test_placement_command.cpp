// The pole placement window's command, step by step, with its messages.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "core/Text.h"
#include "app/PolePlacementWindow.h"
#include "formula/Script.h"
#include "formula/TransferTable.h"
#include "tests/support/TestSupport.h"

namespace qor {
namespace {

using test::Cp;

class PlacementCommandTest : public test::QorTest {
protected:
    // Its tests compile formulas, which leaves the kind and period of the last one.
    void TearDown() override {
        ResetCompilationState();
        test::QorTest::TearDown();
    }
};

const std::string Success = "Placement de poles effectue, Fermer La fiche pour Retour A QOR";

// One line of the initial design replaced, or removed when `line` is null; 0-based index.
struct Edit {
    std::size_t index;
    const char* line;
};

// The initial scripts with the edits applied in order.
PlacementScripts DesignWith(std::initializer_list<Edit> edits) {
    PlacementScripts scripts;
    auto& memo = scripts.MemoPlacementDePoles;
    for (const Edit& e : edits) {
        if (e.line == nullptr) {
            memo.erase(memo.begin() + static_cast<std::ptrdiff_t>(e.index));
        } else {
            memo.at(e.index) = e.line;
        }
    }
    return scripts;
}

const Polynomial& Numerator(const char* name) {
    const int k = FindTransfer(name);
    EXPECT_GT(k, 0) << name;
    return gTable.Transfers[k > 0 ? k : 1].numerator;
}

void ExpectCoefficients(const Polynomial& p, const std::vector<double>& expected, double relTol) {
    ASSERT_EQ(p.degree, static_cast<int>(expected.size()) - 1);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(p.coeff[i], expected[i], relTol * std::fabs(expected[i])) << "coefficient " << i;
    }
}

TEST_F(PlacementCommandTest, InitialScriptsSucceed) {
    const PlacementOutcome outcome = DeterminerCRRfSSfparplacementdepoles1Click(PlacementScripts{});
    EXPECT_EQ(outcome.message, "");
    EXPECT_TRUE(sink.errors.empty());
    EXPECT_EQ(sink.infos, std::vector<std::string>{Success});
    ASSERT_TRUE(outcome.stored);

    ExpectCoefficients(Numerator("R"), {720, 452, 100.95111111111111}, 1e-12);
    ExpectCoefficients(Numerator("S"), {321.64, 28, 1}, 1e-12);
    for (const char* name : {"R", "S"}) {
        const int k = FindTransfer(name);
        EXPECT_EQ(gTable.Kinds[k].kind, ContinuousKind);
        EXPECT_EQ(gTable.Transfers[k].denominator.degree, 0);
        EXPECT_EQ(gTable.Transfers[k].denominator.coeff[0], 1.0);
        EXPECT_EQ(gTable.Transfers[k].delay, 0.0);
    }
    ExpectCoefficients(outcome.r, {720, 452, 100.95111111111111}, 1e-12);
    ExpectCoefficients(outcome.s, {321.64, 28, 1}, 1e-12);

    // G = 18/(p² + 2p); C = R·RF/(S·SF) = R/(p³ + 28p² + 321.64p).
    const Transfer& g = gTable.Transfers[FindTransfer("G")];
    ExpectCoefficients(g.numerator, {18}, 0);
    ExpectCoefficients(g.denominator, {0, 2, 1}, 0);
    const Transfer& c = gTable.Transfers[FindTransfer("C")];
    ExpectCoefficients(c.numerator, {720, 452, 100.95111111111111}, 1e-12);
    ExpectCoefficients(c.denominator, {0, 321.64, 28, 1}, 1e-12);
}

TEST_F(PlacementCommandTest, DesignRefusalsBeforeAnythingIsStored) {
    struct Case {
        std::initializer_list<Edit> edits;
        const char* message;
    };
    const Case cases[] = {
        {{{3, "RF=1/(p+1)"}}, "Placement de poles impossible : RF NON POLYNOMIAL"},
        {{{2, "SF=1/p"}}, "Placement de poles impossible : SF NON POLYNOMIAL"},
        {{{3, "RF=1/(p+1)"}, {2, "SF=1/p"}}, "Placement de poles impossible : RF NON POLYNOMIAL"},
        {{{1, "B=18*p*p*p"}}, "Le degre de B doit etre <= au degre de A"},
        {{{11, "DBF=DBF*(pn2*pn2+2*z2*pn2*wn2+wn2*wn2)"}},
         "il faut:[degre de DBF] = [2.Degre(A)+degre(Rf)+degre(Sf)]"},
        {{{0, "A=1-0.5/Z"}}, "Melange Transfert Continus et Discrets"},
        {{{3, nullptr}}, "Placement de poles impossible : RF NON DEFINI"},
        {{{11, nullptr}, {10, nullptr}, {0, nullptr}}, "Placement de poles impossible : A NON DEFINI"},
        {{{11, nullptr}, {10, nullptr}}, "Placement de poles impossible : DBF NON DEFINI"},
        // A and SF constants with the degrees agreeing: R would have no coefficient.
        {{{0, "A=5"}, {2, "SF=2"}, {11, "DBF=3"}}, "Placement de poles impossible : degre de R negatif"},
        {{{0, "A=5"}, {2, "SF=2"}, {3, "RF=p+1"}, {11, "DBF=p+3"}},
         "Placement de poles impossible : degre de R negatif"},
        // 0·p² + p + 1 keeps degree 2 with a zero leading coefficient.
        {{{0, "A=0*p*p+p+1"}}, "Pb De calcul dans le placement de poles"},
        // A and B share the root -1, which DBF lacks: the equation has no solution.
        {{{0, "A=(p+1)*(p+2)"}, {1, "B=p+1"}, {2, "SF=1"}, {11, "DBF=(p+3)*(p+4)*(p+5)*(p+6)"}},
         "Placement de poles impossible : A.Sf et B.Rf ont un facteur commun"},
        // A·SF and B·RF share the root -3 brought by SF and RF.
        {{{0, "A=p+2"}, {1, "B=1"}, {2, "SF=p+3"}, {3, "RF=p+3"}, {11, "DBF=(p+1)*(p+1)*(p+1)*(p+1)"}},
         "Placement de poles impossible : A.Sf et B.Rf ont un facteur commun"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        InitTransferTable();
        sink.errors.clear();
        const PlacementOutcome outcome = DeterminerCRRfSSfparplacementdepoles1Click(DesignWith(c.edits));
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(sink.errors, std::vector<std::string>{c.message});
        EXPECT_TRUE(sink.infos.empty());
        EXPECT_FALSE(outcome.stored);
        EXPECT_EQ(FindTransfer("R"), 0);
        EXPECT_EQ(FindTransfer("S"), 0);
        EXPECT_EQ(FindTransfer("G"), 0);
    }
}

TEST_F(PlacementCommandTest, FailingDesignLineStopsThere) {
    PlacementScripts scripts;
    scripts.MemoPlacementDePoles.insert(scripts.MemoPlacementDePoles.begin() + 2, "3X=1");
    const PlacementOutcome outcome = DeterminerCRRfSSfparplacementdepoles1Click(scripts);
    EXPECT_EQ(outcome.message, Cp("Erreur Ligne n¦3"));
    EXPECT_EQ(outcome.message,
              "Erreur Ligne n\xA6"
              "3");
    EXPECT_EQ(outcome.reason, "Destination incorrecte : 3X");
    EXPECT_EQ(sink.errors, std::vector<std::string>{outcome.message + "\nDestination incorrecte : 3X"});
    EXPECT_EQ(gTable.Count, 2);  // A and B
    EXPECT_EQ(FindTransfer("A"), 1);
    EXPECT_EQ(FindTransfer("B"), 2);
}

// A line beyond degree 50 has a diagnostic: it is the reason under the line's number, in one
// box, as the entry panel shows it.
TEST_F(PlacementCommandTest, LineDiagnosticIsTheReasonInTheSameBox) {
    PlacementScripts scripts;
    scripts.MemoPlacementDePoles = {"X=p*p*p*p*p", "Y=X*X*X*X*X", "A=Y*Y*p"};
    const PlacementOutcome outcome = DeterminerCRRfSSfparplacementdepoles1Click(scripts);
    EXPECT_EQ(outcome.message, Cp("Erreur Ligne n¦3"));
    EXPECT_FALSE(outcome.diagnostic.empty());
    EXPECT_EQ(sink.errors, (std::vector<std::string>{outcome.message + "\n" + outcome.diagnostic}));
}

TEST_F(PlacementCommandTest, FullTableStopsAtTheUnitScript) {
    for (int k = 1; gTable.Count < MaxTransfers - 11; ++k) {
        ASSERT_EQ(ExecuteScript({"T" + FormatInt(k) + "=1"}).failedLine, 0);
    }
    // The design adds its eleven names and fills the table.
    const PlacementOutcome outcome = DeterminerCRRfSSfparplacementdepoles1Click(PlacementScripts{});
    ASSERT_EQ(gTable.Count, MaxTransfers);
    EXPECT_EQ(outcome.message, Cp("Erreur Ligne n¦1"));
    EXPECT_EQ(sink.errors,
              std::vector<std::string>{outcome.message + "\nTable des transferts pleine (50 noms)"});
    EXPECT_FALSE(outcome.stored);
    EXPECT_EQ(FindTransfer("R"), 0);
    EXPECT_EQ(FindTransfer("S"), 0);
}

TEST_F(PlacementCommandTest, ResultScriptFailureKeepsRAndS) {
    PlacementScripts scripts;
    scripts.MemoResultats = {"G=B/A", "C=R*Rf/(S*Sf", "H=1"};
    const PlacementOutcome outcome = DeterminerCRRfSSfparplacementdepoles1Click(scripts);
    EXPECT_EQ(outcome.message, Cp("Erreur Ligne n¦2"));
    EXPECT_EQ(sink.errors, std::vector<std::string>{outcome.message + "\nMauvais Parenthesage"});
    EXPECT_TRUE(sink.infos.empty());
    EXPECT_TRUE(outcome.stored);
    ExpectCoefficients(Numerator("S"), {321.64, 28, 1}, 1e-12);
    EXPECT_GT(FindTransfer("G"), 0);
    EXPECT_EQ(FindTransfer("H"), 0);
}

// Designs with a solution: R and S are stored with the design's kind, and the closed loop
// A·SF·S + B·RF·R is (lead A · lead SF / lead DBF)·DBF. A constant, which scripts store as
// continuous, takes the design's kind. In z^-1, RF = Z/Z is the discrete 1 and SF = 1 - z^-1
// the discrete integrator.
TEST_F(PlacementCommandTest, DesignsPlaceTheirPoles) {
    struct Case {
        const char* what;
        std::vector<std::string> design;
        std::int32_t kind;
    };
    const Case cases[] = {
        {"discrete, RF = Z/Z",
         {"A=(1-0.5/Z)*(1-0.9/Z)", "B=0.2/Z", "RF=Z/Z", "SF=1-1/Z",
          "DBF=(1-0.3/Z)*(1-0.3/Z)*(1-0.2/Z)*(1-0.1/Z)*(1-0.4/Z)"},
         DiscreteKind},
        {"discrete, RF = 1",
         {"A=1-1.5/Z+0.7/Z/Z", "B=0.5/Z+0.25/Z/Z", "RF=1", "SF=1-1/Z",
          "DBF=(1-0.5/Z)*(1-0.5/Z)*(1-0.4/Z)*(1-0.3/Z)*(1-0.2/Z)"},
         DiscreteKind},
        {"discrete, constant B and RF",
         {"A=1-0.5/Z", "B=18", "RF=1", "SF=1-1/Z", "DBF=(1-0.2/Z)*(1-0.2/Z)*(1-0.2/Z)"},
         DiscreteKind},
        {"continuous, RF = Z/Z",
         {"A=p*(p+2)", "B=18", "RF=Z/Z", "SF=p", "DBF=(p+1)*(p+2)*(p+3)*(p+4)*(p+5)"},
         ContinuousKind},
        // A and B share the root -1, and so does DBF.
        {"common root in DBF",
         {"A=(p+1)*(p+2)", "B=p+1", "RF=1", "SF=1", "DBF=(p+1)*(p+4)*(p+5)*(p+6)"},
         ContinuousKind},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InitTransferTable();
        sink.infos.clear();
        PlacementScripts scripts;
        scripts.MemoPlacementDePoles = c.design;
        const PlacementOutcome outcome = DeterminerCRRfSSfparplacementdepoles1Click(scripts);
        ASSERT_EQ(outcome.message, "");
        EXPECT_EQ(sink.infos, std::vector<std::string>{Success});
        for (const char* name : {"A", "B", "RF", "SF", "DBF", "R", "S"}) {
            EXPECT_EQ(gTable.Kinds[FindTransfer(name)].kind, c.kind) << name;
        }

        Polynomial loop, term;
        const Polynomial& a = Numerator("A");
        const Polynomial& sf = Numerator("SF");
        ASSERT_EQ(PolyMul(a, sf, loop), "");
        ASSERT_EQ(PolyMul(loop, Numerator("S"), loop), "");
        ASSERT_EQ(PolyMul(Numerator("B"), Numerator("RF"), term), "");
        ASSERT_EQ(PolyMul(term, Numerator("R"), term), "");
        ASSERT_EQ(PolyAdd(loop, term, loop), "");
        const Polynomial& dbf = Numerator("DBF");
        const double factor = a.coeff[a.degree] * sf.coeff[sf.degree] / dbf.coeff[dbf.degree];
        double largest = 0.0;
        for (int i = 0; i <= dbf.degree; ++i) largest = std::max(largest, std::fabs(factor * dbf.coeff[i]));
        ASSERT_EQ(loop.degree, dbf.degree);
        for (int i = 0; i <= dbf.degree; ++i) {
            EXPECT_NEAR(loop.coeff[i], factor * dbf.coeff[i], 1e-12 * largest) << "power " << i;
        }
    }
}

// The degree-50 workload, stored beforehand; an empty design script leaves it as it is.
TEST_F(PlacementCommandTest, DegreeFiftyDesignThroughTheTable) {
    std::ifstream file("bench/data/place50.txt");
    ASSERT_TRUE(file.good());
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream words(line);
        std::string name, word;
        if (!(words >> name)) continue;
        ASSERT_EQ(ExecuteScript({name + "=1"}).failedLine, 0);
        Polynomial& p = gTable.Transfers[FindTransfer(name)].numerator;
        int i = 0;
        while (words >> word) ASSERT_TRUE(ReadReal(word, p.coeff[i++]));
        p.degree = static_cast<std::int16_t>(i - 1);
    }
    PlacementScripts scripts;
    scripts.MemoPlacementDePoles = {""};
    const PlacementOutcome outcome = DeterminerCRRfSSfparplacementdepoles1Click(scripts);
    EXPECT_EQ(outcome.message, "");
    EXPECT_EQ(sink.infos, std::vector<std::string>{Success});
    EXPECT_EQ(Numerator("S").degree, 25);
    EXPECT_EQ(Numerator("R").degree, 24);
    EXPECT_EQ(gTable.Transfers[FindTransfer("C")].denominator.degree, 25);
}

// A NaN stored by other means (no script line yields one) is refused before the decomposition.
TEST_F(PlacementCommandTest, StoredNanIsRefused) {
    ASSERT_EQ(ExecuteScript(InitialDesignScript()).failedLine, 0);
    gTable.Transfers[FindTransfer("A")].numerator.coeff[1] = std::numeric_limits<double>::quiet_NaN();
    PlacementScripts scripts;
    scripts.MemoPlacementDePoles = {};
    const PlacementOutcome outcome = DeterminerCRRfSSfparplacementdepoles1Click(scripts);
    EXPECT_EQ(outcome.message, "Pb De calcul dans le placement de poles");
    EXPECT_EQ(FindTransfer("R"), 0);
}

// Repeated singular values (B·RF = 1 makes most of the system an identity) used to leave the
// decomposition's exact convergence test stuck half an ulp away, ending the program with
// "no convergence in  SVD". The design must now simply succeed.
TEST_F(PlacementCommandTest, SvdStallOnRepeatedSingularValues) {
    PlacementScripts scripts;
    scripts.MemoPlacementDePoles = {"A=p+0.1", "B=2", "RF=1", "SF=p*p-0.5*p+1.3",
                                    "DBF=(p+1)*(p+1)*(p+1)*(p+1)"};
    PlacementOutcome outcome;
    ASSERT_NO_THROW(outcome = DeterminerCRRfSSfparplacementdepoles1Click(scripts));
    EXPECT_EQ(outcome.message, "");
}

// A transfer of unknown kind takes the kind of the design.
TEST_F(PlacementCommandTest, UnknownKindTakesTheDesignKind) {
    ASSERT_EQ(ExecuteScript({"B=18"}).failedLine, 0);
    gTable.Kinds[1].kind = UnknownKind;
    const PlacementOutcome outcome = DeterminerCRRfSSfparplacementdepoles1Click(DesignWith({{1, nullptr}}));
    EXPECT_EQ(outcome.message, "");
    EXPECT_EQ(gTable.Kinds[1].kind, ContinuousKind);
}

// Faults raised while solving show their message and store nothing for R and S.
TEST_F(PlacementCommandTest, FloatFaultsStoreNothing) {
    struct Case {
        std::initializer_list<Edit> edits;
        const char* message;  // UTF-8
    };
    const Case cases[] = {
        // lead SF · lead A = 1e600
        {{{0, "A=1E300*p*(p+2)"}, {2, "SF=1E300*p"}}, "Dépassement de capacité en virgule flottante"},
        // lead RF · lead B underflows to 0
        {{{1, "B=1E-200"}, {3, "RF=1E-200"}}, "Division par zéro en virgule flottante"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        InitTransferTable();
        sink.errors.clear();
        const PlacementOutcome outcome = DeterminerCRRfSSfparplacementdepoles1Click(DesignWith(c.edits));
        EXPECT_EQ(outcome.message, Cp(c.message));
        EXPECT_EQ(sink.errors, std::vector<std::string>{Cp(c.message)});
        EXPECT_FALSE(outcome.stored);
        EXPECT_EQ(FindTransfer("R"), 0);
        EXPECT_EQ(FindTransfer("S"), 0);
    }
}

// Extreme coefficients end in a message or a success, never in FatalError: the outcome is
// checked to be one of the command's own messages.
TEST_F(PlacementCommandTest, ExtremeCoefficientsNeverEndTheProgram) {
    const std::vector<std::vector<std::string>> designs = {
        {"A=1E-300*p*p+p+1", "B=1", "RF=1", "SF=p", "DBF=(p+1)*(p+1)*(p+1)*(p+1)*(p+1)"},
        {"A=1E-300*p*p+1E300*p+1", "B=1", "RF=1", "SF=p", "DBF=(p+1)*(p+1)*(p+1)*(p+1)*(p+1)"},
        {"A=p*p+1E300*p+1E300", "B=1E300*p+1", "RF=1", "SF=p", "DBF=p*p*p*p*p+1E-300"},
        {"A=1E-308*p*p+1E308", "B=1E308", "RF=1E-308", "SF=1E-308*p+1E308", "DBF=p*p*p*p*p+1"},
        {"A=p*p", "B=0", "RF=0", "SF=p", "DBF=p*p*p*p*p+1"},
        {"A=p*p", "B=1E-320", "RF=1", "SF=p", "DBF=p*p*p*p*p+1"},
        {"A=p*p+p", "B=p+1", "RF=1", "SF=1", "DBF=0*p*p*p*p+1"},
        {"A=1E200*p*p+1", "B=1E-200*p+1", "RF=1E200*p+1", "SF=1E-200*p+1", "DBF=1E200*p*p*p*p*p*p+1E-200"},
    };
    // A failing result line ("Erreur Ligne n¦" + line) is known too.
    const std::vector<std::string> known = {
        "",
        "Pb De calcul dans le placement de poles",
        "Placement de poles impossible : A.Sf et B.Rf ont un facteur commun",
        Cp("Dépassement de capacité en virgule flottante"),
        Cp("Division par zéro en virgule flottante"),
        Cp("Opération en virgule flottante invalide")};
    for (const auto& design : designs) {
        SCOPED_TRACE(design[0] + " " + design[1] + " " + design[2] + " " + design[3] + " " + design[4]);
        InitTransferTable();
        PlacementScripts scripts;
        scripts.MemoPlacementDePoles = design;
        PlacementOutcome outcome;
        ASSERT_NO_THROW(outcome = DeterminerCRRfSSfparplacementdepoles1Click(scripts));
        const bool lineError = outcome.message.rfind("Erreur Ligne n\xA6", 0) == 0;
        EXPECT_TRUE(lineError || std::find(known.begin(), known.end(), outcome.message) != known.end())
            << outcome.message;
        if (outcome.stored) {
            for (int i = 0; i <= outcome.r.degree; ++i) EXPECT_TRUE(std::isfinite(outcome.r.coeff[i]));
            for (int i = 0; i <= outcome.s.degree; ++i) EXPECT_TRUE(std::isfinite(outcome.s.coeff[i]));
        }
    }
}

}  // namespace
}  // namespace qor
