// algebra/Fehlberg.h — Fehlberg's six-stage 4(5) Runge-Kutta pair, shared by the integrators of
// the time responses and of the delayed closed loops.
#pragma once

namespace qor::fehlberg {

// Nodes (stage s is taken at t + Nodes[s]·h), stage coefficients a[s][j] (j < s), fifth-order
// solution weights and error weights (fourth-order minus fifth-order weights).
inline constexpr int Stages = 6;
inline constexpr double Nodes[Stages] = {0.0, 1.0 / 4, 3.0 / 8, 12.0 / 13, 1.0, 1.0 / 2};
inline constexpr double StageCoefficients[Stages][Stages - 1] = {
    {},
    {1.0 / 4},
    {3.0 / 32, 9.0 / 32},
    {1932.0 / 2197, -7200.0 / 2197, 7296.0 / 2197},
    {439.0 / 216, -8.0, 3680.0 / 513, -845.0 / 4104},
    {-8.0 / 27, 2.0, -3544.0 / 2565, 1859.0 / 4104, -11.0 / 40},
};
inline constexpr double SolutionWeights[Stages] = {16.0 / 135,      0.0,       6656.0 / 12825,
                                                   28561.0 / 56430, -9.0 / 50, 2.0 / 55};
inline constexpr double ErrorWeights[Stages] = {-1.0 / 360,     0.0,       128.0 / 4275,
                                                2197.0 / 75240, -1.0 / 50, -2.0 / 55};

// The step control: relative tolerance per state, safety factor and exponent of the error ratio.
inline constexpr double RelativeTolerance = 5e-7;
inline constexpr double Safety = 0.8;
inline constexpr double StepExponent = 0.2;

}  // namespace qor::fehlberg
