// responses/FreqEvaluate.cpp — compiled formulas evaluated in complex arithmetic.
#include "responses/FreqEvaluate.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

#include "core/Messages.h"
#include "formula/TransferTable.h"

namespace qor {
namespace {

constexpr const char* MsgBadInstruction = "Erreur dans le decodage d'une instruction";
constexpr int TempCount = 50;

// A temporary slot; left uninitialised, since only slots written earlier in the list are read.
struct TempSlot {
    double re;
    double im;
};
using Temporaries = TempSlot[TempCount + 1];

// The constant polynomial 1, denominator of the numerator and denominator operands.
const Polynomial& UnitPolynomial() {
    static const Polynomial one = [] {
        Polynomial p;
        PolySetOne(p);
        return p;
    }();
    return one;
}

int Degree(const Polynomial& p) { return std::min<int>(p.degree, MaxDegree); }

// N/D from the real and imaginary parts of both, through g = 1/|D|².
Complex RatioOf(double reN, double imN, double reD, double imD) {
    const double g = 1.0 / (reD * reD + imD * imD);
    return {(reN * reD + imN * imD) * g, (imN * reD - reN * imD) * g};
}

// Even powers of jω are real (1, -ω², ω⁴, ...), odd ones imaginary; each power is the previous
// one times ω, with no call to a power function. A power is formed only when it is needed, so
// the flags see no overflow the value itself does not contain.
Complex ContinuousValue(const Polynomial& num, const Polynomial& den, double delay, double w) {
    const int dn = Degree(num);
    const int dd = Degree(den);
    const int m = std::max(dn, dd);
    double reN = 0.0, imN = 0.0, reD = 0.0, imD = 0.0;
    double r = 1.0;
    for (int i = 0; i <= m; i += 2) {
        if (i <= dn) reN += num.coeff[i] * r;
        if (i <= dd) reD += den.coeff[i] * r;
        if (i + 1 > m) break;
        const double odd = r * w;
        if (i + 1 <= dn) imN += num.coeff[i + 1] * odd;
        if (i + 1 <= dd) imD += den.coeff[i + 1] * odd;
        if (i + 2 <= m) r = -w * odd;
    }
    Complex value = RatioOf(reN, imN, reD, imD);
    if (delay != 0.0) value = ComplexMul(value, {std::cos(-w * delay), std::sin(-w * delay)});
    return value;
}

Complex DiscreteValue(const Polynomial& num, const Polynomial& den, double c, double s) {
    const int dn = Degree(num);
    const int dd = Degree(den);
    const int m = std::max(dn, dd);
    Complex power{1.0, 0.0};
    Complex n{}, d{};
    for (int i = 0; i <= m; ++i) {
        if (i <= dn) {
            n.re += num.coeff[i] * power.re;
            n.im += num.coeff[i] * power.im;
        }
        if (i <= dd) {
            d.re += den.coeff[i] * power.re;
            d.im += den.coeff[i] * power.im;
        }
        if (i < m) power = ComplexMul(power, {c, s});
    }
    return RatioOf(n.re, n.im, d.re, d.im);
}

// num/den with the delay of slot k, evaluated by the kind of slot k.
Complex StoredValue(int k, const Polynomial& num, const Polynomial& den, double delay, double w) {
    const TransferKind& kind = gTable.Kinds[k];
    if (kind.kind == 2) {
        const double angle = -w * kind.period;
        return DiscreteValue(num, den, std::cos(angle), std::sin(angle));
    }
    // Kind 1, and any unknown kind code, is continuous.
    return ContinuousValue(num, den, delay, w);
}

Complex OperandValue(std::int32_t kind, std::int32_t index, double value, const Temporaries& temps,
                     double w) {
    switch (kind) {
        case KindTemp:
            if (index < 1 || index > TempCount) break;
            return {temps[index].re, temps[index].im};
        case KindNumber:
            return {value, 0.0};
        case KindTransfer:
            if (index == 0) return {0.0, w};  // p and W: p/1 at jω
            if (index == -1) {                // Z: q/1 at q = e^(+jω·DefaultZPeriod)
                return {std::cos(w * DefaultZPeriod), std::sin(w * DefaultZPeriod)};
            }
            if (index < 1 || index > MaxTransfers) break;
            {
                const Transfer& t = gTable.Transfers[index];
                return StoredValue(index, t.numerator, t.denominator, t.delay, w);
            }
        case KindNumerator:
            if (index < 1 || index > MaxTransfers) break;
            {
                const Transfer& t = gTable.Transfers[index];
                return StoredValue(index, t.numerator, UnitPolynomial(), t.delay, w);
            }
        case KindDenominator:
            if (index < 1 || index > MaxTransfers) break;
            return StoredValue(index, gTable.Transfers[index].denominator, UnitPolynomial(), 0.0, w);
        default:
            break;
    }
    FatalError(MsgBadInstruction);
}

}  // namespace

Complex ComplexMul(Complex a, Complex b) {
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

Complex ComplexDiv(Complex a, Complex b) {
    const double divisor = b.re * b.re + b.im * b.im;
    // 0/0 alone would only say "invalid operation"; the fault is the zero divisor.
    if (divisor == 0.0) std::feraiseexcept(FE_DIVBYZERO);
    return {(a.re * b.re + a.im * b.im) / divisor, (a.im * b.re - a.re * b.im) / divisor};
}

Complex ContinuousFreqValue(const Transfer& t, double w) {
    return ContinuousValue(t.numerator, t.denominator, t.delay, w);
}

Complex DiscreteFreqValue(const Transfer& t, double c, double s) {
    return DiscreteValue(t.numerator, t.denominator, c, s);
}

Complex FreqEvaluate(const InstructionList& list, double w) {
    Temporaries temps;  // slots 1..50 of this call
    Complex current{1.0, 0.0};
    for (const ListNode<Instruction>* node = ListFirst(list); node != nullptr; node = node->next) {
        const Instruction& ins = node->payload;
        const Complex a = OperandValue(ins.kind1, ins.index1, ins.value1, temps, w);
        const bool binary = ins.opcode >= OpMul && ins.opcode <= OpSub;
        const Complex b = binary ? OperandValue(ins.kind2, ins.index2, ins.value2, temps, w) : Complex{};
        switch (ins.opcode) {
            case OpCopy: current = a; break;
            case OpMul: current = ComplexMul(a, b); break;
            case OpDiv: current = ComplexDiv(a, b); break;
            case OpAdd: current = {a.re + b.re, a.im + b.im}; break;
            case OpSub: current = {a.re - b.re, a.im - b.im}; break;
            case OpNeg: current = {-a.re, -a.im}; break;
            default: FatalError(MsgBadInstruction);
        }
        if (ins.resultKind != KindTemp || ins.result < 1 || ins.result > TempCount) {
            FatalError(MsgBadInstruction);
        }
        temps[ins.result] = {current.re, current.im};
    }
    return current;
}

}  // namespace qor
