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

// Evaluation runs on L pulsations at once ("lanes"): every lane performs exactly the operations,
// in exactly the order, that a single evaluation performs, so each value is the same to the bit;
// the lanes only give the processor independent chains of arithmetic to overlap.
template <int L>
struct Lanes {
    double re[L];
    double im[L];
};

template <int L>
using Temporaries = Lanes<L>[TempCount + 1];  // slots 1..50; only slots written earlier are read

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

template <int L>
Lanes<L> Constant(double re, double im) {
    Lanes<L> v;
    for (int l = 0; l < L; ++l) {
        v.re[l] = re;
        v.im[l] = im;
    }
    return v;
}

// N/D from the real and imaginary parts of both, through g = 1/|D|².
template <int L>
Lanes<L> RatioOf(const double* reN, const double* imN, const double* reD, const double* imD) {
    Lanes<L> v;
    for (int l = 0; l < L; ++l) {
        const double g = 1.0 / (reD[l] * reD[l] + imD[l] * imD[l]);
        v.re[l] = (reN[l] * reD[l] + imN[l] * imD[l]) * g;
        v.im[l] = (imN[l] * reD[l] - reN[l] * imD[l]) * g;
    }
    return v;
}

template <int L>
void MultiplyBy(Lanes<L>& v, const double* cosines, const double* sines) {
    for (int l = 0; l < L; ++l) {
        const Complex product = ComplexMul({v.re[l], v.im[l]}, {cosines[l], sines[l]});
        v.re[l] = product.re;
        v.im[l] = product.im;
    }
}

// Even powers of jω are real (1, -ω², ω⁴, ...), odd ones imaginary; each power is the previous
// one times ω, with no call to a power function. A power is formed only when it is needed, so
// the flags see no overflow the value itself does not contain.
template <int L>
Lanes<L> ContinuousValue(const Polynomial& num, const Polynomial& den, double delay, const double* w) {
    const int dn = Degree(num);
    const int dd = Degree(den);
    const int m = std::max(dn, dd);
    double reN[L] = {}, imN[L] = {}, reD[L] = {}, imD[L] = {};
    double r[L];
    for (int l = 0; l < L; ++l) r[l] = 1.0;
    for (int i = 0; i <= m; i += 2) {
        if (i <= dn) {
            for (int l = 0; l < L; ++l) reN[l] += num.coeff[i] * r[l];
        }
        if (i <= dd) {
            for (int l = 0; l < L; ++l) reD[l] += den.coeff[i] * r[l];
        }
        if (i + 1 > m) break;
        double odd[L];
        for (int l = 0; l < L; ++l) odd[l] = r[l] * w[l];
        if (i + 1 <= dn) {
            for (int l = 0; l < L; ++l) imN[l] += num.coeff[i + 1] * odd[l];
        }
        if (i + 1 <= dd) {
            for (int l = 0; l < L; ++l) imD[l] += den.coeff[i + 1] * odd[l];
        }
        if (i + 2 <= m) {
            for (int l = 0; l < L; ++l) r[l] = -w[l] * odd[l];
        }
    }
    Lanes<L> value = RatioOf<L>(reN, imN, reD, imD);
    if (delay != 0.0) {
        double cosines[L], sines[L];
        for (int l = 0; l < L; ++l) {
            cosines[l] = std::cos(-w[l] * delay);
            sines[l] = std::sin(-w[l] * delay);
        }
        MultiplyBy<L>(value, cosines, sines);
    }
    return value;
}

template <int L>
Lanes<L> DiscreteValue(const Polynomial& num, const Polynomial& den, const double* c, const double* s) {
    const int dn = Degree(num);
    const int dd = Degree(den);
    const int m = std::max(dn, dd);
    double powerRe[L], powerIm[L];
    for (int l = 0; l < L; ++l) {
        powerRe[l] = 1.0;
        powerIm[l] = 0.0;
    }
    double nRe[L] = {}, nIm[L] = {}, dRe[L] = {}, dIm[L] = {};
    for (int i = 0; i <= m; ++i) {
        if (i <= dn) {
            for (int l = 0; l < L; ++l) {
                nRe[l] += num.coeff[i] * powerRe[l];
                nIm[l] += num.coeff[i] * powerIm[l];
            }
        }
        if (i <= dd) {
            for (int l = 0; l < L; ++l) {
                dRe[l] += den.coeff[i] * powerRe[l];
                dIm[l] += den.coeff[i] * powerIm[l];
            }
        }
        if (i < m) {
            for (int l = 0; l < L; ++l) {
                const Complex next = ComplexMul({powerRe[l], powerIm[l]}, {c[l], s[l]});
                powerRe[l] = next.re;
                powerIm[l] = next.im;
            }
        }
    }
    return RatioOf<L>(nRe, nIm, dRe, dIm);
}

