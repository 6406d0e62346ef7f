// The parser: instruction lists written out as text, and every refusal with its message.
#include "core/Text.h"
#include "formula/Parser.h"
#include "tests/support/TestSupport.h"

namespace qor {
namespace {

// Checks the parser alone, without the transfer table: names come from a list the fixture owns,
// and no kind is worked out. Parse runs a formula through ParseFormula and turns the instruction
// list into text, using Operand for each side, or returns the refusal message instead. A test can
// thus compare either result with one string. Temporaries are written ?1, ?2 and so on, and a
// number may be assigned more than once, so the order of the instructions matters.
class ParserTest : public test::QorTest {
protected:
    void SetUp() override {
        test::QorTest::SetUp();
        // K1E is there to clash with the exponent notation, and BF is left out so that a test can
        // add it later.
        for (const char* name : {"A", "B", "C", "K1E", "P", "Z", "W", "PI"}) {
            ListAppend(names, std::string(name));
        }
    }
    void TearDown() override {
        ListFree(names);
        test::QorTest::TearDown();
    }

    std::string Operand(std::int32_t kind, std::int32_t index, double value) const {
        switch (kind) {
            case KindTemp: return "?" + FormatInt(index);
            case KindName: return ListNth(names, index)->payload;
            case KindNumber: return FormatRoundTrip(value);
            // An unexpected kind shows up in the compared text, so the case fails with a readable
            // difference.
            default: return "<kind " + FormatInt(kind) + ">";
        }
    }

    // "?1:=P+2;?2:=1/P;..." or the parser's message.
    std::string Parse(const std::string& formula) {
        InstructionList list;
        // 255 leaves room for the whole message; the cut itself has its own test.
        std::string message = ParseFormula(formula, names, list, 255);
        std::string text;
        if (message.empty()) {
            for (ListNode<Instruction>* n = ListFirst(list); n != nullptr; n = n->next) {
                const Instruction& ins = n->payload;
                // The parser leaves the result kind at 0.
                EXPECT_EQ(ins.resultKind, 0);
                if (!text.empty()) text += ';';
                text += "?" + FormatInt(ins.result) + ":=";
                const std::string a = Operand(ins.kind1, ins.index1, ins.value1);
                const std::string b = Operand(ins.kind2, ins.index2, ins.value2);
                // There is no default: an unknown opcode would leave a bare "?n:=", which matches
                // no expected text.
                switch (ins.opcode) {
                    case OpCopy: text += a; break;
                    case OpNeg: text += "-" + a; break;
                    case OpMul: text += a + "*" + b; break;
                    case OpDiv: text += a + "/" + b; break;
                    case OpAdd: text += a + "+" + b; break;
                    case OpSub: text += a + "-" + b; break;
                    case OpClosedLoop: text += "BF(" + a + ")"; break;
                }
            }
        }
        ListFree(list);
        return message.empty() ? text : message;
    }

