#include "core/lanczos_resample.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>
#include <vector>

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
    int taps = 0;
    std::vector<int> first;  // first input index of each output sample
    std::vector<float> w;    // taps weights per output sample
};

Kernel make_kernel(int in, int out) {
    const double scale = double(in) / out;
    const double stretch = std::max(1.0, scale);
    const double support = 3.0 * stretch;
    Kernel k;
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

template <int C>
void horizontal_pass(const float* row, std::uint8_t* out, int dst_w, const Kernel& k) {
    for (int x = 0; x < dst_w; ++x) {
        const float* p = row + std::size_t(k.first[x]) * C;
        const float* weights = &k.w[std::size_t(x) * k.taps];
        float acc[C] = {};
        for (int t = 0; t < k.taps; ++t)
            for (int c = 0; c < C; ++c) acc[c] += weights[t] * p[t * C + c];
        for (int c = 0; c < C; ++c) out[x * C + c] = std::uint8_t(std::clamp(acc[c] + 0.5f, 0.0f, 255.0f));
    }
}

} // namespace

void resample_lanczos3(const std::uint8_t* src, int w, int h, int src_stride, int channels, std::uint8_t* dst,
                       int dst_w, int dst_h, int dst_stride) {
    assert(w >= 1 && h >= 1 && dst_w >= 1 && dst_h >= 1 && "sizes of at least one pixel");
    assert(channels >= 1 && channels <= 4 && "one to four channels");
    const Kernel vertical = make_kernel(h, dst_h);
    const Kernel horizontal = make_kernel(w, dst_w);
    const int row_length = w * channels;
    std::vector<float> row(row_length);
    for (int y = 0; y < dst_h; ++y) {
        std::fill(row.begin(), row.end(), 0.0f);
        const float* weights = &vertical.w[std::size_t(y) * vertical.taps];
        for (int t = 0; t < vertical.taps; ++t) {
            const float weight = weights[t];
            if (weight == 0.0f) continue;
            const std::uint8_t* in = src + std::size_t(vertical.first[y] + t) * src_stride;
            for (int i = 0; i < row_length; ++i) row[i] += weight * float(in[i]);
        }
        std::uint8_t* out = dst + std::size_t(y) * dst_stride;
        switch (channels) {
        case 1: horizontal_pass<1>(row.data(), out, dst_w, horizontal); break;
        case 2: horizontal_pass<2>(row.data(), out, dst_w, horizontal); break;
        case 3: horizontal_pass<3>(row.data(), out, dst_w, horizontal); break;
        default: horizontal_pass<4>(row.data(), out, dst_w, horizontal); break;
        }
    }
}

} // namespace wing
