// responses/FreqEvaluate.cpp — compiled formulas evaluated in complex arithmetic.
#include "responses/FreqEvaluate.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/Messages.h"
#include "core/WideVectors.h"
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

int Degree(const Polynomial& p) {
    return std::min<int>(p.degree, MaxDegree);
}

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
    if (kind.kind == DiscreteKind) {
        double c[L], s[L];
        for (int l = 0; l < L; ++l) {
            const double angle = -w[l] * kind.period;
            c[l] = std::cos(angle);
            s[l] = std::sin(angle);
        }
        return DiscreteValue<L>(num, den, c, s);
    }
    // ContinuousKind, and any unknown kind code, is continuous.
    return ContinuousValue<L>(num, den, delay, w);
}

// The closed loop v/(1 + v) of a loop value v, as ComplexDiv forms it.
inline Complex ClosedLoopValue(Complex v) {
    return ComplexDiv(v, {1.0 + v.re, v.im});
}

bool IsClosedLoopSlot(int k) {
    return gTable.Kinds[k].closedLoop;
}

template <int L>
Lanes<L> OperandValue(std::int32_t kind, std::int32_t index, double value, const Temporaries<L>& temps,
                      const double* w) {
    switch (kind) {
        case KindTemp:
            if (index < 1 || index > TempCount) break;
            return temps[index];
        case KindNumber: return Constant<L>(value, 0.0);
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
                Lanes<L> v = StoredValue<L>(index, t.numerator, t.denominator, t.delay, w);
                if (IsClosedLoopSlot(index)) {  // the slot holds L: its value is L/(1 + L)
                    for (int l = 0; l < L; ++l) {
                        const Complex closed = ClosedLoopValue({v.re[l], v.im[l]});
                        v.re[l] = closed.re;
                        v.im[l] = closed.im;
                    }
                }
                return v;
            }
        case KindNumerator:
            if (index < 1 || index > MaxTransfers) break;
            {
                const Transfer& t = gTable.Transfers[index];
                return StoredValue<L>(index, t.numerator, UnitPolynomial(), t.delay, w);
            }
        case KindDenominator:
            if (index < 1 || index > MaxTransfers) break;
            {
                const Transfer& t = gTable.Transfers[index];
                Lanes<L> v = StoredValue<L>(index, t.denominator, UnitPolynomial(), 0.0, w);
                if (IsClosedLoopSlot(index)) {  // L/(1 + L) = N·e^(-jωτ) / (D + N·e^(-jωτ))
                    const Lanes<L> n = StoredValue<L>(index, t.numerator, UnitPolynomial(), t.delay, w);
                    for (int l = 0; l < L; ++l) {
                        v.re[l] = v.re[l] + n.re[l];
                        v.im[l] = v.im[l] + n.im[l];
                    }
                }
                return v;
            }
        default: break;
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
                case OpClosedLoop: r = ClosedLoopValue({a.re[l], a.im[l]}); break;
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

// ---- Blocks of pulsations ----
// FreqEvaluateMany runs the instruction list over blocks of pulsations: each stored transfer
// is evaluated once per block straight into arrays, its accumulators held in vector registers,
// and each instruction then runs over the whole block. Every lane performs exactly the
// operations, in exactly the order, of EvaluateLanes<1>, so each value (and each raised flag)
// is the one the single evaluation gives.

using V2 = double __attribute__((vector_size(16)));  // two lanes, the portable width
using V4 = double __attribute__((vector_size(32)));  // four lanes, with AVX2

template <class V>
inline constexpr int LanesOf = static_cast<int>(sizeof(V) / sizeof(double));

constexpr int BlockSize = 128;  // pulsations per block of the instruction list

template <class V>
[[gnu::always_inline]] inline void Load(V& v, const double* p) {
    __builtin_memcpy(&v, p, sizeof v);
}
template <class V>
[[gnu::always_inline]] inline void Store(double* p, const V& v) {
    __builtin_memcpy(p, &v, sizeof v);
}
template <class V>
[[gnu::always_inline]] inline void Broadcast(V& v, double x) {
    // Formed whole, so the compiler never sees a lane of v read before it is written.
    double lanes[LanesOf<V>];
    for (double& lane : lanes) lane = x;
    __builtin_memcpy(&v, lanes, sizeof v);
}

// The real and imaginary parts of one polynomial at jω for K vectors of pulsations: the sums of
// ContinuousValue for that polynomial, with the same powers of jω formed in the same way. The
// numerator and the denominator are summed in two passes, each forming the powers up to its own
// degree (together, exactly the powers ContinuousValue forms), so that the accumulators of both
// passes stay in registers.
template <class V, int K>
[[gnu::always_inline]] inline void PolynomialAtJw(const double* c, int d, const V* w, V* re, V* im) {
    V r[K];
    for (int k = 0; k < K; ++k) {
        Broadcast(r[k], 1.0);
        Broadcast(re[k], 0.0);
        Broadcast(im[k], 0.0);
    }
    if (d < 0) return;
    for (int i = 0;; i += 2) {
        const double even = c[i];
        for (int k = 0; k < K; ++k) re[k] += even * r[k];
        if (i + 1 > d) break;
        const double odd = c[i + 1];
        V power[K];
        for (int k = 0; k < K; ++k) {
            power[k] = r[k] * w[k];
            im[k] += odd * power[k];
        }
        if (i + 2 > d) break;
        for (int k = 0; k < K; ++k) r[k] = -w[k] * power[k];
    }
}

// The continuous value (without the delay) at K vectors of pulsations, as ContinuousValue computes it.
template <class V, int K>
[[gnu::always_inline]] inline void ContinuousChunk(const double* cn, int dn, const double* cd, int dd,
                                                   const double* w, double* re, double* im) {
    V wv[K], reN[K], imN[K], reD[K], imD[K];
    for (int k = 0; k < K; ++k) Load(wv[k], w + LanesOf<V> * k);
    PolynomialAtJw<V, K>(cn, dn, wv, reN, imN);
    PolynomialAtJw<V, K>(cd, dd, wv, reD, imD);
    for (int k = 0; k < K; ++k) {
        const V g = 1.0 / (reD[k] * reD[k] + imD[k] * imD[k]);
        Store(re + LanesOf<V> * k, (reN[k] * reD[k] + imN[k] * imD[k]) * g);
        Store(im + LanesOf<V> * k, (imN[k] * reD[k] - reN[k] * imD[k]) * g);
    }
}

// The discrete value at the points c + js of K vectors of pulsations, as DiscreteValue computes it.
template <class V, int K>
[[gnu::always_inline]] inline void DiscreteChunk(const double* cn, int dn, const double* cd, int dd,
                                                 const double* c, const double* s, double* re, double* im) {
    const int m = std::max(dn, dd);
    V cv[K], sv[K], pRe[K], pIm[K], nRe[K], nIm[K], dRe[K], dIm[K];
    for (int k = 0; k < K; ++k) {
        Load(cv[k], c + LanesOf<V> * k);
        Load(sv[k], s + LanesOf<V> * k);
        Broadcast(pRe[k], 1.0);
        Broadcast(pIm[k], 0.0);
        Broadcast(nRe[k], 0.0);
        Broadcast(nIm[k], 0.0);
        Broadcast(dRe[k], 0.0);
        Broadcast(dIm[k], 0.0);
    }
    for (int i = 0; i <= m; ++i) {
        if (i <= dn) {
            const double a = cn[i];
            for (int k = 0; k < K; ++k) {
                nRe[k] += a * pRe[k];
                nIm[k] += a * pIm[k];
            }
        }
        if (i <= dd) {
            const double a = cd[i];
            for (int k = 0; k < K; ++k) {
                dRe[k] += a * pRe[k];
                dIm[k] += a * pIm[k];
            }
        }
        if (i < m) {
            for (int k = 0; k < K; ++k) {
                const V nextRe = pRe[k] * cv[k] - pIm[k] * sv[k];
                const V nextIm = pRe[k] * sv[k] + pIm[k] * cv[k];
                pRe[k] = nextRe;
                pIm[k] = nextIm;
            }
        }
    }
    for (int k = 0; k < K; ++k) {
        const V g = 1.0 / (dRe[k] * dRe[k] + dIm[k] * dIm[k]);
        Store(re + LanesOf<V> * k, (nRe[k] * dRe[k] + nIm[k] * dIm[k]) * g);
        Store(im + LanesOf<V> * k, (nIm[k] * dRe[k] - nRe[k] * dIm[k]) * g);
    }
}

// The chunks of one range of pulsations. The last, partial chunk is padded with copies of the
// last pulsation: the extra lanes repeat a computation already made, so they raise no flag of
// their own, and they are not stored.
template <class V, int K>
[[gnu::always_inline]] inline void ContinuousRangeOf(const Polynomial& num, const Polynomial& den,
                                                     const double* w, int count, double* re, double* im) {
    constexpr int N = LanesOf<V> * K;
    const int dn = Degree(num);
    const int dd = Degree(den);
    int j = 0;
    for (; j + N <= count; j += N) {
        ContinuousChunk<V, K>(num.coeff.data(), dn, den.coeff.data(), dd, w + j, re + j, im + j);
    }
    if (j == count) return;
    double wp[N], rp[N], ip[N];
    for (int l = 0; l < N; ++l) wp[l] = w[std::min(j + l, count - 1)];
    ContinuousChunk<V, K>(num.coeff.data(), dn, den.coeff.data(), dd, wp, rp, ip);
    for (int l = 0; j + l < count; ++l) {
        re[j + l] = rp[l];
        im[j + l] = ip[l];
    }
}

template <class V, int K>
[[gnu::always_inline]] inline void DiscreteRangeOf(const Polynomial& num, const Polynomial& den,
                                                   double period, const double* w, int count, double* re,
                                                   double* im) {
    constexpr int N = LanesOf<V> * K;
    const int dn = Degree(num);
    const int dd = Degree(den);
    for (int j = 0; j < count; j += N) {
        double c[N], s[N], rp[N], ip[N];
        for (int l = 0; l < N; ++l) {
            const double angle = -w[std::min(j + l, count - 1)] * period;
            c[l] = std::cos(angle);
            s[l] = std::sin(angle);
        }
        DiscreteChunk<V, K>(num.coeff.data(), dn, den.coeff.data(), dd, c, s, rp, ip);
        for (int l = 0; l < N && j + l < count; ++l) {
            re[j + l] = rp[l];
            im[j + l] = ip[l];
        }
    }
}

void ContinuousRange(const Polynomial& num, const Polynomial& den, const double* w, int count, double* re,
                     double* im) {
    ContinuousRangeOf<V2, 2>(num, den, w, count, re, im);
}

void DiscreteRange(const Polynomial& num, const Polynomial& den, double period, const double* w, int count,
                   double* re, double* im) {
    DiscreteRangeOf<V2, 2>(num, den, period, w, count, re, im);
}

#if QOR_HAS_WIDE
QOR_WIDE void ContinuousRangeWide(const Polynomial& num, const Polynomial& den, const double* w, int count,
                                  double* re, double* im) {
    ContinuousRangeOf<V4, 2>(num, den, w, count, re, im);
}

QOR_WIDE void DiscreteRangeWide(const Polynomial& num, const Polynomial& den, double period, const double* w,
                                int count, double* re, double* im) {
    DiscreteRangeOf<V4, 2>(num, den, period, w, count, re, im);
}
#endif

// StoredValue over a range: num/den with the delay of slot k, by the kind of slot k.
void StoredRange(int k, const Polynomial& num, const Polynomial& den, double delay, const double* w,
                 int count, double* re, double* im) {
    const TransferKind& kind = gTable.Kinds[k];
    const bool wide = QOR_HAS_WIDE && WideVectorsEnabled();
    if (kind.kind == DiscreteKind) {
#if QOR_HAS_WIDE
        if (wide) return DiscreteRangeWide(num, den, kind.period, w, count, re, im);
#endif
        return DiscreteRange(num, den, kind.period, w, count, re, im);
    }
#if QOR_HAS_WIDE
    if (wide) {
        ContinuousRangeWide(num, den, w, count, re, im);
    } else {
        ContinuousRange(num, den, w, count, re, im);
    }
#else
    ContinuousRange(num, den, w, count, re, im);
#endif
    if (delay == 0.0) return;
    for (int j = 0; j < count; ++j) {
        const double c = std::cos(-w[j] * delay);
        const double s = std::sin(-w[j] * delay);
        const Complex product = ComplexMul({re[j], im[j]}, {c, s});
        re[j] = product.re;
        im[j] = product.im;
    }
}

// Where an operand's values come from in a block.
enum SourceKind : std::uint8_t { SourceBuffer, SourceP };

struct Source {
    SourceKind kind = SourceBuffer;
    int buffer = 0;  // SourceBuffer: index of the buffer
};

struct Step {
    std::uint8_t opcode = OpCopy;
    Source a;
    Source b;
    int result = 0;  // buffer of the temporary written
};

// An operand that is a stored transfer, a numerator or a denominator, evaluated once per block.
struct StoredOperand {
    std::int32_t kind = KindTransfer;
    std::int32_t index = 0;
    int buffer = 0;
};

// The instruction list checked and resolved once: the buffers of the temporaries, the constants,
// the bare Z and the distinct stored operands.
struct Plan {
    std::vector<Step> steps;
    std::vector<StoredOperand> stored;
    std::vector<std::pair<int, double>> constants;  // buffer, value
    int zBuffer = -1;
    int buffers = 0;
};

Plan MakePlan(const InstructionList& list) {
    Plan plan;
    int tempBuffer[TempCount + 1];
    std::fill(std::begin(tempBuffer), std::end(tempBuffer), -1);
    const auto temp = [&](int slot) {
        if (tempBuffer[slot] < 0) tempBuffer[slot] = plan.buffers++;
        return tempBuffer[slot];
    };
    const auto operand = [&](std::int32_t kind, std::int32_t index, double value) -> Source {
        switch (kind) {
            case KindTemp:
                if (index < 1 || index > TempCount) break;
                return {SourceBuffer, temp(index)};
            case KindNumber:
                plan.constants.emplace_back(plan.buffers, value);
                return {SourceBuffer, plan.buffers++};
            case KindTransfer:
            case KindNumerator:
            case KindDenominator:
                if (kind == KindTransfer && index == 0) return {SourceP, 0};
                if (kind == KindTransfer && index == -1) {
                    if (plan.zBuffer < 0) plan.zBuffer = plan.buffers++;
                    return {SourceBuffer, plan.zBuffer};
                }
                if (index < 1 || index > MaxTransfers) break;
                for (const StoredOperand& s : plan.stored) {
                    if (s.kind == kind && s.index == index) return {SourceBuffer, s.buffer};
                }
                plan.stored.push_back({kind, index, plan.buffers});
                return {SourceBuffer, plan.buffers++};
            default: break;
        }
        FatalError(MsgBadInstruction);
    };
    for (const ListNode<Instruction>* node = ListFirst(list); node != nullptr; node = node->next) {
        const Instruction& ins = node->payload;
        Step step;
        step.opcode = ins.opcode;
        step.a = operand(ins.kind1, ins.index1, ins.value1);
        if (ins.opcode >= OpMul && ins.opcode <= OpSub) step.b = operand(ins.kind2, ins.index2, ins.value2);
        if (ins.opcode > OpClosedLoop) FatalError(MsgBadInstruction);
        if (ins.resultKind != KindTemp || ins.result < 1 || ins.result > TempCount) {
            FatalError(MsgBadInstruction);
        }
        step.result = temp(ins.result);
        plan.steps.push_back(step);
    }
    return plan;
}

void EvaluateStored(const StoredOperand& s, const double* w, int count, double* re, double* im) {
    const Transfer& t = gTable.Transfers[s.index];
    const bool closedLoop = IsClosedLoopSlot(s.index);
    switch (s.kind) {
        case KindTransfer:
            StoredRange(s.index, t.numerator, t.denominator, t.delay, w, count, re, im);
            if (closedLoop) {  // the slot holds L: its value is L/(1 + L)
                for (int j = 0; j < count; ++j) {
                    const Complex closed = ClosedLoopValue({re[j], im[j]});
                    re[j] = closed.re;
                    im[j] = closed.im;
                }
            }
            return;
        case KindNumerator:
            return StoredRange(s.index, t.numerator, UnitPolynomial(), t.delay, w, count, re, im);
        default:
            StoredRange(s.index, t.denominator, UnitPolynomial(), 0.0, w, count, re, im);
            if (closedLoop) {  // D + N·e^(-jωτ), the denominator of L/(1 + L) over D
                std::vector<double> nre(static_cast<std::size_t>(count));
                std::vector<double> nim(static_cast<std::size_t>(count));
                StoredRange(s.index, t.numerator, UnitPolynomial(), t.delay, w, count, nre.data(),
                            nim.data());
                for (std::size_t j = 0; j < nre.size(); ++j) {
                    re[j] = re[j] + nre[j];
                    im[j] = im[j] + nim[j];
                }
            }
            return;
    }
}

// One instruction over n lanes; the result may be one of the operands.
[[gnu::always_inline]] inline void RunStepOf(std::uint8_t opcode, const double* ar, const double* ai,
                                             const double* br, const double* bi, double* rr, double* ri,
                                             int n) {
    switch (opcode) {
        case OpCopy:
            for (int l = 0; l < n; ++l) {
                rr[l] = ar[l];
                ri[l] = ai[l];
            }
            break;
        case OpMul:
            for (int l = 0; l < n; ++l) {
                const double re = ar[l] * br[l] - ai[l] * bi[l];
                const double im = ar[l] * bi[l] + ai[l] * br[l];
                rr[l] = re;
                ri[l] = im;
            }
            break;
        case OpDiv: {
            double divisor[BlockSize];
            int zero = 0;
            for (int l = 0; l < n; ++l) {
                divisor[l] = br[l] * br[l] + bi[l] * bi[l];
                zero |= divisor[l] == 0.0 ? 1 : 0;
            }
            // As in ComplexDiv: 0/0 alone would only say "invalid operation".
            if (zero) std::feraiseexcept(FE_DIVBYZERO);
            for (int l = 0; l < n; ++l) {
                const double re = (ar[l] * br[l] + ai[l] * bi[l]) / divisor[l];
                const double im = (ai[l] * br[l] - ar[l] * bi[l]) / divisor[l];
                rr[l] = re;
                ri[l] = im;
            }
            break;
        }
        case OpAdd:
            for (int l = 0; l < n; ++l) {
                rr[l] = ar[l] + br[l];
                ri[l] = ai[l] + bi[l];
            }
            break;
        case OpSub:
            for (int l = 0; l < n; ++l) {
                rr[l] = ar[l] - br[l];
                ri[l] = ai[l] - bi[l];
            }
            break;
        case OpClosedLoop: {
            // a/(1 + a), as ClosedLoopValue forms it.
            double divisor[BlockSize];
            int zero = 0;
            for (int l = 0; l < n; ++l) {
                const double br1 = 1.0 + ar[l];
                divisor[l] = br1 * br1 + ai[l] * ai[l];
                zero |= divisor[l] == 0.0 ? 1 : 0;
            }
            if (zero) std::feraiseexcept(FE_DIVBYZERO);
            for (int l = 0; l < n; ++l) {
                const double br1 = 1.0 + ar[l];
                const double re = (ar[l] * br1 + ai[l] * ai[l]) / divisor[l];
                const double im = (ai[l] * br1 - ar[l] * ai[l]) / divisor[l];
                rr[l] = re;
                ri[l] = im;
            }
            break;
        }
        default:  // OpNeg; MakePlan refused every other code
            for (int l = 0; l < n; ++l) {
                rr[l] = -ar[l];
                ri[l] = -ai[l];
            }
            break;
    }
}

void RunStep(std::uint8_t opcode, const double* ar, const double* ai, const double* br, const double* bi,
             double* rr, double* ri, int n) {
    RunStepOf(opcode, ar, ai, br, bi, rr, ri, n);
}

#if QOR_HAS_WIDE
QOR_WIDE void RunStepWide(std::uint8_t opcode, const double* ar, const double* ai, const double* br,
                          const double* bi, double* rr, double* ri, int n) {
    RunStepOf(opcode, ar, ai, br, bi, rr, ri, n);
}
#endif

void RunPlan(const Plan& plan, const double* w, int count, double* re, double* im) {
    // Buffer b holds the real parts at data[2b·BlockSize] and the imaginary ones after them.
    std::vector<double> data(static_cast<std::size_t>(2 * BlockSize) * (plan.buffers + 1), 0.0);
    const auto real = [&](int b) { return data.data() + static_cast<std::size_t>(2 * b) * BlockSize; };
    const auto imag = [&](int b) { return real(b) + BlockSize; };
    const double* zeros = real(plan.buffers);  // the real part of p, which stays 0
    const bool wide = QOR_HAS_WIDE && WideVectorsEnabled();
    for (const auto& [b, value] : plan.constants) std::fill(real(b), real(b) + BlockSize, value);
    for (int j = 0; j < count; j += BlockSize) {
        const int n = std::min(BlockSize, count - j);
        const double* wb = w + j;
        if (plan.zBuffer >= 0) {
            for (int l = 0; l < n; ++l) {
                real(plan.zBuffer)[l] = std::cos(wb[l] * DefaultZPeriod);
                imag(plan.zBuffer)[l] = std::sin(wb[l] * DefaultZPeriod);
            }
        }
        for (const StoredOperand& s : plan.stored) EvaluateStored(s, wb, n, real(s.buffer), imag(s.buffer));
        const auto parts = [&](const Source& s, const double*& r, const double*& i) {
            if (s.kind == SourceP) {
                r = zeros;
                i = wb;
            } else {
                r = real(s.buffer);
                i = imag(s.buffer);
            }
        };
        for (std::size_t i = 0; i < plan.steps.size(); ++i) {
            const Step& step = plan.steps[i];
            const double *ar, *ai, *br = nullptr, *bi = nullptr;
            parts(step.a, ar, ai);
            if (step.opcode >= OpMul && step.opcode <= OpSub) parts(step.b, br, bi);
            // The last instruction writes the results; its temporary is not read afterwards.
            const bool last = i + 1 == plan.steps.size();
            double* rr = last ? re + j : real(step.result);
            double* ri = last ? im + j : imag(step.result);
#if QOR_HAS_WIDE
            if (wide) {
                RunStepWide(step.opcode, ar, ai, br, bi, rr, ri, n);
                continue;
            }
#endif
            RunStep(step.opcode, ar, ai, br, bi, rr, ri, n);
        }
    }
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
    if (count <= 0) return;
    const Plan plan = MakePlan(list);
    if (plan.steps.empty()) {  // the empty list is 1
        std::fill(re, re + count, 1.0);
        std::fill(im, im + count, 0.0);
        return;
    }
    // The common curve, one stored transfer alone, goes straight into the results.
    if (plan.steps.size() == 1 && plan.steps[0].opcode == OpCopy && plan.stored.size() == 1 &&
        plan.constants.empty() && plan.zBuffer < 0) {
        EvaluateStored(plan.stored[0], w, count, re, im);
        return;
    }
    RunPlan(plan, w, count, re, im);
}

}  // namespace qor
