#include "core/lanczos_resample.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Image = std::vector<std::uint8_t>;

Image resample(const Image& src, int w, int h, int c, int W, int H, int dst_stride = 0) {
    if (dst_stride == 0) dst_stride = W * c;
    Image dst(std::size_t(dst_stride) * H, 0xAB);
    wing::resample_lanczos3(src.data(), w, h, w * c, c, dst.data(), W, H, dst_stride);
    return dst;
}

Image pattern(int w, int h, int c) {
    Image img(std::size_t(w) * h * c);
    for (std::size_t i = 0; i < img.size(); ++i) img[i] = std::uint8_t((i * 37 + i / 7) % 256);
    return img;
}

TEST(LanczosResample, SameSizeIsAnExactCopy) {
    // At scale 1 the kernel is sampled at whole offsets, where sinc is 1 at 0 and 0 elsewhere.
    const Image src = pattern(13, 7, 3);
    EXPECT_EQ(resample(src, 13, 7, 3, 13, 7), src);
}

TEST(LanczosResample, FlatStaysFlatAtAnySize) {
    const Image grey(20 * 10 * 4, 200);
    for (auto [W, H] : {std::pair{1, 1}, {7, 3}, {45, 31}, {980, 2}}) {
        const Image out = resample(grey, 20, 10, 4, W, H);
        for (std::uint8_t v : out) ASSERT_EQ(v, 200) << W << " x " << H;
    }
}

TEST(LanczosResample, ReductionFiltersFineDetail) {
    // A one-pixel checkerboard halved in each direction becomes an even grey, not an alias of it.
    Image board(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) board[y * 64 + x] = (x + y) % 2 ? 255 : 0;
    const Image out = resample(board, 64, 64, 1, 32, 32);
    for (int y = 4; y < 28; ++y)
        for (int x = 4; x < 28; ++x) EXPECT_NEAR(out[y * 32 + x], 128, 3) << x << "," << y;
}

TEST(LanczosResample, EnlargementPassesThroughASmoothRamp) {
    Image ramp(10);
    for (int i = 0; i < 10; ++i) ramp[i] = std::uint8_t(20 * i + 30);
    const Image out = resample(ramp, 10, 1, 1, 40, 1);
    // Away from the edges a linear ramp is reproduced (Lanczos-3 keeps linear functions).
    for (int x = 8; x < 32; ++x) EXPECT_NEAR(out[x], 30 + 20 * ((x + 0.5) / 4.0 - 0.5), 1.0) << x;
}

TEST(LanczosResample, WritesWithinTheStrideOnly) {
    const Image src = pattern(9, 9, 3);
    const Image out = resample(src, 9, 9, 3, 5, 4, 5 * 3 + 1);
    for (int y = 0; y < 4; ++y) EXPECT_EQ(out[y * 16 + 15], 0xAB) << "padding byte of row " << y;
}

// ---------------------------------------------------------------------------------------------
// The resampler as it was first written: a plain loop over every output sample, the kernel built
// afresh at each call. The fast one must give the same bytes, bit for bit: every output sample is
// the same float sums in the same order, and a reordered sum would change the last bits and with
// them, here and there, a rounded byte.
namespace reference {

double sinc(double x) {
    if (x == 0.0) return 1.0;
    const double p = std::numbers::pi * x;
    return std::sin(p) / p;
}

double lanczos3(double x) { return std::abs(x) < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0; }

struct Kernel {
    int taps = 0;
    std::vector<int> first;
    std::vector<float> w;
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
            const int at = std::clamp(std::clamp(i, 0, in - 1) - first, 0, k.taps - 1);
            weights[at] += float(raw[i - lo] / sum);
        }
    }
    return k;
}

// The lowest and highest sum before clamping, kept to show that a test case reaches the clamps.
struct Range {
    float lowest = 0.0f, highest = 0.0f;
};
thread_local Range sums;

