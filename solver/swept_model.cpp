/*
 * Assembles the swept wing's Ritz operators once and answers divergence and shape queries from
 * them. The constructor integrates Sw, Wtw, Vwt, Vww and lift_w over the 19-point rule next to the
 * wing model's torsion operators. stiffness and coupling lay these into the 2n × 2n matrices K and
 * B(τ) for any n up to the assembled count. roots reduces the pencil through K's Cholesky factor
 * and keeps the positive real dynamic pressures; twist, deflection and slope evaluate a solution x
 * = (a, c).
 */
#include "solver/swept_model.hpp"

#include <Eigen/Cholesky>
#include <Eigen/Eigenvalues>
#include <algorithm>
#include <numbers>

#include "solver/gauss_legendre.hpp"
#include "solver/ritz_basis.hpp"
#include "solver/wing_inputs.hpp"

namespace wing::swept {
namespace {

// The bending functions at the nodes of the 19-point rule, built once.
struct BendingTable {
    std::array<BendingValues, gauss::kRule19.size()> at;
};
const BendingTable& bending_table() {
    // A function-local static: the bending values are built on first use, and the language runs
    // this initialiser once even across threads. Nodes sit at s = 1 − u, the mapping the loads
    // use.
    static const BendingTable table = [] {
        BendingTable t;
        for (std::size_t p = 0; p < gauss::kRule19.size(); ++p) t.at[p] = bending_at(1.0 - gauss::kRule19[p].u, N);
        return t;
    }();
    return table;
}

} // namespace

const BendingValues& bending_at_node(std::size_t p) { return bending_table().at[p]; }

namespace {

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

} // namespace

SweptOperators::SweptOperators(const SolverInputs& in, int n)
    : model_(model::WingModel::of(in)), sweep_deg_(in.sweep_deg), n_(n) {
    ritz::check_terms(n);
    const auto& w = model_.numbers();
    b2 = w.b2;
    rho = w.rho;
    ag = w.ag;
    e_ = w.e;
    const double c = std::cos(radians(sweep_deg_));
    p_per_q = c * c * b2 * b2 * ag;
    torsion_ = model_.operators<N, gauss::kRule19>(n);
    const auto& table = ritz::basis_table<N, gauss::kRule19>();
    const auto& bending = bending_table();
    for (std::size_t p = 0; p < gauss::kRule19.size(); ++p) {
        const gauss::Node& node = gauss::kRule19[p];
        const double y = w.b2 * (1.0 - node.u);
        const double l = w.l0 - w.l1 * y;
        // Each node's weight times EI_GJ·gkt·l³ scales the curvature products. Only the leading n
        // × n block is filled; the rest keeps its zero initialiser.
        const double wEI = node.w * in.EI_GJ * w.gkt * l * l * l;
        const double wl = node.w * l, wl2 = node.w * l * l;
        const auto& phi = table.phi[p];
        const BendingValues& bv = bending.at[p];
        for (int i = 0; i < n; ++i) {
            for (int k = 0; k < n; ++k) {
                Sw[i][k] += wEI * bv.curvature[i] * bv.curvature[k];
                Wtw[i][k] += wl2 * phi[i] * bv.slope[k];
                Vwt[i][k] += wl * bv.deflection[i] * phi[k];
                Vww[i][k] += wl * bv.deflection[i] * bv.slope[k];
            }
            lift_w[i] += wl * bv.deflection[i];
        }
    }
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < n; ++k)
            if (!std::isfinite(Sw[i][k]) || !std::isfinite(Wtw[i][k]) || !std::isfinite(Vwt[i][k]) || !std::isfinite(Vww[i][k]))
                throw SolverError("the divergence analysis is not finite: an input is too large");
}

std::optional<NoDivergence> SweptOperators::no_divergence_at(double sweep_deg) const {
    // Unswept, the wing model's own reasons apply. Otherwise only a zero lift slope or zero
    // density gives one, and nullopt means roots must be searched.
    if (sweep_deg == 0.0) return model_.no_divergence();
    // A swept wing may diverge in bending alone (forward sweep, e = 0): only no lift or no air rule it out.
    if (ag == 0.0) return inputs::MomentGrowsWithTwist::none;
    if (rho == 0.0) return inputs::AirPresent::none;
    return std::nullopt;
}

Matrix SweptOperators::stiffness(int n) const {
    Matrix K = Matrix::Zero(2 * n, 2 * n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // The off-diagonal blocks stay zero: twist and bending couple only through B.
            K(i, j) = torsion_.S[i][j];
            K(n + i, n + j) = Sw[i][j];
        }
    return K;
}

