#include "core/lanczos_resample.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <list>
#include <numbers>
#include <vector>

// x86-64 always has SSE2. The vector loops below do the very float operations of the plain loops,
// four or sixteen samples side by side, so both give the same bytes; the plain loops alone serve
// other processors (and a test build that checks them).
#if defined(__SSE2__) && !defined(WING_LANCZOS_PLAIN)
#define WING_LANCZOS_SSE2 1
#include <emmintrin.h>
#endif

namespace wing {
namespace {

double sinc(double x) {
    if (x == 0.0) return 1.0;
    const double p = std::numbers::pi * x;
    return std::sin(p) / p;
}

double lanczos3(double x) { return std::abs(x) < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0; }

// The weights of every output sample along one direction, padded to one tap count so that the
// inner loops have a fixed shape. Weights are normalised to sum to 1, so flat regions stay flat.
struct Kernel {
    int in = 0, out = 0;     // the sizes it maps between
    int taps = 0;
    std::vector<int> first;  // first input index of each output sample
    std::vector<float> w;    // taps weights per output sample
};

Kernel make_kernel(int in, int out) {
    const double scale = double(in) / out;
    const double stretch = std::max(1.0, scale);
    const double support = 3.0 * stretch;
    Kernel k;
    k.in = in;
    k.out = out;
    k.taps = std::min(in, int(std::ceil(2.0 * support)) + 1);
    k.first.resize(out);
    k.w.assign(std::size_t(out) * k.taps, 0.0f);
    std::vector<double> raw;
    for (int o = 0; o < out; ++o) {
        // Pixel centres line up: output centre o + ½ lies at input position (o + ½)·scale.
        const double centre = (o + 0.5) * scale - 0.5;
        const int lo = int(std::ceil(centre - support));
        const int hi = int(std::floor(centre + support));
        const int first = std::clamp(lo, 0, in - k.taps);
        k.first[o] = first;
        raw.clear();
        double sum = 0.0;
        for (int i = lo; i <= hi; ++i) {
            raw.push_back(lanczos3((i - centre) / stretch));
            sum += raw.back();
        }
        float* weights = &k.w[std::size_t(o) * k.taps];
        for (int i = lo; i <= hi; ++i) {
            const int at = std::clamp(std::clamp(i, 0, in - 1) - first, 0, k.taps - 1); // edges repeat
            weights[at] += float(raw[i - lo] / sum);
        }
    }
    return k;
}

// A window being resized asks for the same few sizes again and again (a drag alternates widths a
// pixel apart), and building a kernel costs two sines a tap. Each thread keeps the kernels of its
// last few size pairs, most recent first; list nodes stay put, so a kernel handed out stays valid
// while the other direction's kernel is looked up.
constexpr std::size_t kKeptKernels = 8;

// Source rows kept as floats between calls, at most 1 MiB (the logo's viewer needs 150 kB to
// 350 kB, its thumbnail 750 kB).
constexpr std::size_t kKeptRingFloats = std::size_t(1) << 18;

const Kernel& kernel_for(int in, int out) {
    thread_local std::list<Kernel> recent;
    for (auto it = recent.begin(); it != recent.end(); ++it) {
        if (it->in == in && it->out == out) {
            recent.splice(recent.begin(), recent, it);
            return recent.front();
        }
    }
    recent.push_front(make_kernel(in, out));
    if (recent.size() > kKeptKernels) recent.pop_back();
    return recent.front();
}

// One source row as floats. Each source row feeds several output rows (six to eight near scale 1),
// so it is converted once rather than at every use.
void to_floats(const std::uint8_t* in, int length, float* out) {
    int i = 0;
#ifdef WING_LANCZOS_SSE2
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= length; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i lo = _mm_unpacklo_epi8(bytes, zero);
        const __m128i hi = _mm_unpackhi_epi8(bytes, zero);
        _mm_storeu_ps(out + i, _mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zero)));
        _mm_storeu_ps(out + i + 4, _mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zero)));
        _mm_storeu_ps(out + i + 8, _mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zero)));
        _mm_storeu_ps(out + i + 12, _mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zero)));
    }
#endif
    for (; i < length; ++i) out[i] = float(in[i]);
}

// The vertical pass for samples [from, length) of one output row:
// sums[i] = 0 + w₀·rows₀[i] + w₁·rows₁[i] + …, added in tap order.
void vertical_plain(const float* const* rows, const float* weights, int taps, int from, int length, float* sums) {
    std::fill(sums + from, sums + length, 0.0f);
    for (int t = 0; t < taps; ++t) {
        const float weight = weights[t];
        const float* in = rows[t];
        for (int i = from; i < length; ++i) sums[i] += weight * in[i];
    }
}

