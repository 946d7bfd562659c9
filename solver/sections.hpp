#pragma once
// A wing in torsion given along its span by pieces: a table of sections whose values vary linearly
// between rows and step where a y is given twice, and an elastic root. The form's tapered wing with a
// root spring is the one-piece case.
//
// Equation. With y along the span (0 at the root, s at the tip), q = ½·rho·V² and the twist θ(y),
//
//     (GJ·θ')' + q·ag·e·l²·θ + q·(ag·α·e + Cmac)·l² = 0,
//     root: GJ(0)·θ'(0) = k_r·θ(0)   (θ(0) = 0 when k_r = inf),   tip: GJ·θ'(s) = 0.
//
// Across a step of GJ, l, e or ag the twist θ and the torque GJ·θ' stay continuous, θ' jumps. The
// weak form is the stationary point of
//
//     ½·∫ GJ·θ'² dy + ½·k_r·θ(0)² − ½·q·∫ ag·e·l²·θ² dy − q·∫ (ag·α·e + Cmac)·l²·θ dy,
//
// in which the root spring is a natural condition: the functions need not vanish at the root.
//
// Discretisation. The span is split into panels at every row of the table (the form's wing is one
// panel), and a panel longer than an eighth of the span into equal pieces; on each panel θ is a polynomial of degree p in a hierarchical basis: the two end (hat)
// functions, shared with the neighbouring panels so that θ is continuous, and the bubbles
// Nk = (Pk − Pk−2)/√(2·(2k − 1)), k = 2 … p, that vanish at both ends (Pk the Legendre polynomials on
// the panel mapped to −1 … 1; dNk/dξ = √((2k − 1)/2)·Pk−1, so their stiffness is nearly diagonal).
// Every distribution is a polynomial on a panel (l, e, ag, and GJ of a table linear, GJ = G·k·t·l³ of
// the form's wing cubic), so S = ∫ GJ·θi'·θj' has degree 2·p + 1 and W = ∫ ag·e·l²·θi·θj degree
// 2·p + 4 at most: a (p + 3)-point Gauss-Legendre rule on each panel integrates both exactly. Because
// the exact twist is analytic inside every panel, the series in p converges exponentially even where
// the table steps; a single polynomial over a step would converge only algebraically.
//
// Divergence is the lowest q > 0 with a non-zero solution of S·v = q·W·v: the largest μ > 0 of
// W·v = μ·S·v (S is positive definite; W is indefinite where e changes sign), solved dense up to 800
// unknowns; the unknowns of a long table are many and the matrices banded, and there the problem is
// solved by inverse iteration with S factored once (sparse LDLᵀ) until the Rayleigh quotient settles.
//
// Two-term value: the two-term model over the whole span, φ1 = 1 − u², φ2 = 1 − u³ (u = 1 − y/s) for
// the clamped root, and {1, 1 − u²} for the elastic root (θ(0) free), integrated piecewise exactly.
//
// Cost (bench/sections_bench): a dense eigenproblem per degree for the form's wing and short tables,
// a sparse factorisation and some twenty sparse solves per degree for a 10,000-row table. Everything
// here is pure and reentrant.

#include <array>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "solver/aileron.hpp"
#include "solver/divergence.hpp"
#include "solver/galerkin.hpp"
#include "solver/loads.hpp"

namespace wing::sections {

inline constexpr int kMaxDegree = 12; // highest polynomial degree per panel of the series

// The rows of a sections table, in SI units (GJ and EI in N·m², ag in 1/rad, e a fraction of l).
// y rises from 0; a y given twice is a step. EI, e and ag may be empty: then EI = EI_GJ·GJ and the
// form's e and ag hold along the span.
struct SectionTable {
    std::vector<double> y, l, GJ, EI, e, ag;
    std::size_t rows() const { return y.size(); }
};

// One panel between two break points, its distributions linear from the `a` end to the `b` end;
// GJ = gkt·l³ instead when gkt is finite (the form's wing).
struct Panel {
    double ya, yb;
    double l_a, l_b, GJ_a, GJ_b, e_a, e_b, ag_a, ag_b;
    double gkt = std::numeric_limits<double>::quiet_NaN();