template <int C>
void horizontal_pass(const float* row, std::uint8_t* out, int dst_w, const Kernel& k) {
    for (int x = 0; x < dst_w; ++x) {
        const float* p = row + std::size_t(k.first[x]) * C;
        const float* weights = &k.w[std::size_t(x) * k.taps];
        float acc[C] = {};
        for (int t = 0; t < k.taps; ++t)
            for (int c = 0; c < C; ++c) acc[c] += weights[t] * p[t * C + c];
        for (int c = 0; c < C; ++c) {
            sums.lowest = std::min(sums.lowest, acc[c]);
            sums.highest = std::max(sums.highest, acc[c]);
            out[x * C + c] = std::uint8_t(std::clamp(acc[c] + 0.5f, 0.0f, 255.0f));
        }
    }
}

void resample_lanczos3(const std::uint8_t* src, int w, int h, int src_stride, int channels, std::uint8_t* dst,
                       int dst_w, int dst_h, int dst_stride) {
    sums = {};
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

} // namespace reference

// Source images for the comparison. Each is deterministic, so a failure repeats.
enum class Kind {
    Noise,  // every byte value, no structure: any difference in a sum's last bits shows somewhere
    Logo,   // the shipped logo's kind of picture: smooth shading, hard-edged lettering, clear background
    Extreme // hard black/white edges in opaque and fully transparent areas: the lobes overshoot 0 and 255
};

const char* kind_name(Kind k) {
    switch (k) {
    case Kind::Noise: return "noise";
    case Kind::Logo: return "logo";
    default: return "extreme";
    }
}

// `c` bytes a pixel; rows `stride` bytes apart, the bytes past w·c filled with a value that must
// never reach the result.
Image make_source(Kind kind, int w, int h, int c, int stride) {
    Image img(std::size_t(stride) * h, 0x5A);
    std::uint32_t state = 12345u + std::uint32_t(w * 31 + h * 17 + c);
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return std::uint8_t(state >> 24);
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* px = &img[std::size_t(y) * stride + std::size_t(x) * c];
            std::uint8_t v[4];
            if (kind == Kind::Noise) {
                for (auto& b : v) b = next();
            } else if (kind == Kind::Logo) {
                // Letters: vertical and horizontal strokes 3 to 9 pixels wide over a shaded band.
                const bool stroke = (x % 37 < 3 + (y / 50) % 7) || (y % 41 < 4 && x % 97 < 60);
                const bool band = y > h / 5 && y < 4 * h / 5;
                const std::uint8_t alpha = stroke ? 255 : band ? std::uint8_t(128 + x % 128) : 0;
                v[0] = stroke ? 20 : std::uint8_t(x * 255 / std::max(1, w - 1));
                v[1] = stroke ? 40 : std::uint8_t(y * 255 / std::max(1, h - 1));
                v[2] = stroke ? 200 : std::uint8_t((x + y) % 256);
                v[3] = alpha;
                // Premultiplied, as the image widget keeps pixels with an alpha channel.
                for (int i = 0; i < 3; ++i) v[i] = std::uint8_t((v[i] * alpha + 127) / 255);
            } else {
                const bool white = ((x / 3) + (y / 2)) % 2 == 0;
                const bool clear = (x / 5) % 3 == 0;
                v[0] = v[1] = v[2] = clear ? 0 : white ? 255 : 0;
                v[3] = clear ? 0 : 255;
            }
            for (int i = 0; i < c; ++i) px[i] = c == 2 && i == 1 ? v[3] : v[i];
        }
    }
    return img;
}

struct Case {
    const char* name;
    int w, h, channels, W, H;
    Kind kind;
    int src_pad = 0; // bytes past each source row
    int dst_pad = 0; // bytes past each output row, which must stay untouched
};

std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << c.name << ": " << c.w << " x " << c.h << " x " << c.channels << " -> " << c.W << " x " << c.H
              << " (" << kind_name(c.kind) << ")";
}

class SameBytesAsTheReference : public testing::TestWithParam<Case> {};