void vertical_pass(const float* const* rows, const float* weights, int taps, int length, float* sums) {
    int i = 0;
#ifdef WING_LANCZOS_SSE2
    // Sixteen samples at a time, their running sums kept in registers over all taps instead of
    // going through memory once a tap.
    for (; i + 16 <= length; i += 16) {
        __m128 a0 = _mm_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
        for (int t = 0; t < taps; ++t) {
            const __m128 weight = _mm_set1_ps(weights[t]);
            const float* in = rows[t] + i;
            a0 = _mm_add_ps(a0, _mm_mul_ps(weight, _mm_loadu_ps(in)));
            a1 = _mm_add_ps(a1, _mm_mul_ps(weight, _mm_loadu_ps(in + 4)));
            a2 = _mm_add_ps(a2, _mm_mul_ps(weight, _mm_loadu_ps(in + 8)));
            a3 = _mm_add_ps(a3, _mm_mul_ps(weight, _mm_loadu_ps(in + 12)));
        }
        _mm_storeu_ps(sums + i, a0);
        _mm_storeu_ps(sums + i + 4, a1);
        _mm_storeu_ps(sums + i + 8, a2);
        _mm_storeu_ps(sums + i + 12, a3);
    }
#endif
    vertical_plain(rows, weights, taps, i, length, sums);
}

// The horizontal pass for one output row: each output pixel's channels are 0 + w₀·p₀ + w₁·p₁ + …
// over its taps in order, then rounded and clamped to a byte.
template <int C>
void horizontal_plain(const float* row, std::uint8_t* out, int dst_w, const Kernel& k) {
    for (int x = 0; x < dst_w; ++x) {
        const float* p = row + std::size_t(k.first[x]) * C;
        const float* weights = &k.w[std::size_t(x) * k.taps];
        float acc[C] = {};
        for (int t = 0; t < k.taps; ++t)
            for (int c = 0; c < C; ++c) acc[c] += weights[t] * p[t * C + c];
        for (int c = 0; c < C; ++c) out[x * C + c] = std::uint8_t(std::clamp(acc[c] + 0.5f, 0.0f, 255.0f));
    }
}

#ifdef WING_LANCZOS_SSE2
// acc + ½ clamped to 0…255 and truncated, as the plain loop's std::clamp and conversion do (the
// sums are finite, so max/min agree with std::clamp).
inline __m128i to_bytes_in_ints(__m128 acc) {
    const __m128 v = _mm_min_ps(_mm_max_ps(_mm_add_ps(acc, _mm_set1_ps(0.5f)), _mm_setzero_ps()),
                                _mm_set1_ps(255.0f));
    return _mm_cvttps_epi32(v);
}

// All channels of a pixel in one register (three channels read a fourth float, the next pixel's
// or the row's padding, which is summed alongside and dropped); four pixels at a time, whose
// independent sums keep the adder busy.
template <int C>
void horizontal_pass(const float* row, std::uint8_t* out, int dst_w, const Kernel& k) {
    static_assert(C == 3 || C == 4);
    const int taps = k.taps;
    int x = 0;
    for (; x + 4 <= dst_w; x += 4) {
        // Named sums rather than an array, which the compiler would keep in memory.
        const float* p0 = row + std::size_t(k.first[x]) * C;
        const float* p1 = row + std::size_t(k.first[x + 1]) * C;
        const float* p2 = row + std::size_t(k.first[x + 2]) * C;
        const float* p3 = row + std::size_t(k.first[x + 3]) * C;
        const float* w = &k.w[std::size_t(x) * taps]; // the four pixels' weights follow each other
        __m128 a0 = _mm_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
        for (int t = 0; t < taps; ++t, p0 += C, p1 += C, p2 += C, p3 += C, ++w) {
            a0 = _mm_add_ps(a0, _mm_mul_ps(_mm_set1_ps(w[0]), _mm_loadu_ps(p0)));
            a1 = _mm_add_ps(a1, _mm_mul_ps(_mm_set1_ps(w[taps]), _mm_loadu_ps(p1)));
            a2 = _mm_add_ps(a2, _mm_mul_ps(_mm_set1_ps(w[2 * taps]), _mm_loadu_ps(p2)));
            a3 = _mm_add_ps(a3, _mm_mul_ps(_mm_set1_ps(w[3 * taps]), _mm_loadu_ps(p3)));
        }
        const __m128i lo = _mm_packs_epi32(to_bytes_in_ints(a0), to_bytes_in_ints(a1));
        const __m128i hi = _mm_packs_epi32(to_bytes_in_ints(a2), to_bytes_in_ints(a3));
        const __m128i bytes = _mm_packus_epi16(lo, hi);
        if constexpr (C == 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x * C), bytes);
        } else {
            alignas(16) std::uint8_t b[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(b), bytes);
            for (int j = 0; j < 4; ++j) std::memcpy(out + (x + j) * C, b + 4 * j, C);
        }
    }
    for (; x < dst_w; ++x) {
        const float* p = row + std::size_t(k.first[x]) * C;
        const float* w = &k.w[std::size_t(x) * taps];
        __m128 acc = _mm_setzero_ps();
        for (int t = 0; t < taps; ++t) acc = _mm_add_ps(acc, _mm_mul_ps(_mm_set1_ps(w[t]), _mm_loadu_ps(p + t * C)));
        const __m128i ints = to_bytes_in_ints(acc);
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(ints, ints), ints);
        const int four = _mm_cvtsi128_si32(bytes);
        std::memcpy(out + x * C, &four, C); // x86 is little-endian: the first channel is the lowest byte
    }
}
#else
template <int C>
void horizontal_pass(const float* row, std::uint8_t* out, int dst_w, const Kernel& k) {
    horizontal_plain<C>(row, out, dst_w, k);
}
#endif

} // namespace

