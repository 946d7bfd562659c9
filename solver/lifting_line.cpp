#include "solver/lifting_line.hpp"

#include "solver/gauss_legendre.hpp"
#include "solver/ritz_basis.hpp"
#include "solver/stations.hpp"
#include "solver/wing_inputs.hpp"
#include "solver/wing_model.hpp"

#include <Eigen/Cholesky>
#include <Eigen/Eigenvalues>
#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <numbers>
#include <tuple>

namespace wing::lifting_line {
namespace {

constexpr double kPi = std::numbers::pi;

using Matrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::ColMajor, kMaxRitzTerms, kMaxRitzTerms>;
using Vector = Eigen::Matrix<double, Eigen::Dynamic, 1, Eigen::ColMajor, kMaxRitzTerms, 1>;

// Gauss-Legendre on [−1, 1] by Newton's method on Pn from the usual first guesses.
void gauss_legendre(int n, std::vector<double>& t, std::vector<double>& w) {
    t.assign(std::size_t(n), 0.0);
    w.assign(std::size_t(n), 0.0);
    for (int i = 0; i < n; ++i) {
        double x = std::cos(kPi * (i + 0.75) / (n + 0.5));
        double dp = 1.0;
        // Newton converges quadratically; once a step is below 1e-13 one more makes it exact to rounding.
        for (int iteration = 0, polish = 0; iteration < 100 && polish < 2; ++iteration) {
            double p0 = 1.0, p1 = x;
            for (int k = 2; k <= n; ++k) {
                const double p2 = ((2 * k - 1) * x * p1 - (k - 1) * p0) / k;
                p0 = p1;
                p1 = p2;
            }
            dp = n * (x * p1 - p0) / (x * x - 1.0);
            const double dx = p1 / dp;
            x -= dx;
            if (std::abs(dx) < 1e-13) ++polish;
        }
        t[std::size_t(i)] = x;
        w[std::size_t(i)] = 2.0 / ((1.0 - x * x) * dp * dp);
    }
}

// sin(n·φ) for the harmonics of a symmetry, n = first, first + 2, …, by the recurrence
// sin((n + 2)φ) = 2·cos(2φ)·sin(nφ) − sin((n − 2)φ).
template <class Out>
void harmonics(Symmetry symmetry, double phi, int count, Out out) {
    const double c2 = 2.0 * std::cos(2.0 * phi);
    double previous = symmetry == Symmetry::symmetric ? -std::sin(phi) : 0.0; // sin(−φ), sin 0
    double current = symmetry == Symmetry::symmetric ? std::sin(phi) : std::sin(2.0 * phi);
    for (int k = 0; k < count; ++k) {
        out(k, current);
        const double next = c2 * current - previous;
        previous = current;
        current = next;
    }
}

} // namespace

// ---- The lifting line --------------------------------------------------------------------------------

SpanOperator::SpanOperator(const Planform& planform, Symmetry symmetry, int points)
    : symmetry_(symmetry), span_(2.0 * planform.half_span) {
    const int n = points;
    eta_.resize(std::size_t(n));
    mu_.resize(std::size_t(n));
    Eigen::MatrixXd C(n, n);
    for (int k = 0; k < n; ++k) {
        const double phi = symmetry == Symmetry::symmetric ? (k + 1) * kPi / (2 * n) : (k + 1) * kPi / (2 * n + 1);
        const double eta = k == n - 1 && symmetry == Symmetry::symmetric ? 0.0 : std::cos(phi);
        const double mu = planform.lift_slope(eta) * planform.chord(eta) / (4.0 * span_);
        eta_[std::size_t(k)] = eta;
        mu_[std::size_t(k)] = mu;
        const double sin_phi = std::sin(phi);
        harmonics(symmetry, phi, n, [&](int m, double s) { C(k, m) = s * (1.0 + harmonic(m) * mu / sin_phi); });
    }
    lu_.compute(C);
}

Eigen::MatrixXd SpanOperator::coefficients(const Eigen::MatrixXd& angle) const {
    Eigen::MatrixXd rhs = angle;
    for (int k = 0; k < points(); ++k) rhs.row(k) *= mu_[std::size_t(k)];
    return lu_.solve(rhs);
}

double SpanOperator::lift(const Eigen::Ref<const Eigen::VectorXd>& A, double eta) const {
    const double phi = std::acos(std::clamp(eta, -1.0, 1.0));
    double sum = 0.0;
    harmonics(symmetry_, phi, points(), [&](int k, double s) { sum += A(k) * s; });
    return 4.0 * span_ * sum;
}

double SpanOperator::induced_angle(const Eigen::Ref<const Eigen::VectorXd>& A, double eta) const {
    const double phi = std::acos(std::clamp(eta, -1.0, 1.0));
    const double sin_phi = std::sin(phi);
    double sum = 0.0;
    if (sin_phi < 1e-12) { // the tip: sin(nφ)/sin φ → n
        for (int k = 0; k < points(); ++k) sum += double(harmonic(k)) * harmonic(k) * A(k);
        return sum;
    }
    harmonics(symmetry_, phi, points(), [&](int k, double s) { sum += harmonic(k) * A(k) * s; });
    return sum / sin_phi;
}

SpanRule span_rule(int points) {
    std::vector<double> t, w;
    gauss_legendre(points, t, w);
    SpanRule r;
    for (int i = 0; i < points; ++i) {
        const double phi = kPi / 4.0 * (1.0 + t[std::size_t(i)]);
        r.phi.push_back(phi);
        r.eta.push_back(std::cos(phi));
        r.w.push_back(kPi / 4.0 * w[std::size_t(i)] * std::sin(phi));
    }
    return r;
}

Planform taper_planform(const SolverInputs& in) {
    const double l0 = in.l0, l1 = in.l1, b2 = in.b2, ag = in.ag;
    return Planform{std::abs(b2), [=](double eta) { return l0 - l1 * (b2 * eta); }, [=](double) { return ag; }};
}

// ---- The Ritz model's integrals ----------------------------------------------------------------------

namespace {

struct CacheKey {
    double l0, l1, b2, ag, from, to;
    Symmetry symmetry;
    int points;
    bool operator==(const CacheKey&) const = default;
};

struct Cache {
    std::mutex mutex;
    std::vector<std::pair<CacheKey, std::shared_ptr<const RitzAero>>> entries;
};

Cache& cache() {
    static Cache c;
    return c;
}

constexpr std::size_t kCacheSize = 96; // a few planforms at every resolution of the ladder

// The span rules of the ladder's resolutions: they depend on the count of points alone, and finding the
// nodes by Newton's method costs more than all the rest of an operator (1.7 ms of 2.6 at 128 points).
// Built once per count, like the Ritz basis tables; never cleared.
const SpanRule& cached_span_rule(int points) {
    static std::mutex mutex;
    static std::vector<std::pair<int, std::unique_ptr<const SpanRule>>> rules;
    const std::lock_guard lock(mutex);
    for (const auto& [count, rule] : rules)
        if (count == points) return *rule;
    rules.emplace_back(points, std::make_unique<const SpanRule>(span_rule(points)));
    return *rules.back().second;
}

std::shared_ptr<const RitzAero> build(const SolverInputs& in, Symmetry symmetry, int points) {
    const Planform planform = taper_planform(in);
    auto r = std::make_shared<RitzAero>();
    r->points = points;
    r->symmetry = symmetry;
    r->terms = kMaxRitzTerms;
    r->b2 = in.b2;
    r->ag = in.ag;
    r->op = std::make_shared<const SpanOperator>(planform, symmetry, points);
    const SpanOperator& op = *r->op;

    // The local angles: the Ritz functions, then the angle of attack (symmetric) or the aileron and
    // the roll (antisymmetric).
    const int extras = symmetry == Symmetry::symmetric ? 1 : 2;
    const int columns = kMaxRitzTerms + extras;
    std::array<double, kMaxRitzTerms> scale, psi, phi;
    for (int j = 0; j < kMaxRitzTerms; ++j) scale[std::size_t(j)] = ritz::basis_scale(j + 1);
    auto angles_at = [&](double eta, auto&& put) {
        ritz::basis_at<kMaxRitzTerms>(1.0 - eta, kMaxRitzTerms, scale, psi, phi);
        for (int j = 0; j < kMaxRitzTerms; ++j) put(j, phi[std::size_t(j)]);
        if (symmetry == Symmetry::symmetric) {
            put(kMaxRitzTerms, 1.0);
        } else {
            put(kMaxRitzTerms, eta >= in.aileron_from && eta <= in.aileron_to ? 1.0 : 0.0);
            put(kMaxRitzTerms + 1, eta);
        }
    };
    Eigen::MatrixXd angle(points, columns);
    for (int k = 0; k < points; ++k)
        angles_at(op.stations()[std::size_t(k)], [&](int c, double v) { angle(k, c) = v; });
    if (symmetry == Symmetry::antisymmetric) {
        // The aileron's step, averaged by a hat of the stations' spacing h in φ (lifting_line_aileron.hpp):
        // a step collocated as it is would make the result jump as N moves the stations across it.
        const double h = kPi / (2 * points + 1);
        const auto below = [&](double phi_end, double phi) { // the smoothed 1 for φ < φ_end
            const double t = (phi_end - phi) / h;
            return t >= 1.0 ? 1.0 : t <= -1.0 ? 0.0 : t >= 0.0 ? 1.0 - 0.5 * (1.0 - t) * (1.0 - t) : 0.5 * (1.0 + t) * (1.0 + t);
        };
        const double phi_from = std::acos(std::clamp(in.aileron_from, 0.0, 1.0));
        const double phi_to = std::acos(std::clamp(in.aileron_to, 0.0, 1.0));
        for (int k = 0; k < points; ++k) {
            const double phi = (k + 1) * h;
            angle(k, kMaxRitzTerms) = in.aileron_to > in.aileron_from ? below(phi_from, phi) - below(phi_to, phi) : 0.0;
        }
    }
    r->A = op.coefficients(angle);

    const SpanRule& rule = cached_span_rule(2 * points + 32);
    r->W = Eigen::MatrixXd::Zero(kMaxRitzTerms, columns);
    r->lift = r->moment_arm = r->torque = Eigen::VectorXd::Zero(columns);
    const double to_lambda = 4.0 * 2.0 * planform.half_span / in.ag; // Λ = 4·b·Σ A·sin(nφ)/ag
    Eigen::RowVectorXd sines(points);
    Eigen::VectorXd basis(kMaxRitzTerms);
    for (std::size_t p = 0; p < rule.eta.size(); ++p) {
        const double eta = rule.eta[p], w = rule.w[p];
        harmonics(symmetry, rule.phi[p], points, [&](int k, double s) { sines(k) = s; });
        const Eigen::RowVectorXd lambda = to_lambda * (sines * r->A);
        const double l = planform.chord(eta);
        angles_at(eta, [&](int c, double v) {
            if (c < kMaxRitzTerms) basis(c) = v;
        });
        r->W.noalias() += (w * l) * basis * lambda;
        r->lift += w * lambda.transpose();
        r->moment_arm += (w * eta) * lambda.transpose();
        r->torque += (w * l) * lambda.transpose();
    }
    if (!r->W.allFinite() || !r->lift.allFinite())
        throw SolverError("the lifting-line analysis is not finite: an input is too large");
    return r;
}

} // namespace

std::shared_ptr<const RitzAero> ritz_aero(const SolverInputs& in, Symmetry symmetry, int points) {
    model::WingModel::of(in); // the wing's checks, before any operator is built
    const bool anti = symmetry == Symmetry::antisymmetric;
    const CacheKey key{in.l0, in.l1, in.b2, in.ag, anti ? in.aileron_from : 0.0, anti ? in.aileron_to : 0.0, symmetry, points};
    Cache& c = cache();
    {
        const std::lock_guard lock(c.mutex);
        for (const auto& [k, value] : c.entries)
            if (k == key) return value;
    }
    auto built = build(in, symmetry, points); // outside the lock: another thread may build the same
    const std::lock_guard lock(c.mutex);
    if (c.entries.size() >= kCacheSize) c.entries.erase(c.entries.begin(), c.entries.begin() + kCacheSize / 2);
    c.entries.emplace_back(key, built);
    return built;
}

namespace {
void clear_unit_cache();
}

void clear_cache() {
    Cache& c = cache();
    const std::lock_guard lock(c.mutex);
    c.entries.clear();
    clear_unit_cache();
}

// ---- Divergence --------------------------------------------------------------------------------------

namespace {

// The largest real positive μ of W·v = μ·S·v, n × n leading blocks: 1/λ of the divergence, or 0.
double largest_real_mu(const Eigen::LLT<Matrix>& llt, const Eigen::MatrixXd& W, int n) {
    Matrix C = llt.matrixL().solve(Matrix(W.topLeftCorner(n, n)));
    C = llt.matrixL().solve(Matrix(C.transpose())).transpose();
    const Eigen::EigenSolver<Matrix> solver(C, false);
    if (solver.info() != Eigen::Success) throw SolverError("the lifting-line eigenproblem did not converge");
    double best = 0.0;
    for (int k = 0; k < n; ++k) {
        const std::complex<double> mu = solver.eigenvalues()(k);
        if (mu.real() > 0.0 && std::abs(mu.imag()) <= 1e-9 * std::abs(mu.real())) best = std::max(best, mu.real());
    }
    return best;
}

// The real root λ of S·v = λ·W·v nearest σ (σ within a fraction of a percent of it, its nearest
// neighbour far away) by inverse iteration: v ← (S − σ·W)⁻¹·W·v gains the ratio of the two distances
// (some three digits) per step. Empty when it has not settled to rounding in kIterations steps or the
// root is no longer where σ says (the caller then solves the whole spectrum).
std::optional<double> nearest_root(const Matrix& S, const Matrix& W, double sigma) {
    constexpr int kIterations = 12;
    const int n = int(S.rows());
    const Eigen::PartialPivLU<Matrix> lu(Matrix(S - sigma * W));
    Vector v = Vector::Ones(n);
    double lambda = sigma;
    for (int iteration = 0; iteration < kIterations; ++iteration) {
        const Vector y = lu.solve(Vector(W * v));
        const double nu = v.dot(y) / v.dot(v); // → 1/(λ − σ)
        if (!std::isfinite(nu) || nu == 0.0) return std::nullopt;
        const double next = sigma + 1.0 / nu;
        v = y / y.norm();
        const bool settled = std::abs(next - lambda) <= 4.0 * std::numeric_limits<double>::epsilon() * std::abs(next);
        lambda = next;
        if (settled && iteration > 0) {
            if (!(lambda > 0.0) || std::abs(lambda - sigma) > 0.05 * sigma) return std::nullopt;
            return lambda;
        }
    }
    return std::nullopt;
}

// The fewest entries agreeing with the last within the tolerance, given the last step did; else empty.
std::optional<int> settled_index(const std::vector<double>& values, double tolerance) {
    const std::size_t count = values.size();
    if (count < 2) return std::nullopt;
    const double last = values.back();
    if (!std::isfinite(last) || std::abs(values[count - 2] - last) > tolerance * std::abs(last)) return std::nullopt;
    std::size_t n = count;
    while (n > 1 && std::isfinite(values[n - 2]) && std::abs(values[n - 2] - last) <= tolerance * std::abs(last)) --n;
    return int(n - 1);
}

Matrix stiffness(const model::WingModel& model, int n) {
    const auto ops = model.operators<kMaxRitzTerms, gauss::kRule19>(n);
    Matrix S(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) S(i, j) = ops.S[i][j];
    return S;
}

} // namespace

namespace {

// The divergence of a planform (l0, l1, b2, ag) with G·k·t = 1: every wing of the planform is this one
// scaled, since S ∝ G·k·t and W does not depend on it. unit[r][n − 1] = 1/√μ̂ (μ̂ the largest real μ of
// W·v = μ·S·v with G·k·t = 1), so that V = √(2·G·k·t/(b2²·ag·e·rho))·unit; NaN where μ̂ has no real
// positive value. Settling and the extrapolation are done on these unit speeds, so the report and the
// batch read the very same doubles.
struct UnitDivergence {
    std::vector<int> points;
    std::vector<std::vector<double>> unit;
    std::vector<std::optional<int>> settled_terms; // per resolution: the fewest terms within kStructuralTolerance
    std::vector<double> extrapolated;
    std::optional<double> converged; // the unit speed where both have settled
    int converged_terms = 0, converged_points = 0;
    std::vector<double> lift_slope_ratio;
};

struct UnitKey {
    double l0, l1, b2, ag;
    int max_terms;
    bool operator==(const UnitKey&) const = default;
};

struct UnitCache {
    std::mutex mutex;
    std::vector<std::pair<UnitKey, std::shared_ptr<const UnitDivergence>>> entries;
};

UnitCache& unit_cache() {
    static UnitCache c;
    return c;
}

std::shared_ptr<const UnitDivergence> unit_divergence_of(const SolverInputs& in, const model::WingModel& model, int max_terms) {
    model::WingNumbers<double> unit_numbers = model.numbers();
    unit_numbers.gkt = 1.0;
    const model::WingModel unit_model(unit_numbers);
    auto out = std::make_shared<UnitDivergence>();
    const Matrix S = stiffness(unit_model, max_terms);
    std::vector<Eigen::LLT<Matrix>> factors;
    for (int n = 1; n <= max_terms; ++n) factors.emplace_back(S.topLeftCorner(n, n));
    std::vector<double> finest; // unit speed at max_terms terms, by resolution
    std::vector<double> previous; // λ̂ = 1/μ̂ of the resolution before, by terms; NaN: none
    for (int points = kFirstPoints; points <= kMaxPoints; points *= 2) {
        const auto aero = ritz_aero(in, Symmetry::symmetric, points);
        std::vector<double> row;
        for (int n = 1; n <= max_terms; ++n) {
            // From the second resolution on, the root moves by a fraction of a percent: inverse iteration
            // shifted to the last resolution's root finds it at the cost of one LU, where the whole
            // non-symmetric spectrum costs ten times that; the full solve stays as the fallback.
            std::optional<double> lambda;
            if (!previous.empty() && std::isfinite(previous[std::size_t(n - 1)]))
                lambda = nearest_root(S.topLeftCorner(n, n), aero->W.topLeftCorner(n, n), previous[std::size_t(n - 1)]);
            if (!lambda) {
                const double mu = largest_real_mu(factors[std::size_t(n - 1)], aero->W, n);
                if (mu > 0.0) lambda = 1.0 / mu;
            }
            row.push_back(lambda ? std::sqrt(*lambda) : std::numeric_limits<double>::quiet_NaN());
        }
        previous.clear();
        for (const double u : row) previous.push_back(u * u);
        out->points.push_back(points);
        out->lift_slope_ratio.push_back(aero->lift(kMaxRitzTerms) / model.lift_integrals(1).int_l);
        const std::optional<int> settled = settled_index(row, kStructuralTolerance);
        out->settled_terms.push_back(settled ? std::optional(*settled + 1) : std::nullopt);
        finest.push_back(row.back());
        out->unit.push_back(std::move(row));
        // The error of V_D(N) falls like N⁻² (the mirrored twist has a kink at the root): Richardson's
        // step removes that term, and two extrapolations in a row that agree settle the resolution.
        const std::size_t r = finest.size();
        if (r >= 2) out->extrapolated.push_back(finest[r - 1] + (finest[r - 1] - finest[r - 2]) / 3.0);
        const std::size_t e = out->extrapolated.size();
        if (e >= 2 && settled && std::isfinite(out->extrapolated[e - 1]) &&
            std::abs(out->extrapolated[e - 1] - out->extrapolated[e - 2]) <= kAeroTolerance * out->extrapolated[e - 1]) {
            out->converged = out->extrapolated[e - 1];
            out->converged_terms = *settled + 1;
            out->converged_points = points;
            break;
        }
    }
    return out;
}

void clear_unit_cache() {
    UnitCache& c = unit_cache();
    const std::lock_guard lock(c.mutex);
    c.entries.clear();
}

// The unit divergence of the wing's planform, from the cache or computed (outside the lock).
std::shared_ptr<const UnitDivergence> unit_divergence(const SolverInputs& in, const model::WingModel& model, int max_terms) {
    const UnitKey key{in.l0, in.l1, in.b2, in.ag, max_terms};
    UnitCache& c = unit_cache();
    {
        const std::lock_guard lock(c.mutex);
        for (const auto& [k, value] : c.entries)
            if (k == key) return value;
    }
    auto built = unit_divergence_of(in, model, max_terms);
    const std::lock_guard lock(c.mutex);
    if (c.entries.size() >= kCacheSize) c.entries.erase(c.entries.begin(), c.entries.begin() + kCacheSize / 2);
    c.entries.emplace_back(key, built);
    return built;
}

// The wing's speed of a unit speed: one formula for the report and the batch.
double speed_of(double unit, const model::WingNumbers<double>& w) {
    return std::sqrt(2.0 * w.gkt / (w.b2 * w.b2 * w.ag_e * w.rho)) * unit;
}

} // namespace

Divergence analyse(const SolverInputs& in, int max_terms) {
    ritz::check_terms(max_terms);
    const model::WingModel model = model::WingModel::of(in);
    const auto& w = model.numbers();
    Divergence out;
    if (auto none = model.no_divergence()) {
        out.none = *none;
        return out;
    }
    const auto unit = unit_divergence(in, model, max_terms);
    auto speed = [&](double u) {
        const double V = speed_of(u, w);
        if (std::isinf(V)) throw SolverError("the divergence speed is beyond the range of double precision");
        return V;
    };
    out.points = unit->points;
    out.lift_slope_ratio = unit->lift_slope_ratio;
    for (std::size_t r = 0; r < unit->points.size(); ++r) {
        std::vector<double> row;
        for (const double u : unit->unit[r]) row.push_back(speed(u));
        std::optional<RitzDivergence> value;
        if (const auto n = unit->settled_terms[r]) {
            const double V = row[std::size_t(*n - 1)];
            value = RitzDivergence{*n, 0.5 * w.rho * V * V, V};
        }
        out.V_D.push_back(std::move(row));
        out.by_points.push_back(value);
    }
    for (const double u : unit->extrapolated) out.extrapolated.push_back(speed(u));
    if (unit->converged) {
        const double V = speed(*unit->converged);
        out.converged = RitzDivergence{unit->converged_terms, 0.5 * w.rho * V * V, V};
        out.converged_points = unit->converged_points;
    }
    return out;
}

// ---- Loads -------------------------------------------------------------------------------------------

namespace {

using Coefficients = std::array<double, kMaxRitzTerms>;

struct Context {
    const model::WingModel& model;
    const model::Operators<kMaxRitzTerms>& b;
    const RitzAero& aero;
    double q, lambda, alpha;
};

struct Solution {
    int n;
    Coefficients x{}, x_alpha{};
    LoadTotals totals{};
    double eta = 0, tip = 0;
};

Solution solve(const Context& c, int n) {
    const auto& w = c.model.numbers();
    const RitzAero& a = c.aero;
    const int alpha_column = kMaxRitzTerms;
    Matrix M(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) M(i, j) = c.b.S[i][j] - c.lambda * a.W(i, j);
    Eigen::Matrix<double, Eigen::Dynamic, 2, Eigen::ColMajor, kMaxRitzTerms, 2> rhs(n, 2);
    const double scale = w.b2 * w.b2 * c.q;
    for (int i = 0; i < n; ++i) {
        rhs(i, 0) = scale * (w.ag_e * w.alpha * a.W(i, alpha_column) + (w.moment - w.ag_e * w.alpha) * c.b.m[i]);
        rhs(i, 1) = scale * w.ag_e * a.W(i, alpha_column);
    }
    const Eigen::PartialPivLU<Matrix> lu(M);
    const auto sol = lu.solve(rhs).eval();
    if (lu.matrixLU().diagonal().cwiseAbs().minCoeff() == 0.0 || !sol.allFinite())
        throw SolverError("the Ritz system is singular at this speed: it is a divergence speed of the model");
    Solution s{n};
    for (int j = 0; j < n; ++j) {
        s.x[std::size_t(j)] = sol(j, 0);
        s.x_alpha[std::size_t(j)] = sol(j, 1);
    }
    auto sum = [&](const Coefficients& x, const Eigen::VectorXd& v) {
        double t = 0.0;
        for (int j = 0; j < n; ++j) t += x[std::size_t(j)] * v(j);
        return t;
    };
    const double lift_scale = c.q * w.ag * w.b2;
    const double Cmac = w.moment - w.ag_e * w.alpha;
    LoadTotals& t = s.totals;
    t.lift_rigid = lift_scale * c.alpha * a.lift(alpha_column);
    t.lift_flexible = lift_scale * (c.alpha * a.lift(alpha_column) + sum(s.x, a.lift));
    t.root_bending_moment = lift_scale * w.b2 * (c.alpha * a.moment_arm(alpha_column) + sum(s.x, a.moment_arm));
    const model::LiftIntegrals li = c.model.lift_integrals(n);
    double root = 0.0;
    for (int j = 0; j < n; ++j) root += s.x[std::size_t(j)] * li.root_psi[std::size_t(j)];
    t.root_torque = c.model.root_torsional_stiffness() * root / w.b2;
    t.applied_torque = w.b2 * c.q * (w.ag_e * (c.alpha * a.torque(alpha_column) + sum(s.x, a.torque)) + Cmac * li.int_l2);
    t.centre_of_lift = t.lift_flexible != 0.0 ? t.root_bending_moment / t.lift_flexible : std::numeric_limits<double>::quiet_NaN();
    s.eta = 1.0 + sum(s.x_alpha, a.lift) / a.lift(alpha_column);
    for (int j = 0; j < n; ++j) s.tip += s.x[std::size_t(j)] * c.b.tip[std::size_t(j)];
    return s;
}

bool agrees(double value, double reference) { return std::abs(value - reference) <= kConvergedTolerance * std::abs(reference); }

template <class Same>
std::pair<Solution, bool> converged(const Context& c, int max_terms, Same same) {
    std::vector<Solution> all;
    for (int n = 1; n <= max_terms; ++n) all.push_back(solve(c, n));
    const Solution& last = all.back();
    if (max_terms < 2 || !same(all[std::size_t(max_terms - 2)], last)) return {last, false};
    int n = max_terms;
    while (n > 1 && same(all[std::size_t(n - 2)], last)) --n;
    return {all[std::size_t(n - 1)], true};
}

template <class Body>
auto at_speed(const SolverInputs& in, int max_terms, int points, Body body) {
    ritz::check_terms(max_terms);
    const model::WingModel model = model::WingModel::of(in);
    inputs::require_speed(in);
    const auto& w = model.numbers();
    const double q = 0.5 * w.rho * in.V * in.V;
    if (!std::isfinite(q)) throw SolverError("the dynamic pressure is beyond the range of double precision");
    const auto aero = ritz_aero(in, Symmetry::symmetric, points > 0 ? points : kLoadPoints);
    const auto b = model.operators<kMaxRitzTerms, gauss::kRule19>(max_terms);
    const Context c{model, b, *aero, q, q * w.b2 * w.b2 * w.ag_e, w.alpha};
    return body(c);
}

} // namespace

SpanLoads converged_loads(const SolverInputs& in, int max_terms, int stations, int points) {
    if (stations < 2) throw std::invalid_argument("a load distribution needs at least two stations, root and tip");
    return at_speed(in, max_terms, points, [&](const Context& c) {
        const auto [sol, settled] = converged(c, max_terms, [](const Solution& x, const Solution& ref) {
            return agrees(x.eta, ref.eta) && agrees(x.totals.lift_flexible, ref.totals.lift_flexible) &&
                   agrees(x.totals.applied_torque, ref.totals.applied_torque) && agrees(x.tip, ref.tip);
        });
        const auto& w = c.model.numbers();
        // The bending deflection of the lifting line's lift is not computed yet: left empty.
        SpanLoads out{sol.n, settled, in.V, c.q, {}, {}, {}, {}, sol.totals, sol.eta, {}, 0.0};
        out.size_stations(std::size_t(stations));
        const int alpha_column = kMaxRitzTerms;
        for (int k = 0; k < stations; ++k) {
            const double y = span_station(k, stations, w.b2);
            const double eta = k == stations - 1 ? 1.0 : y / w.b2;
            const double theta = c.b.theta(sol.x, sol.n, 1.0 - eta);
            // Λ is linear: Λ[α + Σ x·φ] is one sum over the combined coefficients.
            Eigen::VectorXd A = c.aero.A.col(alpha_column) * c.alpha;
            for (int j = 0; j < sol.n; ++j) A += sol.x[std::size_t(j)] * c.aero.A.col(j);
            const double flexible = c.aero.op->lift(A, eta) / c.aero.ag;
            const auto i = std::size_t(k);
            out.y[i] = y;
            out.theta_deg[i] = theta * kDegPerRad;
            out.lift_flexible[i] = c.q * w.ag * flexible;
            out.lift_rigid[i] = c.q * w.ag * c.alpha * c.aero.lambda(alpha_column, eta);
        }
        return out;
    });
}

ConvergedEffectiveness converged_effectiveness(const SolverInputs& in, int max_terms, int points) {
    return at_speed(in, max_terms, points, [&](const Context& c) {
        const auto [sol, settled] =
            converged(c, max_terms, [](const Solution& x, const Solution& ref) { return agrees(x.eta, ref.eta); });
        return ConvergedEffectiveness{sol.eta, sol.n, settled};
    });
}

// ---- Batch -------------------------------------------------------------------------------------------

void Speeds::solve(const SolverInputs* in, std::size_t count, double* V, unsigned char* terms, bool* ok) {
    for (std::size_t i = 0; i < count; ++i) {
        ok[i] = false;
        std::optional<model::WingModel> model;
        try {
            model.emplace(model::WingModel::of(in[i]));
        } catch (const SolverError&) {
            continue;
        }
        if (model->no_divergence()) continue;
        const SolverInputs& x = in[i];
        auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
            return e.l0 == x.l0 && e.l1 == x.l1 && e.b2 == x.b2 && e.ag == x.ag;
        });
        if (found == entries_.end()) {
            Entry e{x.l0, x.l1, x.b2, x.ag, std::numeric_limits<double>::quiet_NaN(), 0};
            try {
                const auto unit = unit_divergence(x, *model, kMaxRitzTerms);
                if (unit->converged) {
                    e.unit = *unit->converged;
                    e.terms = unit->converged_terms;
                }
            } catch (const SolverError&) {
            }
            if (entries_.size() >= 4096) entries_.clear();
            entries_.push_back(e);
            found = entries_.end() - 1;
        }
        if (!std::isfinite(found->unit)) continue;
        const double v = speed_of(found->unit, model->numbers());
        if (!(v > 0.0) || !std::isfinite(v)) continue;
        V[i] = v;
        terms[i] = static_cast<unsigned char>(found->terms);
        ok[i] = true;
    }
}

} // namespace wing::lifting_line
