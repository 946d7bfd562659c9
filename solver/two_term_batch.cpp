// The rules and the model's node values are templates over the number type; here they are
// instantiated for vectors of four doubles, which they return by value. GCC notes that such a return
// would pass differently without AVX: every one of them is inlined into the AVX2 function (always_inline,
// a compile error otherwise), so no call crosses that boundary.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "solver/divergence.hpp"

#include "solver/gauss_legendre.hpp"
#include "solver/ritz_basis.hpp"
#include "solver/swept_wing.hpp"
#include "solver/wing_inputs.hpp"
#include "solver/wing_model.hpp"

#include <array>
#include <utility>
#include <variant>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define WING_HAVE_AVX2_PATH 1
#endif

namespace wing {
namespace {

// The root of one wing as two_term_divergence finds it, or false for a wing it does not give a speed.
bool one_speed(const SolverInputs& in, double& V) {
    try {
        const DivergenceResult r = two_term_divergence(in);
        if (const auto* d = std::get_if<TwoTermDivergence>(&r)) {
            V = d->V_D;
            return true;
        }
    } catch (const SolverError&) {
    }
    return false;
}

#ifdef WING_HAVE_AVX2_PATH

// Four wings at a time, each lane the very operations of the scalar root in the same order: the
// rules and the normalisation of wing_inputs.hpp and the model's values at a node (wing_model.hpp),
// instantiated for four lanes, then the sums of operators<2, kRule5>, the quadratic's smaller root and
// pressure_and_speed. IEEE arithmetic gives the same double in a lane as in a scalar register, a fused
// multiply-add the same as std::fma, and the build never contracts a·b + c on its own. A lane that the
// scalar path would refuse or answer with a reason (a rule of the wing broken, no divergence to look
// for, an overflow) is marked slow; the caller asks two_term_divergence about it.

// Four doubles: __m256d without its may_alias attribute, which a template argument would drop.
typedef double V4 __attribute__((vector_size(32)));

// Four wings side by side: each input of kModelInputs as the vector of their four values, read once.
// A rule that read any other input would not compile here (model_input_index).
struct FourWings {
    std::array<V4, inputs::kModelInputs.size()> lanes;
};
template <std::size_t... I>
[[gnu::always_inline]] inline FourWings gather(const SolverInputs* w, std::index_sequence<I...>) {
    constexpr auto& list = inputs::kModelInputs;
    return {{V4{w[0].*list[I].field, w[1].*list[I].field, w[2].*list[I].field, w[3].*list[I].field}...}};
}
template <auto Field>
[[gnu::always_inline]] inline V4 value(const FourWings& four) {
    return four.lanes[inputs::model_input_index(Field)];
}

[[gnu::target("avx2,fma")]] inline V4 all(double v) { return _mm256_set1_pd(v); }
[[gnu::target("avx2,fma")]] inline V4 finite(V4 v) {
    return _mm256_cmp_pd(_mm256_sub_pd(v, v), _mm256_setzero_pd(), _CMP_EQ_OQ);
}
// −v by its sign bit, as the unary minus does (0 − v would turn −0 into +0).
[[gnu::target("avx2,fma")]] inline V4 negated(V4 v) { return _mm256_xor_pd(v, _mm256_set1_pd(-0.0)); }
// diff_of_products: a·b − c·d with one rounding error.
[[gnu::target("avx2,fma")]] inline V4 diff_of_products(V4 a, V4 b, V4 c, V4 d) {
    const V4 cd = _mm256_mul_pd(c, d);
    const V4 err = _mm256_fmadd_pd(negated(c), d, cd);
    return _mm256_add_pd(_mm256_fmadd_pd(a, b, negated(cd)), err);
}

[[gnu::target("avx2,fma")]] void speeds_avx2(const SolverInputs* in, std::size_t count, double* V, bool* fast) {
    const auto& table = ritz::basis_table<2, gauss::kRule5>();
    const V4 zero = _mm256_setzero_pd();
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const FourWings four = gather(in + i, std::make_index_sequence<inputs::kModelInputs.size()>());
        // The wing's rules and the divergence rules, as checked() and no_divergence() apply them.
        const inputs::WingNumbers<V4> w = inputs::normalise(four);
        V4 ok = V4(inputs::both(inputs::accepted(four), inputs::may_diverge(w)));

        // operators<2, kRule5>: S, W and m summed node by node.
        V4 S00 = zero, S01 = zero, S11 = zero, W00 = zero, W01 = zero, W11 = zero, m0 = zero, m1 = zero;
        for (std::size_t p = 0; p < gauss::kRule5.size(); ++p) {
            const V4 psi0 = all(table.psi[p][0]), psi1 = all(table.psi[p][1]);
            const V4 phi0 = all(table.phi[p][0]), phi1 = all(table.phi[p][1]);
            const model::NodeValues<V4> v = model::at_node(w, gauss::kRule5[p]);
            const V4 wA = v.w_GJ;
            const V4 wl2 = v.w_l2;
            const V4 a_psi0 = _mm256_mul_pd(wA, psi0), l2_phi0 = _mm256_mul_pd(wl2, phi0);
            S00 = _mm256_add_pd(S00, _mm256_mul_pd(a_psi0, psi0));
            W00 = _mm256_add_pd(W00, _mm256_mul_pd(l2_phi0, phi0));
            S01 = _mm256_add_pd(S01, _mm256_mul_pd(a_psi0, psi1));
            W01 = _mm256_add_pd(W01, _mm256_mul_pd(l2_phi0, phi1));
            m0 = _mm256_add_pd(m0, l2_phi0);
            const V4 a_psi1 = _mm256_mul_pd(wA, psi1), l2_phi1 = _mm256_mul_pd(wl2, phi1);
            S11 = _mm256_add_pd(S11, _mm256_mul_pd(a_psi1, psi1));
            W11 = _mm256_add_pd(W11, _mm256_mul_pd(l2_phi1, phi1));
            m1 = _mm256_add_pd(m1, l2_phi1);
        }
        ok = _mm256_and_pd(ok, _mm256_and_pd(_mm256_and_pd(finite(S00), finite(S01)), finite(S11)));
        ok = _mm256_and_pd(ok, _mm256_and_pd(_mm256_and_pd(finite(W00), finite(W01)), finite(W11)));
        ok = _mm256_and_pd(ok, _mm256_and_pd(finite(m0), finite(m1)));

        // two_term_quadratic's smaller root, then pressure_and_speed.
        const V4 detS = diff_of_products(S00, S11, S01, S01);
        const V4 detW = diff_of_products(W00, W11, W01, W01);
        const V4 beta = _mm256_fmadd_pd(W00, S11, _mm256_fmadd_pd(W11, S00, _mm256_mul_pd(_mm256_mul_pd(all(-2.0), W01), S01)));
        const V4 disc = _mm256_max_pd(diff_of_products(beta, beta, _mm256_mul_pd(all(4.0), detW), detS), zero);
        const V4 big = _mm256_add_pd(beta, _mm256_sqrt_pd(disc));
        const V4 lambda1 = _mm256_div_pd(_mm256_mul_pd(all(2.0), detS), big);
        const V4 q = _mm256_div_pd(lambda1, _mm256_mul_pd(_mm256_mul_pd(w.b2, w.b2), w.ag_e));
        const V4 speed = _mm256_sqrt_pd(_mm256_div_pd(_mm256_mul_pd(all(2.0), q), w.rho));
        ok = _mm256_and_pd(ok, _mm256_cmp_pd(q, zero, _CMP_GT_OQ));
        ok = _mm256_and_pd(ok, _mm256_and_pd(finite(q), finite(speed)));

        _mm256_storeu_pd(V + i, speed);
        const int mask = _mm256_movemask_pd(ok);
        // A swept wing's two-term root is the coupled model's (swept_wing.hpp): two_term_divergence gives it.
        for (int lane = 0; lane < 4; ++lane)
            fast[i + std::size_t(lane)] = ((mask >> lane) & 1) && !is_swept(in[i + std::size_t(lane)]);
    }
    for (; i < count; ++i) fast[i] = one_speed(in[i], V[i]);
}

bool have_avx2() {
    static const bool have = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return have;
}

#endif

} // namespace

void two_term_speeds(std::span<const SolverInputs> in, double* V, bool* fast) {
#ifdef WING_HAVE_AVX2_PATH
    if (have_avx2()) {
        speeds_avx2(in.data(), in.size(), V, fast);
        return;
    }
#endif
    for (std::size_t i = 0; i < in.size(); ++i) fast[i] = one_speed(in[i], V[i]);
}

} // namespace wing