void resample_lanczos3(const std::uint8_t* src, int w, int h, int src_stride, int channels, std::uint8_t* dst,
                       int dst_w, int dst_h, int dst_stride) {
    assert(w >= 1 && h >= 1 && dst_w >= 1 && dst_h >= 1 && "sizes of at least one pixel");
    assert(channels >= 1 && channels <= 4 && "one to four channels");
    const Kernel& vertical = kernel_for(h, dst_h);
    const Kernel& horizontal = kernel_for(w, dst_w);
    const int row_length = w * channels;
    // Kept from call to call, like the kernels: the source rows under the vertical kernel, as
    // floats, in a ring (source row r in slot r mod taps; the window of rows only moves down), and
    // one row of vertical sums, with four floats of padding, always zero, for the vector loads of
    // three-channel pixels.
    thread_local std::vector<float> ring;
    thread_local std::vector<float> row;
    thread_local std::vector<const float*> rows;
    thread_local std::vector<float> weights;
    const int slots = vertical.taps;
    ring.resize(std::size_t(slots) * row_length);
    row.resize(std::size_t(row_length) + 4);
    std::fill(row.begin() + row_length, row.end(), 0.0f);
    rows.resize(slots);
    weights.resize(slots);
    const auto slot = [&](int r) { return &ring[std::size_t(r % slots) * row_length]; };
    int converted = 0; // source rows below this are in the ring, those from first[y] on still there
    for (int y = 0; y < dst_h; ++y) {
        const int first = vertical.first[y];
        assert(first + slots >= converted && "the kernel's window only moves down");
        for (int r = std::max(converted, first); r < first + slots; ++r)
            to_floats(src + std::size_t(r) * src_stride, row_length, slot(r));
        converted = first + slots;
        // The taps that weigh anything; a zero weight (past an edge, or at a whole offset) adds
        // nothing to the sums and is skipped.
        int used = 0;
        const float* all = &vertical.w[std::size_t(y) * vertical.taps];
        for (int t = 0; t < vertical.taps; ++t) {
            if (all[t] == 0.0f) continue;
            rows[used] = slot(first + t);
            weights[used++] = all[t];
        }
        vertical_pass(rows.data(), weights.data(), used, row_length, row.data());
        std::uint8_t* out = dst + std::size_t(y) * dst_stride;
        switch (channels) {
        case 1: horizontal_plain<1>(row.data(), out, dst_w, horizontal); break;
        case 2: horizontal_plain<2>(row.data(), out, dst_w, horizontal); break;
        case 3: horizontal_pass<3>(row.data(), out, dst_w, horizontal); break;
        default: horizontal_pass<4>(row.data(), out, dst_w, horizontal); break;
        }
    }
    // A strong reduction holds many rows under its kernel; let that memory go rather than keep it
    // for the thread's life.
    if (ring.size() > kKeptRingFloats) std::vector<float>().swap(ring);
}

} // namespace wing