    NameList names;
};

TEST_F(ParserTest, CompilesIntoThreeAddressInstructions) {
    struct Case {
        const char* formula;
        const char* instructions;
    };
    // Groups are compiled before what surrounds them: in 1/p/(p+2), ?1 holds p+2, then ?2 becomes
    // 1/p and is divided by ?1 in place. A level made of a single product or group ends with a
    // copy into a new temporary, here ?3; a sum or difference needs none, as A-B-C shows.
    const Case cases[] = {
        {"1/p/(p+2)", "?1:=P+2;?2:=1/P;?2:=?2/?1;?3:=?2"},
        {"A*B+A*B", "?1:=A*B;?2:=?1+?1"},             // a repeated term is computed once
        {"(P+1)*(P+1)", "?1:=P+1;?2:=?1*?1;?3:=?2"},  // and so is a repeated group
        {"A-B-C", "?1:=A-B;?1:=?1-C"},                // left associative
        {"A/B/C", "?1:=A/B;?1:=?1/C;?2:=?1"},
        {"-A", "?1:=A;?1:=-?1"},
        {"-A+B", "?1:=-A;?1:=?1+B"},  // the sign belongs to the first term only
        {"-1+P", "?1:=-1;?1:=?1+P"},
        {"-A*B+C", "?1:=A*B;?2:=-?1;?2:=?2+C"},
        {"(-A)+B", "?1:=A;?1:=-?1;?2:=?1+B"},
        {"P*P+1/P*P", "?1:=P*P;?2:=1/P;?2:=?2*P;?3:=?1+?2"},  // 1/P*P is not P*P
        {"(+P)", "?1:=P;?2:=?1"},
        {"((P))", "?1:=P;?2:=?1;?3:=?2"},
        {"1.5E-3*P", "?1:=0.0015*P;?2:=?1"},
        {"1E3", "?1:=1000"},
        {"2e+1-a", "?1:=20-A"},
        {".5+5.", "?1:=0.5+5"},
        {"A + b", "?1:=A+B"},    // blanks removed, upper-cased
        {"A\t+\tb", "?1:=A+B"},  // a tab reads as a blank
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(Parse(c.formula), c.instructions);
    }
}

TEST_F(ParserTest, RefusesWithTheExactMessage) {
    struct Case {
        const char* formula;
        const char* message;
    };
    // The texts are compared byte for byte, leading blanks included. Which message an unbalanced
    // parenthesis gets depends on where it stands: "(P+1" is a parenthesis error, but "P+(" and
    // "P+1)" are syntax errors. A sign is accepted only at the start of a formula or group, hence
    // the refusal of A*-B.
    const Case cases[] = {
        {"", "Instruction Vide"},
        {"   ", "Instruction Vide"},
        {"P^2", "Erreur de Syntaxe"},
        {"A=B", "Erreur de Syntaxe"},
        {"?1", "Erreur de Syntaxe"},
        {"1,5", "Erreur de Syntaxe"},
        {"(P+1", "Mauvais Parenthesage"},
        {"()", "Mauvais Parenthesage"},
        {"P+(", " Erreur De syntaxe"},
        {"2(P+1)", " Il manque un operateur devant une parenth\xCCse"},
        {"(P+1)2", " Il manque un operateur devant une parenth\xCCse"},
        {"(+)", "ErreurDe syntaxe"},
        {"A*-B", " Erreur De syntaxe"},
        {"A+", " Erreur De syntaxe"},
        {"*A", " Erreur De syntaxe"},
        {"P+1)", " Erreur De syntaxe"},
        {"X", " Erreur De syntaxe"},
        {"K1E+2", " Erreur De syntaxe"},  // read as the exponent of a number
        {"G_N", " Erreur De syntaxe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(Parse(c.formula), c.message);
    }
}

TEST_F(ParserTest, BFOfAGroupIsTheClosedLoop) {
    struct Case {
        const char* formula;
        const char* result;
    };
    // BF overwrites the temporary holding its group's result. In 2*BF(C*A)+1 the product stays in
    // ?1, its copy ?2 becomes the closed loop, and ?3 and ?4 finish the sum.
    const Case cases[] = {
        {"BF(A)", "?1:=A;?1:=BF(?1);?2:=?1"},
        {"bf ( a*b )", "?1:=A*B;?2:=?1;?2:=BF(?2);?3:=?2"},  // blanks out, upper-cased
        {"2*BF(C*A)+1", "?1:=C*A;?2:=?1;?2:=BF(?2);?3:=2*?2;?4:=?3+1"},
        {"BF(BF(A))", "?1:=A;?1:=BF(?1);?2:=?1;?2:=BF(?2);?3:=?2"},
        {"BF(A)+BF(A)", "?1:=A;?1:=BF(?1);?2:=?1+?1"},  // one loop, used twice
        {"(A)*BF(A)", "?1:=A;?1:=BF(?1);?2:=A;?3:=?2*?1;?4:=?3"},
        {"BF(+A)", "?1:=A;?1:=BF(?1);?2:=?1"},
        {"-BF(A-B)", "?1:=A-B;?1:=BF(?1);?2:=?1;?2:=-?2"},
        // Anything else glued to a group is refused as before BF existed.
        {"ABF(A)", " Il manque un operateur devant une parenth\xCCse"},
        {"2BF(A)", " Il manque un operateur devant une parenth\xCCse"},
        {"BF(A)2", " Il manque un operateur devant une parenth\xCCse"},
        {"BF(A)(B)", " Il manque un operateur devant une parenth\xCCse"},
        {"BF()", "Mauvais Parenthesage"},
        {"BF(A", "Mauvais Parenthesage"},
        {"BF(+)", "ErreurDe syntaxe"},
        {"BF", " Erreur De syntaxe"},  // no transfer of that name here
        {"BF*A", " Erreur De syntaxe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(Parse(c.formula), c.result);
    }
    // A transfer may be named BF: alone it is that transfer, "BF(" still opens the function.
    ListAppend(names, std::string("BF"));
    EXPECT_EQ(Parse("BF*2"), "?1:=BF*2;?2:=?1");
    EXPECT_EQ(Parse("BF"), "?1:=BF");
    // The inner BF, with no parenthesis after it, is the transfer; the outer one is the function.
    EXPECT_EQ(Parse("BF(BF)"), "?1:=BF;?1:=BF(?1);?2:=?1");
}

TEST_F(ParserTest, FortyNineTemporariesAreTheLimit) {
    std::string formula;  // P*1+P*2+...: one temporary per product, one for the sum
    // The factors differ so that no product is shared: 48 products and the sum take 49
    // temporaries, and the "+P*49" added below would need a fiftieth. The length is 3 + 8*4 + 39*5
    // = 230.
    for (int k = 1; k <= 48; ++k) formula += (k > 1 ? "+P*" : "P*") + FormatInt(k);
    ASSERT_EQ(formula.size(), 230u);
    // A refusal would come back as message text, so the first instruction is enough to show that
    // the formula compiled.
    EXPECT_EQ(Parse(formula).substr(0, 7), "?1:=P*1");
    EXPECT_EQ(Parse(formula + "+P*49"), "Complexit+ de calcul trop +lev+e");
}

TEST_F(ParserTest, MessageIsCutToTheCallersLength) {
    InstructionList list;
    // Called directly because Parse fixes the length at 255; "Instruction Vide" keeps its first 5
    // characters.
    EXPECT_EQ(ParseFormula("", names, list, 5), "Instr");
    ListFree(list);
}

TEST_F(ParserTest, NthOperandSplitsAtEveryOperator) {
    // Operands count from 1 and precedence plays no part. A position past the end, or after a
    // trailing operator, gives an empty string.
    EXPECT_EQ(NthOperand("A*B+C", 1), "A");
    EXPECT_EQ(NthOperand("A*B+C", 3), "C");
    EXPECT_EQ(NthOperand("A*B+C", 4), "");
    EXPECT_EQ(NthOperand("A*", 2), "");
}

TEST_F(ParserTest, AnyTextGetsAnAnswer) {
    // Long, nested and odd texts end with a result or a message, never a crash or a hang.
    const std::string deepNesting =
        "(((((((((((((((((((((((((((((((((((((((((((((((((((P)))))))))))))))))))))))"
        "))))))))))))))))))))))))))))";  // 51 groups deep
    // The explicit length 3 keeps the zero byte and the Q after it, which a plain literal would
    // lose. The last text holds bytes above 127, negative where char is signed. At the rate of
    // ((P)), which takes three temporaries for two groups, 51 groups would need 52, beyond the
    // limit of 49.
    const std::string texts[] = {std::string(300, '('),
                                 std::string(120, '(') + "P" + std::string(120, ')'),
                                 std::string(254, '-') + "P",
                                 std::string(255, '9') + "E+9",
                                 deepNesting,
                                 std::string("P\0Q", 3),
                                 "\xE9\xFF"};
    for (const std::string& text : texts) {
        const std::string result = Parse(text);
        // Empty text would mean neither a message nor a single instruction.
        EXPECT_FALSE(result.empty());
    }
}

}  // namespace
}  // namespace qor
