#include "core/lanczos_resample.hpp"

#include <gtest/gtest.h>

#include <cstdint>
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

} // namespace
