#pragma once
// The aerodynamic load that the torsion model itself carries, along the span and in total, and the
// wing's lift effectiveness.
//
// With q = ½·rho·V², α = alpha_deg·π/180 and the twist θ(x) = Σ aj·φj(x) in radians (the continuous
// Ritz approximation, see divergence.hpp), the model's loads per unit span are
//
//     lift                     L'(x) = q·l(x)·ag·(α + θ(x))            N/m   (rigid: θ = 0)
//     moment about the s.c.    m(x)  = C·θ + D = q·l²·(ag·e·θ + ag·α·e + Cmac)   N·m/m
//
// the very C and D of galerkin.hpp, so that the load is the one the twist was solved for. The totals
// per semi-span are signed integrals from 0 to b2, as the solver's are:
//
//     lift             L   = ∫ L' dx                       N
//     root bending     M_b = ∫ L'·x dx                     N·m
//     root torque      T   = G·J(0)·θ'(0)                  N·m
//     applied torque   T_a = ∫ (C·θ + D) dx                N·m
//     centre of lift   x_L = M_b / L                       m  (NaN when L = 0)
//
// The equation (G·J·θ')' + C·θ + D = 0 with θ'(b2) = 0 makes T and T_a equal for the exact twist;
// a Ritz twist meets it only as it converges (the two-term model shows a small gap; T_a, which
// weights the load with the constant 1, is the more accurate of the two).
//
// Lift effectiveness: the flexible wing's lift-curve slope over the rigid wing's,
//
//     η(V) = (∂L/∂α)_flexible / (∂L/∂α)_rigid = 1 + ∫ l·θα dx / ∫ l dx,
//
// where θα is the twist per radian of α alone (D = q·ag·e·l²; Cmac adds a twist that does not change
// with α and so no slope). η depends on the wing and the speed only: 1 at V = 0; for ag·e > 0 it
// grows without bound as V approaches the model's divergence speed; for ag·e < 0 it stays below 1 and
// falls with V. For a uniform wing the exact twist gives η = tan(λ·b2)/(λ·b2), λ² = q·ag·e/(G·k·t·l0).
// The right-hand form stays finite for ag = 0, where it is the limit (1).
//
// Every integral is of a polynomial of degree 36 at most in x and is evaluated exactly by the 19-point
// Gauss-Legendre rule; all of them are the wing model's (wing_model.hpp). Two terms are the program's
// two-term model (the first two Ritz functions span {1 − u², 1 − u³}, see divergence.hpp); more terms
// converge on the exact equation.
//
// Cost (bench/loads_bench, CPU time on a shared 2-core machine): one assembly of the basis and one LU
// per number of terms, then stations·terms operations; about 3 µs for the two-term loads on 101
// stations, about 20 µs for the converged series of up to 16 terms (sixteen LUs of size 1 … 16). All functions are pure and reentrant and may run on any thread.

#include <vector>

#include "solver/divergence.hpp"
#include "solver/galerkin.hpp"

namespace wing {

inline constexpr int kLoadStationCount = 101; // default stations of a load distribution, root and tip included

// Totals per semi-span, SI units (N, N·m, m).
struct LoadTotals {
    double lift_flexible;
    double lift_rigid;
    double root_bending_moment;
    double root_torque;    // G·J(0)·θ'(0)
    double applied_torque; // ∫ (C·θ + D) dx: equal to root_torque as the series converges
    double centre_of_lift; // root_bending_moment / lift_flexible; NaN when the lift is zero
};

// The loads of one speed. The station vectors share their length; y runs from 0 to b2 evenly, the
// last exactly b2.
struct SpanLoads {
    int terms;    // Ritz terms used (2: the two-term model)
    bool settled; // converged_span_loads: the series met kConvergedTolerance; always true otherwise
    double V;     // m/s
    double q;     // Pa
    std::vector<double> y;             // m
    std::vector<double> theta_deg;     // °
    std::vector<double> lift_flexible; // N/m
    std::vector<double> lift_rigid;    // N/m
    LoadTotals totals;
    double lift_effectiveness; // η, dimensionless
    // The bending deflection w (up, m) at the stations, from the lift (swept_wing.hpp: EI = EI_GJ·GJ,
    // clamped root, free tip); for an unswept wing the twist above does not depend on it.
    std::vector<double> deflection;
    double tip_deflection = 0.0; // m

    // The four distributions sized for `count` stations.
    void size_stations(std::size_t count) {
        for (std::vector<double>* v : {&y, &theta_deg, &lift_flexible, &lift_rigid}) v->resize(count);
    }
};

// A converged lift effectiveness and the number of terms it took.
struct ConvergedEffectiveness {
    double eta;
    int terms;
    bool settled;
};

// Every function below checks the wing as divergence.hpp describes (SolverError), and also throws
// SolverError when V is not finite or when the system is singular at that speed (V exactly at a
// divergence speed of the model), std::invalid_argument for terms outside 1 … kMaxRitzTerms or fewer
// than two stations. They compute whatever speed they are given: above the model's divergence speed the
// linear result describes no equilibrium that the wing could hold (η is then negative), and it is for
// the caller to compare V with V_D.

// The loads of the `terms`-term Ritz twist at in.V, on `stations` stations.
SpanLoads span_loads(const SolverInputs& in, int terms, int stations = kLoadStationCount);

// The loads of the converged series: the fewest terms n ≤ max_terms whose lift effectiveness, total
// lift, applied torque and tip twist all agree with the max_terms values within kConvergedTolerance
// (relative), given that the last added term changed none of them by more; otherwise max_terms terms
// with settled = false.
SpanLoads converged_span_loads(const SolverInputs& in, int max_terms = kMaxRitzTerms,
                               int stations = kLoadStationCount);

// η of the `terms`-term model at in.V, without the station values.
double lift_effectiveness(const SolverInputs& in, int terms);

// η of the converged series at in.V, by the rule of converged_span_loads applied to η alone.
ConvergedEffectiveness converged_lift_effectiveness(const SolverInputs& in, int max_terms = kMaxRitzTerms);

} // namespace wing
