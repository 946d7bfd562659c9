#include "solver/divergence.hpp"

#include "solver/gauss_legendre.hpp"
#include "solver/stations.hpp"
#include "solver/swept_model.hpp"
#include "solver/swept_wing.hpp"
#include "solver/wing_inputs.hpp"
#include "solver/wing_model.hpp"

#include <Eigen/Cholesky>
#include <Eigen/Eigenvalues>
#include <Eigen/LU>
#include <algorithm>
#include <cstring>
#include <limits>
#include <cmath>
#include <numbers>
#include <span>
#include <stdexcept>
#include <string>

namespace wing {
namespace {

using model::Operators;
using model::WingModel;

// Dynamic pressure and speed from the eigenvalue λ = q·b2²·ag·e of S·v = λ·W·v.
std::pair<double, double> pressure_and_speed(const WingModel& model, double lambda) {
    const auto& w = model.numbers();
    const double q = lambda / (w.b2 * w.b2 * w.ag_e);
    const double V = std::sqrt(2.0 * q / w.rho);
    if (!(q > 0.0) || !std::isfinite(q) || !std::isfinite(V))
        throw SolverError("the divergence speed is beyond the range of double precision");
    return {q, V};
}

// ---- Two-term model --------------------------------------------------------------------------------

// a·b − c·d with one rounding error (Kahan): the product c·d is split exactly by a fused multiply-add.
double diff_of_products(double a, double b, double c, double d) {
    const double cd = c * d;
    const double err = std::fma(-c, d, cd);
    return std::fma(a, b, -cd) + err;
}

// det(S − λ·W) = detW·λ² − β·λ + detS, for the two-term basis. Changing from the program's own basis
// {1 − u², 1 − u³} to the integrated-Legendre pair multiplies the determinant by a constant, so the
// roots are those of the program's model; the Legendre pair is far less correlated, so β and the
// determinants lose fewer digits.
struct TwoTermQuadratic {
    Operators<2> basis;
    double detS, detW, beta;
    double lambda1, lambda2; // the roots, λ1 ≤ λ2, both positive
};

TwoTermQuadratic two_term_quadratic(const WingModel& model) {
    TwoTermQuadratic t;
    t.basis = model.operators<2, gauss::kRule5>(2);
    const auto& S = t.basis.S;
    const auto& W = t.basis.W;
    t.detS = diff_of_products(S[0][0], S[1][1], S[0][1], S[0][1]);
    t.detW = diff_of_products(W[0][0], W[1][1], W[0][1], W[0][1]);
    t.beta = std::fma(W[0][0], S[1][1], std::fma(W[1][1], S[0][0], -2.0 * W[0][1] * S[0][1]));
    // S and W are positive definite, so the roots are real and positive; a discriminant below zero is
    // rounding of a double root.
    const double disc = std::max(0.0, diff_of_products(t.beta, t.beta, 4.0 * t.detW, t.detS));
    const double big = t.beta + std::sqrt(disc);
    t.lambda1 = 2.0 * t.detS / big;
    t.lambda2 = big / (2.0 * t.detW);
    return t;
}

DivergenceResult two_term_result(const WingModel& model) {
    if (auto none = model.no_divergence()) return *none;
    const auto [q, V] = pressure_and_speed(model, two_term_quadratic(model).lambda1);
    return TwoTermDivergence{q, V};
}

int sign(double v) { return (v > 0.0) - (v < 0.0); }

std::optional<long> sweep_report(const WingModel& model) {
    const auto& w = model.numbers();
    // D = q·moment·l² is then exactly zero at every step, and so is every tip twist.
    if (w.moment == 0.0 || w.rho == 0.0) return std::nullopt;
    const TwoTermQuadratic t = two_term_quadratic(model);
    const auto& S = t.basis.S;
    const auto& W = t.basis.W;
    const auto& m = t.basis.m;
    const auto& h = t.basis.tip;
    // With M = S − λ·W (λ = q·b2²·ag·e) the twist coefficients solve M·a = b2²·q·moment·m, so the
    // tip twist hᵀa is q·moment·hᵀ·adj(M)·m/det M up to a positive factor; hᵀ·adj(M)·m = n0 − λ·n1.
    auto adj_form = [&](const std::array<std::array<double, 2>, 2>& X) {
        return h[0] * (X[1][1] * m[0] - X[0][1] * m[1]) + h[1] * (X[0][0] * m[1] - X[0][1] * m[0]);
    };
    const double n0 = adj_form(S);
    const double n1 = adj_form(W);
    const double lambda_n = n1 != 0.0 ? n0 / n1 : 0.0;
    const double to_lambda = w.b2 * w.b2 * w.ag_e; // λ per pascal of q

    auto tip_sign = [&](double q) {
        const double lambda = q * to_lambda;
        const int numerator = n1 != 0.0 ? sign(n1) * sign(lambda_n - lambda) : sign(n0);
        const int det = sign(lambda - t.lambda1) * sign(lambda - t.lambda2);
        return sign(w.moment) * numerator * det;
    };
    auto speed_sign = [&](long V) {
        const double v = double(V);
        return tip_sign(0.5 * w.rho * v * v);
    };

    // The tip twist changes sign only at these critical speeds.
    std::array<double, 3> critical{};
    int count = 0;
    auto add_critical = [&](double lambda) {
        if (to_lambda == 0.0) return;
        const double q = lambda / to_lambda;
        if (q > 0.0 && std::isfinite(q)) critical[count++] = std::sqrt(2.0 * q / w.rho);
    };
    add_critical(t.lambda1);
    add_critical(t.lambda2);
    if (n1 != 0.0) add_critical(lambda_n);
    for (int i = 1; i < count; ++i) // at most three: an insertion sort
        for (int j = i; j > 0 && critical[j] < critical[j - 1]; --j) std::swap(critical[j], critical[j - 1]);

    // Every step so far had the sign of the positive reference, so the sweep reports at the first
    // whole speed whose tip is negative: 1 m/s, or the first whole speed past a critical speed.
    if (speed_sign(1) < 0) return 1;
    for (int i = 0; i < count; ++i) {
        const double Vc = critical[i];
        if (Vc < 1.0) continue;
        if (!(Vc < double(kSweepLastSpeed))) break;
        const long n = long(std::floor(Vc)) + 1;
        if (speed_sign(n) < 0) return n;
    }
    return std::nullopt;
}

// ---- Ritz series -----------------------------------------------------------------------------------

using Matrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::ColMajor, kMaxRitzTerms, kMaxRitzTerms>;
using Vector = Eigen::Matrix<double, Eigen::Dynamic, 1, Eigen::ColMajor, kMaxRitzTerms, 1>;
using Operators16 = Operators<kMaxRitzTerms>;

// A rise of V_D from one term more that is no larger than this (relative) is rounding.
constexpr double kRoundingRise = 1e-13;

Matrix leading(const std::array<std::array<double, kMaxRitzTerms>, kMaxRitzTerms>& A, int n) {
    Matrix M(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) M(i, j) = A[i][j];
    return M;
}

struct RitzMode {
    RitzDivergence value;
    std::array<double, kMaxRitzTerms> vector{}; // coefficients of the mode, zero beyond its terms
};

// The N-term value from the leading N × N blocks: W·v = μ·S·v, the largest μ being 1/λ.
RitzMode ritz_mode(const WingModel& model, const Operators16& b, int n, bool with_vector) {
    const Eigen::GeneralizedSelfAdjointEigenSolver<Matrix> solver(
        leading(b.W, n), leading(b.S, n), with_vector ? Eigen::ComputeEigenvectors : Eigen::EigenvaluesOnly);
    if (solver.info() != Eigen::Success) throw SolverError("the Ritz eigenproblem did not converge");
    const double mu = solver.eigenvalues()(n - 1);
    if (!(mu > 0.0)) throw SolverError("the Ritz eigenproblem has no positive eigenvalue");
    const auto [q, V] = pressure_and_speed(model, 1.0 / mu);
    RitzMode r{RitzDivergence{n, q, V}, {}};
    if (with_vector)
        for (int j = 0; j < n; ++j) r.vector[j] = solver.eigenvectors()(j, n - 1);
    return r;
}

ModeShape mode_shape(const WingModel& model, const Operators16& b, const RitzMode& mode) {
    const double b2 = model.numbers().b2;
    ModeShape shape{};
    double largest = 0.0;
    for (int k = 0; k < kModeStationCount; ++k) {
        const double x = span_station(k, kModeStationCount, b2);
        shape.x[k] = x;
        shape.theta[k] = b.theta(mode.vector, mode.value.terms, 1.0 - x / b2);
        largest = std::max(largest, std::abs(shape.theta[k]));
    }
    const double scale = (shape.theta.back() < 0.0 ? -1.0 : 1.0) / largest;
    for (double& v : shape.theta) v *= scale;
    return shape;
}

// The values of the series N = 1 … max_terms from one assembly b; the two-term mode kept in *two_term
// when asked for.
std::vector<RitzDivergence> series_values(const WingModel& model, const Operators16& b, int max_terms,
                                          std::optional<RitzMode>* two_term) {
    std::vector<RitzDivergence> values;
    values.reserve(std::size_t(max_terms));
    for (int n = 1; n <= max_terms; ++n) {
        RitzMode mode = ritz_mode(model, b, n, two_term && n == 2);
        if (two_term && n == 2) *two_term = mode;
        // In exact arithmetic V_D(N) never rises (each basis contains the last). Once the series has
        // converged, eigenproblems of different sizes scatter by a few units in the last place; a rise
        // that small is rounding, and the series keeps the lower value. A larger rise is left to show.
        if (!values.empty() && mode.value.V_D > values.back().V_D &&
            mode.value.V_D <= values.back().V_D * (1.0 + kRoundingRise)) {
            mode.value.q_D = values.back().q_D;
            mode.value.V_D = values.back().V_D;
        }
        values.push_back(mode.value);
    }
    return values;
}

// The same values as series_values, for the batch's tapers, by a cheaper route. S = L·Lᵀ once; the
// N-term problem W·v = μ·S·v is then the standard problem of the leading N × N block of
// C = L⁻¹·W·L⁻ᵀ (L is lower triangular, so the leading block of L is the factor of the leading block
// of S). Only the largest μ of each block is wanted, and it is well separated from the next (the
// torsion modes' eigenvalues grow like the square of their number, so μ2/μ1 ≲ 1/4): the power method
// started from the previous block's vector, one zero appended, reaches it in a few products, where a
// full eigensolver would cost ten times more for every block. The Rayleigh quotient is accurate to
// rounding once the vector is, so the values agree with series_values' to a few units in the last
// place. Empty when an iteration does not settle (the caller then asks series_values).
std::optional<std::vector<RitzDivergence>> series_values_by_power(const WingModel& model, const Operators16& b,
                                                                  int max_terms) {
    const Eigen::LLT<Matrix> llt(leading(b.S, max_terms));
    if (llt.info() != Eigen::Success) return std::nullopt;
    Matrix C = llt.matrixL().solve(leading(b.W, max_terms));
    C = llt.matrixL().solve(Matrix(C.transpose()));
    std::vector<RitzDivergence> values;
    values.reserve(std::size_t(max_terms));
    Vector v = Vector::Ones(1);
    for (int n = 1; n <= max_terms; ++n) {
        if (n > 1) {
            v.conservativeResize(n);
            v(n - 1) = 0.0;
        }
        const auto block = C.topLeftCorner(n, n);
        double mu = 0.0;
        bool settled = false;
        for (int iteration = 0; iteration < 200 && !settled; ++iteration) {
            const Vector y = block * v;
            const double next = v.dot(y) / v.squaredNorm();
            settled = std::abs(next - mu) <= 4.0 * std::numeric_limits<double>::epsilon() * next;
            mu = next;
            v = y / y.norm();
        }
        if (!settled || !(mu > 0.0)) return std::nullopt;
        const auto [q, V] = pressure_and_speed(model, 1.0 / mu);
        RitzDivergence value{n, q, V};
        // As series_values: a rise within rounding keeps the value of one term fewer.
        if (!values.empty() && value.V_D > values.back().V_D && value.V_D <= values.back().V_D * (1.0 + kRoundingRise)) {
            value.q_D = values.back().q_D;
            value.V_D = values.back().V_D;
        }
        values.push_back(value);
    }
    return values;
}

// Converged once the last term changed V_D by no more than the tolerance; the value is then that of
// the fewest terms that already agree with the last one.
std::optional<RitzDivergence> converged_value(const std::vector<RitzDivergence>& values) {
    const std::size_t count = values.size();
    const double last = values.back().V_D;
    const double tolerance = kConvergedTolerance * last;
    if (count < 2 || std::abs(values[count - 2].V_D - last) > tolerance) return std::nullopt;
    std::size_t n = count;
    while (n > 1 && std::abs(values[n - 2].V_D - last) <= tolerance) --n;
    return values[n - 1];
}


// ---- Swept wings (swept_wing.hpp): the coupled bending-torsion series answers for them -------------

DivergenceResult swept_two_term(const SolverInputs& in) {
    const RitzResult two = swept_ritz_divergence(in, 2);
    if (const auto* none = std::get_if<NoDivergence>(&two)) {
        if (none->cause == NoDivergenceCause::swept_no_real_root)
            return NoDivergence{NoDivergenceCause::swept_no_real_root, kNoTwoTermRootReason};
        return *none;
    }
    const auto& v = std::get<RitzDivergence>(two);
    return TwoTermDivergence{v.q_D, v.V_D};
}

SeriesResult swept_series(const SolverInputs& in, int max_terms) {
    const SweptResult swept = swept_divergence(in, max_terms);
    if (const auto* none = std::get_if<NoDivergence>(&swept)) return *none;
    const auto& d = std::get<SweptDivergence>(swept);
    // The lowest value the series reached at its last term; a last term without a real root leaves
    // the series without a value to give.
    if (const auto* last = std::get_if<RitzDivergence>(&d.series.back())) return SeriesDivergence{d.converged, *last};
    if (d.converged) return SeriesDivergence{d.converged, *d.converged};
    return swept::kNoRealRoot;
}

DivergenceAnalysis swept_analysis(const SolverInputs& in, int max_terms) {
    const WingModel model = WingModel::of(in);
    // The stepped sweep is the form's straight wing's, which the plots draw whatever the sweep.
    DivergenceAnalysis out{swept_two_term(in), sweep_report(model), {}, {}, {}, {}, {}, {}};
    const SweptResult swept = swept_divergence(in, std::max(max_terms, 2));
    if (const auto* none = std::get_if<NoDivergence>(&swept)) {
        out.series.assign(std::size_t(max_terms), *none);
        return out;
    }
    const auto& d = std::get<SweptDivergence>(swept);
    out.series.assign(d.series.begin(), d.series.begin() + max_terms);
    out.two_term_mode = d.two_term_mode;
    if (max_terms == int(d.series.size())) {
        out.converged = d.converged;
        out.converged_mode = d.converged_mode;
    }
    if (out.converged) {
        if (const auto* two = std::get_if<TwoTermDivergence>(&out.two_term))
            out.two_term_error_percent = (two->V_D - out.converged->V_D) / out.converged->V_D * 100.0;
        if (model.uniform()) out.closed_form_V_D = uniform_swept_divergence(in, out.converged->V_D);
    }
    return out;
}

} // namespace

SeriesResult converged_divergence(const SolverInputs& in, int max_terms) {
    ritz::check_terms(max_terms);
    if (is_swept(in)) return swept_series(in, max_terms);
    const WingModel model = WingModel::of(in);
    if (auto none = model.no_divergence()) return *none;
    const Operators16 b = model.operators<kMaxRitzTerms, gauss::kRule19>(max_terms);
    const std::vector<RitzDivergence> values = series_values(model, b, max_terms, nullptr);
    return SeriesDivergence{converged_value(values), values.back()};
}

ConvergedSpeeds::ConvergedSpeeds() : slots_(kSlots) {}

const ConvergedSpeeds::Taper& ConvergedSpeeds::taper(double r) {
    std::uint64_t bits;
    std::memcpy(&bits, &r, sizeof bits);
    // Open addressing with linear probing, kept at most half full: a grid's tapers stay until the
    // table fills, then it starts afresh (a table that only kept the latest taper of each slot would
    // lose two tapers of a grid to each other at every pass over the grid).
    const std::size_t mask = kSlots - 1;
    std::size_t index = (bits * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits); // Fibonacci hashing
    for (; slots_[index].key != kEmpty; index = (index + 1) & mask)
        if (slots_[index].key == bits) return slots_[index];
    if (used_ == kSlots / 2) {
        std::fill(slots_.begin(), slots_.end(), Taper{});
        used_ = 0;
        index = (bits * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits);
    }
    // The unit wing of this taper: tip section, span, G·k·t and ag·e all one, so that q = λ.
    const WingModel unit(inputs::WingNumbers<double>{
        .b2 = 1.0, .l0 = 1.0 + r, .l1 = r, .gkt = 1.0, .ag = 1.0, .e = 1.0, .ag_e = 1.0, .alpha = 0.0, .moment = 0.0, .rho = 1.0});
    const Operators16 b = unit.operators<kMaxRitzTerms, gauss::kRule19>(kMaxRitzTerms);
    auto values = series_values_by_power(unit, b, kMaxRitzTerms);
    if (!values) values = series_values(unit, b, kMaxRitzTerms, nullptr);
    const auto converged = converged_value(*values);
    Taper& slot = slots_[index];
    slot.key = bits;
    slot.mu = converged ? converged->q_D : std::numeric_limits<double>::quiet_NaN();
    slot.terms = converged ? static_cast<unsigned char>(converged->terms) : 0;
    ++used_;
    return slot;
}

void ConvergedSpeeds::solve(std::span<const SolverInputs> in, double* V, unsigned char* terms, Outcome* outcome) {
    for (std::size_t i = 0; i < in.size(); ++i) {
        outcome[i] = Outcome::alone;
        if (is_swept(in[i])) continue; // the coupled series has no taper scaling: solved alone
        std::optional<WingModel> model;
        try {
            model.emplace(WingModel::of(in[i]));
        } catch (const SolverError&) {
            continue;
        }
        if (model->no_divergence()) continue;
        const auto& w = model->numbers();
        // The same tip section as the checks; G·k·t·A > 0 there, and r > −1.
        const double tip = model->tip_section_length();
        const double r = (w.l0 - tip) / tip;
        if (!std::isfinite(r)) continue;
        const Taper* t;
        try {
            t = &taper(r);
        } catch (const SolverError&) {
            continue; // a taper too steep for double precision: the wing itself tells why
        }
        if (t->terms == 0) {
            outcome[i] = Outcome::not_settled;
            continue;
        }
        const double q = w.gkt * tip * t->mu / (w.b2 * w.b2 * w.ag_e);
        const double v = std::sqrt(2.0 * q / w.rho);
        if (!(q > 0.0) || !std::isfinite(q) || !std::isfinite(v)) continue;
        V[i] = v;
        terms[i] = t->terms;
        outcome[i] = Outcome::solved;
    }
}

DivergenceResult two_term_divergence(const SolverInputs& in) {
    if (is_swept(in)) return swept_two_term(in);
    return two_term_result(WingModel::of(in));
}

std::optional<long> sweep_report_speed(const SolverInputs& in) { return sweep_report(WingModel::of(in)); }

RitzResult ritz_divergence(const SolverInputs& in, int terms) {
    ritz::check_terms(terms);
    if (is_swept(in)) return swept_ritz_divergence(in, terms);
    const WingModel model = WingModel::of(in);
    if (auto none = model.no_divergence()) return *none;
    return ritz_mode(model, model.operators<kMaxRitzTerms, gauss::kRule19>(terms), terms, false).value;
}

TwistSeries ritz_twist(const SolverInputs& in, int terms) {
    ritz::check_terms(terms);
    const WingModel model = WingModel::of(in);
    inputs::require_speed(in);
    const auto& w = model.numbers();
    const Operators16 b = model.operators<kMaxRitzTerms, gauss::kRule19>(terms);
    // (S − λ·W)·a = b2²·q·(ag·α·e + Cmac)·m, the system K·a = f multiplied by −b2.
    const double q = 0.5 * w.rho * in.V * in.V;
    const double lambda = q * w.b2 * w.b2 * w.ag_e;
    const Matrix M = leading(b.S, terms) - lambda * leading(b.W, terms);
    Vector rhs(terms);
    for (int j = 0; j < terms; ++j) rhs(j) = w.b2 * w.b2 * q * w.moment * b.m[j];
    const Eigen::PartialPivLU<Matrix> lu(M);
    const Vector a = lu.solve(rhs);
    if (lu.matrixLU().diagonal().cwiseAbs().minCoeff() == 0.0 || !a.allFinite())
        throw SolverError("the Ritz system is singular at this speed");

    std::array<double, kMaxRitzTerms> coeff{};
    for (int j = 0; j < terms; ++j) coeff[j] = a(j);
    TwistSeries out{};
    for (int k = 0; k < kStationCount; ++k) {
        const double x = span_station(k, kStationCount, w.b2);
        out.x[k] = x;
        out.y[k] = b.theta(coeff, terms, 1.0 - x / w.b2) * kDegPerRad;
    }
    return out;
}

DivergenceAnalysis analyse_divergence(const SolverInputs& in, int max_terms) {
    ritz::check_terms(max_terms);
    if (is_swept(in)) return swept_analysis(in, max_terms);
    const WingModel model = WingModel::of(in);
    const auto& w = model.numbers();
    DivergenceAnalysis out{two_term_result(model), sweep_report(model), {}, {}, {}, {}, {}, {}};
    if (auto none = model.no_divergence()) {
        out.series.assign(std::size_t(max_terms), *none);
        return out;
    }
    // One assembly serves every N: the N-term matrices are the leading blocks of the largest.
    const Operators16 b = model.operators<kMaxRitzTerms, gauss::kRule19>(std::max(max_terms, 2));
    std::optional<RitzMode> two_term_mode;
    const std::vector<RitzDivergence> values = series_values(model, b, max_terms, &two_term_mode);
    out.series.assign(values.begin(), values.end());
    if (!two_term_mode) two_term_mode = ritz_mode(model, b, 2, true);
    out.two_term_mode = mode_shape(model, b, *two_term_mode);

    if (const auto converged = converged_value(values)) {
        out.converged = *converged;
        // An eigenvector is only as accurate as the square root of its eigenvalue's accuracy: the
        // shape comes from every term, not from the fewest that settle V_D.
        out.converged_mode = mode_shape(model, b, ritz_mode(model, b, max_terms, true));
        if (const auto* two = std::get_if<TwoTermDivergence>(&out.two_term))
            out.two_term_error_percent = (two->V_D - out.converged->V_D) / out.converged->V_D * 100.0;
    }
    if (model.uniform()) {
        // G·J·θ'' + q·ag·e·l0²·θ = 0 with θ(0) = 0, θ'(b2) = 0 first has a non-zero solution
        // sin(λ·x) at λ·b2 = π/2, λ² = q·ag·e/(G·k·t·l0).
        const double half_wave = std::numbers::pi / (2.0 * w.b2);
        const double q = half_wave * half_wave * w.gkt * w.l0 / w.ag_e;
        out.closed_form_V_D = std::sqrt(2.0 * q / w.rho);
    }
    return out;
}

} // namespace wing