TEST_P(SameBytesAsTheReference, ForEverySample) {
    const Case& k = GetParam();
    const int src_stride = k.w * k.channels + k.src_pad;
    const int dst_stride = k.W * k.channels + k.dst_pad;
    const Image src = make_source(k.kind, k.w, k.h, k.channels, src_stride);
    Image expected(std::size_t(dst_stride) * k.H, 0xAB);
    Image actual = expected;
    reference::resample_lanczos3(src.data(), k.w, k.h, src_stride, k.channels, expected.data(), k.W, k.H,
                                 dst_stride);
    // Twice: the second call finds its kernels and buffers kept from the first.
    for (int round = 0; round < 2; ++round) {
        std::fill(actual.begin(), actual.end(), 0xAB);
        wing::resample_lanczos3(src.data(), k.w, k.h, src_stride, k.channels, actual.data(), k.W, k.H,
                                dst_stride);
        int differing = 0;
        for (std::size_t i = 0; i < actual.size(); ++i) {
            if (actual[i] == expected[i]) continue;
            if (differing++ < 5) {
                const std::size_t y = i / dst_stride, x = i % dst_stride;
                ADD_FAILURE() << "round " << round << ": byte " << x << " of row " << y << " is "
                              << int(actual[i]) << ", the reference gives " << int(expected[i]);
            }
        }
        ASSERT_EQ(differing, 0) << "bytes differing in round " << round;
    }
}

const Case kCases[] = {
    {"downscale", 64, 48, 4, 20, 15, Kind::Noise},
    {"downscale_rgb", 64, 48, 3, 21, 17, Kind::Noise},
    {"strong_reduction", 300, 200, 4, 13, 9, Kind::Logo},
    {"upscale", 13, 7, 4, 100, 41, Kind::Noise},
    {"upscale_rgb", 13, 7, 3, 101, 43, Kind::Noise},
    {"stretch_one_way_squeeze_the_other", 40, 90, 4, 170, 20, Kind::Noise},
    {"one_pixel_target", 50, 30, 4, 1, 1, Kind::Noise},
    {"one_pixel_wide", 50, 30, 3, 1, 30, Kind::Noise},
    {"one_pixel_high", 50, 30, 4, 50, 1, Kind::Noise},
    {"one_pixel_source", 1, 1, 4, 7, 5, Kind::Noise},
    {"one_pixel_wide_source", 1, 9, 3, 5, 3, Kind::Noise},
    {"fewer_pixels_than_taps", 3, 2, 4, 11, 6, Kind::Noise},
    {"odd_sizes", 37, 23, 3, 29, 31, Kind::Noise},
    {"odd_sizes_grey", 37, 23, 1, 29, 31, Kind::Noise},
    {"odd_sizes_grey_alpha", 37, 23, 2, 19, 41, Kind::Noise},
    {"same_size", 33, 17, 4, 33, 17, Kind::Noise},
    {"padded_rows", 45, 21, 4, 31, 26, Kind::Noise, 7, 5},
    {"padded_rows_rgb", 45, 21, 3, 31, 26, Kind::Noise, 3, 1},
    {"clamped_both_ways", 120, 60, 4, 97, 83, Kind::Extreme},
    {"clamped_both_ways_rgb", 120, 60, 3, 251, 37, Kind::Extreme},
    // The shipped logo's size to the sizes its viewer shows: the opening window, the minimum, the
    // benchmark's pair of a drag, and a larger window than the logo.
    {"logo_to_opening_window", 1200, 500, 4, 580, 380, Kind::Logo},
    {"logo_to_minimum_window", 1200, 500, 4, 280, 180, Kind::Logo},
    {"logo_to_980x480", 1200, 500, 4, 980, 480, Kind::Logo},
    {"logo_to_979x480", 1200, 500, 4, 979, 480, Kind::Logo},
    {"logo_enlarged", 1200, 500, 4, 1590, 890, Kind::Logo},
    {"logo_thumbnail", 1200, 500, 4, 200, 80, Kind::Logo},
    // Every source row under the kernel at once: more rows than are kept from call to call.
    {"logo_to_one_pixel", 1200, 500, 4, 1, 1, Kind::Logo},
    {"logo_to_a_few_pixels", 1200, 500, 3, 5, 3, Kind::Logo},
    {"logo_rgb_to_980x480", 1200, 500, 3, 980, 480, Kind::Logo},
};