// num/den with the delay of slot k, evaluated by the kind of slot k.
template <int L>
Lanes<L> StoredValue(int k, const Polynomial& num, const Polynomial& den, double delay, const double* w) {
    const TransferKind& kind = gTable.Kinds[k];
    if (kind.kind == 2) {
        double c[L], s[L];
        for (int l = 0; l < L; ++l) {
            const double angle = -w[l] * kind.period;
            c[l] = std::cos(angle);
            s[l] = std::sin(angle);
        }
        return DiscreteValue<L>(num, den, c, s);
    }
    // Kind 1, and any unknown kind code, is continuous.
    return ContinuousValue<L>(num, den, delay, w);
}

template <int L>
Lanes<L> OperandValue(std::int32_t kind, std::int32_t index, double value, const Temporaries<L>& temps,
                      const double* w) {
    switch (kind) {
        case KindTemp:
            if (index < 1 || index > TempCount) break;
            return temps[index];
        case KindNumber:
            return Constant<L>(value, 0.0);
        case KindTransfer:
            if (index == 0) {  // p and W: p/1 at jω
                Lanes<L> v;
                for (int l = 0; l < L; ++l) {
                    v.re[l] = 0.0;
                    v.im[l] = w[l];
                }
                return v;
            }
            if (index == -1) {  // Z: q/1 at q = e^(+jω·DefaultZPeriod)
                Lanes<L> v;
                for (int l = 0; l < L; ++l) {
                    v.re[l] = std::cos(w[l] * DefaultZPeriod);
                    v.im[l] = std::sin(w[l] * DefaultZPeriod);
                }
                return v;
            }
            if (index < 1 || index > MaxTransfers) break;
            {
                const Transfer& t = gTable.Transfers[index];
                return StoredValue<L>(index, t.numerator, t.denominator, t.delay, w);
            }
        case KindNumerator:
            if (index < 1 || index > MaxTransfers) break;
            {
                const Transfer& t = gTable.Transfers[index];
                return StoredValue<L>(index, t.numerator, UnitPolynomial(), t.delay, w);
            }
        case KindDenominator:
            if (index < 1 || index > MaxTransfers) break;
            return StoredValue<L>(index, gTable.Transfers[index].denominator, UnitPolynomial(), 0.0, w);
        default:
            break;
    }
    FatalError(MsgBadInstruction);
}

template <int L>
Lanes<L> EvaluateLanes(const InstructionList& list, const double* w) {
    Temporaries<L> temps;
    Lanes<L> current = Constant<L>(1.0, 0.0);
    for (const ListNode<Instruction>* node = ListFirst(list); node != nullptr; node = node->next) {
        const Instruction& ins = node->payload;
        const Lanes<L> a = OperandValue<L>(ins.kind1, ins.index1, ins.value1, temps, w);
        const bool binary = ins.opcode >= OpMul && ins.opcode <= OpSub;
        const Lanes<L> b =
            binary ? OperandValue<L>(ins.kind2, ins.index2, ins.value2, temps, w) : Constant<L>(0.0, 0.0);
        for (int l = 0; l < L; ++l) {
            Complex r;
            switch (ins.opcode) {
                case OpCopy: r = {a.re[l], a.im[l]}; break;
                case OpMul: r = ComplexMul({a.re[l], a.im[l]}, {b.re[l], b.im[l]}); break;
                case OpDiv: r = ComplexDiv({a.re[l], a.im[l]}, {b.re[l], b.im[l]}); break;
                case OpAdd: r = {a.re[l] + b.re[l], a.im[l] + b.im[l]}; break;
                case OpSub: r = {a.re[l] - b.re[l], a.im[l] - b.im[l]}; break;
                case OpNeg: r = {-a.re[l], -a.im[l]}; break;
                default: FatalError(MsgBadInstruction);
            }
            current.re[l] = r.re;
            current.im[l] = r.im;
        }
        if (ins.resultKind != KindTemp || ins.result < 1 || ins.result > TempCount) {
            FatalError(MsgBadInstruction);
        }
        temps[ins.result] = current;
    }
    return current;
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
    const Lanes<1> v = ContinuousValue<1>(t.numerator, t.denominator, t.delay, &w);
    return {v.re[0], v.im[0]};
}

Complex DiscreteFreqValue(const Transfer& t, double c, double s) {
    const Lanes<1> v = DiscreteValue<1>(t.numerator, t.denominator, &c, &s);
    return {v.re[0], v.im[0]};
}

Complex FreqEvaluate(const InstructionList& list, double w) {
    const Lanes<1> v = EvaluateLanes<1>(list, &w);
    return {v.re[0], v.im[0]};
}

void FreqEvaluateMany(const InstructionList& list, const double* w, int count, double* re, double* im) {
    constexpr int Width = 8;
    int j = 0;
    for (; j + Width <= count; j += Width) {
        const Lanes<Width> v = EvaluateLanes<Width>(list, w + j);
        for (int l = 0; l < Width; ++l) {
            re[j + l] = v.re[l];
            im[j + l] = v.im[l];
        }
    }
    for (; j < count; ++j) {
        const Lanes<1> v = EvaluateLanes<1>(list, w + j);
        re[j] = v.re[0];
        im[j] = v.im[0];
    }
}

}  // namespace qor