Matrix SweptOperators::coupling(int n, double tau) const {
    Matrix B(2 * n, 2 * n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // Every entry is linear in τ, so B(τ) = B(0) − τ·(B(0) − B(1)), the form the root
            // tracker differentiates.
            B(i, j) = e_ * torsion_.W[i][j];
            B(i, n + j) = -tau * e_ * Wtw[i][j];
            B(n + i, j) = b2 * Vwt[i][j];
            B(n + i, n + j) = -tau * b2 * Vww[i][j];
        }
    return B;
}

std::vector<double> SweptOperators::roots(int n, double sweep_deg, std::optional<Root>* lowest) const {
    if (n > n_) throw std::invalid_argument("more functions than were assembled");
    const double lambda = radians(sweep_deg);
    const double c = std::cos(lambda), tau = std::tan(lambda);
    const double to_p = c * c * b2 * b2 * ag; // p per pascal of q
    // K = L·Lᵀ block by block; the problem B·x = μ·K·x is then the standard one of L⁻¹·B·L⁻ᵀ.
    const Matrix K = stiffness(n);
    const Eigen::LLT<Matrix> llt(K);
    if (llt.info() != Eigen::Success) throw SolverError("the swept wing's stiffness is not positive definite");
    Matrix C = llt.matrixL().solve(coupling(n, tau));
    C = llt.matrixL().solve(Matrix(C.transpose())).transpose();
    const Eigen::EigenSolver<Matrix> solver(C, lowest != nullptr);
    if (solver.info() != Eigen::Success) throw SolverError("the swept wing's eigenproblem did not converge");
    std::vector<double> qs;
    int best = -1;
    double best_q = 0.0;
    // Example: with a largest |μ| of 2, any |μ| ≤ 2e-12 is dropped before the division, which
    // would otherwise yield a huge spurious q.
    const double zero = rounding_zero(solver.eigenvalues());
    for (int i = 0; i < 2 * n; ++i) {
        const auto mu = solver.eigenvalues()(i);
        // A real eigenvalue of the real Schur form has an imaginary part of exactly zero.
        if (mu.imag() != 0.0 || std::abs(mu.real()) <= zero) continue;
        // Since μ = 1/p, q = 1/(μ·to_p); μ = 0.5 and to_p = 4 give q = 0.5. Negative μ give
        // negative q, which the next test skips.
        const double q = (1.0 / mu.real()) / to_p;
        if (!(q > 0.0) || !std::isfinite(q)) continue;
        qs.push_back(q);
        // The index of the smallest q is kept, because its eigenvector must be fetched after qs is
        // sorted.
        if (best < 0 || q < best_q) {
            best = i;
            best_q = q;
        }
    }
    std::sort(qs.begin(), qs.end());
    if (lowest && best >= 0) {
        // The vector belongs to L⁻¹·B·L⁻ᵀ; solving Lᵀ·x = y maps it back. With no positive real
        // root, *lowest is left empty.
        const Vector y = solver.eigenvectors().col(best).real();
        *lowest = Root{best_q, llt.matrixU().solve(y)};
    }
    return qs;
}

std::vector<double> SweptOperators::real_roots(int n, double sweep_deg) const { return roots(n, sweep_deg, nullptr); }

std::optional<Root> SweptOperators::lowest_root(int n, bool with_mode) const {
    std::optional<Root> root;
    if (with_mode) {
        roots(n, sweep_deg_, &root);
        return root;
    }
    const auto qs = roots(n, sweep_deg_, nullptr);
    if (qs.empty()) return std::nullopt;
    return Root{qs.front(), {}};
}

double SweptOperators::twist(const Vector& x, int n, double u) const {
    std::array<double, N> a{};
    // Copies the n twist coefficients into a zero-filled array of N, the length torsion_.theta
    // takes.
    for (int j = 0; j < n; ++j) a[j] = x(j);
    return torsion_.theta(a, n, u);
}

double SweptOperators::deflection(const Vector& x, int n, double s) const {
    // Rebuilt per call rather than read from the node table, since s may be any span position.
    const BendingValues b = bending_at(s, n);
    double sum = 0.0;
    for (int k = 0; k < n; ++k) sum += x(n + k) * b.deflection[k];
    return sum;
}

double SweptOperators::slope(const Vector& x, int n, double s) const {
    const BendingValues b = bending_at(s, n);
    double sum = 0.0;
    for (int k = 0; k < n; ++k) sum += x(n + k) * b.slope[k];
    return sum;
}

} // namespace wing::swept