    double l(double y) const { return lerp(l_a, l_b, y); }
    double GJ(double y) const {
        const double length = l(y);
        return gkt == gkt ? gkt * length * length * length : lerp(GJ_a, GJ_b, y);
    }
    double e(double y) const { return lerp(e_a, e_b, y); }
    double ag(double y) const { return lerp(ag_a, ag_b, y); }

private:
    double lerp(double a, double b, double y) const { return a + (b - a) * ((y - ya) / (yb - ya)); }
};

// A wing by panels, root first and end to end (panels[0].ya = 0, the last yb the span).
struct SpanWing {
    std::vector<Panel> panels;
    double root_spring = std::numeric_limits<double>::infinity(); // N·m/rad; inf: clamped
    double rho = 0.0;   // kg/m³
    double alpha = 0.0; // rad
    double Cmac = 0.0;
    double span() const { return panels.back().yb; }
    bool clamped() const { return !(root_spring < std::numeric_limits<double>::infinity()); }
};

// The form's tapered wing (one panel, split into eight pieces), with its root spring. Checks the wing as divergence.hpp
// describes (SolverError); a mirrored wing (b2 < 0) is refused here.
SpanWing taper_wing(const SolverInputs& in);

// Why a table describes no wing, or nothing: fewer than two rows, columns of different lengths, a y
// not rising from 0 (one repeat allowed: a step), a value not finite, l or GJ (or EI) not positive.
std::optional<std::string> table_refusal(const SectionTable& table);

// The wing of a table: its rows make the panels (a step is a break point with two values); the form's
// e, ag, alpha, Cmac, rho and root spring fill what the table does not give. Throws SolverError with
// table_refusal's reason, or the form's (inputs::checked without l0, l1, G, t, k, b2).
SpanWing table_wing(const SectionTable& table, const SolverInputs& in);

// The value of one degree p.
struct SpanDivergence {
    int degree;     // polynomial degree on each panel
    int unknowns;   // size of the eigenproblem
    double q_D, V_D; // Pa, m/s
};

// How the divergence speed answers to a scale factor on each distribution and on the root spring:
// the elasticity (s/V_D)·dV_D/ds at s = 1, exact for the eigenvector of the converged degree. GJ and
// the spring share the stiffness (their elasticities sum to ½); l, e and ag scale the aerodynamic
// moment (l² enters it, and l³ the stiffness of the form's wing). EI plays no part in an unswept wing.
struct SpanSensitivities {
    double GJ, l, e, ag, EI, root_spring;
};

struct SpanAnalysis {
    std::optional<NoDivergence> none;          // why there is no divergence; the rest is then empty
    std::vector<SpanDivergence> series;        // degree 1, 2, … until it settles or kMaxDegree
    std::optional<SpanDivergence> converged;   // the first degree that agrees with the degree before
                                               // within kConvergedTolerance (the series stops there)
    std::optional<double> two_term_q_D, two_term_V_D;
    std::optional<ModeShape> mode;             // of the last degree
    std::optional<SpanSensitivities> sensitivities;
};

inline constexpr std::string_view kNoUnstableMoment =
    "ag·e ≤ 0 along the whole span: the aerodynamic moment never turns with the twist, so no speed can "
    "overcome the torsional stiffness";

SpanAnalysis analyse(const SpanWing& wing, int max_degree = kMaxDegree);

// The converged lift effectiveness ∫ ag·l·(α + θ) dy / ∫ ag·l·α dy per unit α at speed V.
ConvergedEffectiveness lift_effectiveness(const SpanWing& wing, double V, int max_degree = kMaxDegree);

// The converged loads at speed V on `stations` evenly spaced stations (terms: the degree). The root
// torque is GJ(0)·θ'(0) of the approximation (k_r·θ(0) as it converges). Throws SolverError at a
// divergence speed of the discrete model.
SpanLoads loads(const SpanWing& wing, double V, int stations = kLoadStationCount, int max_degree = kMaxDegree);


// ---- The aileron of a wing by panels -----------------------------------------------------------------
//
// An aileron on from ≤ y ≤ to (χ = 1 there) adds cl_beta·β to the section lift coefficient and
// cm_beta·β to the moment about the aerodynamic centre; a steady roll at p adds the angle −p·y/V. With
// α = Cmac = 0, per unit β and per unit p/V the twist solves
//
//     (S − q·W)·x = q·f,   f = ∫_aileron (e·cl_beta + cm_beta)·l²·θi,
//     (S − q·W)·z = −q·g,  g = ∫ ag·e·l²·y·θi,
//
// and, with r = ∫ ag·l·y·θi, p = ∫ ag·l·θi, F_r = ∫_aileron cl_beta·l·y, F_l = ∫_aileron cl_beta·l and
// I = ∫ ag·l·y², each effectiveness flexible over rigid at the same q is
//
//     rolling_moment = 1 + r·x/F_r,   lift = 1 + p·x/F_l,   damping = 1 − r·z/I,
//     roll_rate = rolling_moment/damping.
//
// The aileron's ends are break points of the panels, so χ steps only where a panel ends and every
// integral stays a polynomial one per panel; the series in the degree then converges as fast as that of
// the divergence speed. Reversal: rolling_moment = 1 + q·rᵀ(S − q·W)⁻¹f/F_r vanishes, by the matrix
// determinant lemma, at the eigenvalues q of the non-symmetric pencil S·v = q·(W − f·rᵀ/F_r)·v; a real
// one is a reversal where the rolling moment changes sign there, and the lowest one below the
// divergence pressure of the same degree is the reversal of that degree. Half the power is gone at the
// same pencil with 2·f. Long tables (more unknowns than the dense solver takes) find the zero by a
// scan of the rolling moment below the divergence pressure and bisection.
//
// The two-term reversal uses the two functions of the two-term divergence speed over the whole span.
// The series counts degrees: ReversalValue::terms is the degree on each panel.
struct SpanAileron {
    double from = 0.0, to = 0.0;       // m along the span
    double cl_beta = 0.0, cm_beta = 0.0; // 1/rad
};

// The aileron of the form's keys (fractions of the span) on a wing of span `span`.
SpanAileron aileron_of(const SolverInputs& in, double span);

ReversalAnalysis reversal(const SpanWing& wing, const SpanAileron& aileron, int max_degree = kMaxDegree);

// The converged effectiveness at speed V: the first degree whose three values agree with the degree
// before within kConvergedTolerance of the larger of 1 and themselves. SolverError at a divergence speed
// of the discrete model.
ConvergedAileronEffectiveness aileron_effectiveness(const SpanWing& wing, const SpanAileron& aileron, double V,
                                                    int max_degree = kMaxDegree);

} // namespace wing::sections