INSTANTIATE_TEST_SUITE_P(Table, SameBytesAsTheReference, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(LanczosResample, ExtremeCasesReallyClamp) {
    // The clamping rows above test clamping only if their sums leave 0..255: the overshoot of the
    // kernel's negative lobes at a hard black/white edge goes past both ends.
    for (const Case& k : kCases) {
        if (k.kind != Kind::Extreme) continue;
        const Image src = make_source(k.kind, k.w, k.h, k.channels, k.w * k.channels);
        Image out(std::size_t(k.W) * k.H * k.channels);
        reference::resample_lanczos3(src.data(), k.w, k.h, k.w * k.channels, k.channels, out.data(), k.W, k.H,
                                     k.W * k.channels);
        EXPECT_LT(reference::sums.lowest, -0.5f) << k;
        EXPECT_GT(reference::sums.highest, 255.5f) << k;
    }
}

TEST(LanczosResample, KernelsKeptForOneSizeAreNotUsedForAnother) {
    // Sizes taken in turn, as a drag alternates them, and one target size from two source sizes:
    // each result is the reference's for its own pair of sizes.
    const Image wide = make_source(Kind::Noise, 90, 40, 4, 90 * 4);
    const Image narrow = make_source(Kind::Noise, 70, 40, 4, 70 * 4);
    const struct {
        const Image* src;
        int w, W, H;
    } steps[] = {{&wide, 90, 60, 30}, {&wide, 90, 59, 30}, {&narrow, 70, 60, 30}, {&wide, 90, 60, 31},
                 {&wide, 90, 60, 30}, {&narrow, 70, 59, 30}, {&wide, 90, 40, 30}, {&narrow, 70, 40, 31},
                 {&wide, 90, 61, 29}, {&wide, 90, 62, 28}, {&wide, 90, 63, 27}, {&wide, 90, 64, 26},
                 {&wide, 90, 60, 30}};
    for (const auto& s : steps) {
        Image expected(std::size_t(s.W) * s.H * 4), actual(expected.size());
        reference::resample_lanczos3(s.src->data(), s.w, 40, s.w * 4, 4, expected.data(), s.W, s.H, s.W * 4);
        wing::resample_lanczos3(s.src->data(), s.w, 40, s.w * 4, 4, actual.data(), s.W, s.H, s.W * 4);
        ASSERT_EQ(actual, expected) << s.w << " x 40 -> " << s.W << " x " << s.H;
    }
}

TEST(LanczosResample, ThreadsResamplingAtOnceGetTheirOwnResults) {
    // Each thread keeps its own kernels and buffers; two threads at different sizes do not mix them.
    const Image src = make_source(Kind::Logo, 300, 125, 4, 300 * 4);
    const auto run = [&src](int W, int H, int rounds, bool* same) {
        Image expected(std::size_t(W) * H * 4), actual(expected.size());
        reference::resample_lanczos3(src.data(), 300, 125, 300 * 4, 4, expected.data(), W, H, W * 4);
        *same = true;
        for (int i = 0; i < rounds; ++i) {
            wing::resample_lanczos3(src.data(), 300, 125, 300 * 4, 4, actual.data(), W, H, W * 4);
            *same = *same && actual == expected;
        }
    };
    bool a = false, b = false;
    std::thread first(run, 245, 120, 20, &a);
    std::thread second(run, 251, 97, 20, &b);
    first.join();
    second.join();
    EXPECT_TRUE(a);
    EXPECT_TRUE(b);
}

} // namespace
