#pragma once
// Lanczos-3 resampling of 8-bit interleaved images, width and height scaled independently.
//
// Each output sample is a weighted sum of the input samples within three (stretched) lobes of the
// kernel L(x) = sinc(x)·sinc(x/3), |x| < 3; on a reduction by a factor s the kernel is widened by s
// so that it also filters what the smaller image cannot hold. Samples beyond an edge repeat the
// edge. The filter is separable: one vertical pass into a row of floats, one horizontal pass out.
//
// Cost: about (taps_v·w + taps_h·W)·channels·H multiply-adds, with 6 to 7 taps a direction near
// scale 1. The logo's 1200 × 500 RGBA to 980 × 480 takes about 3 ms on one core of a 2-core VM
// (bench/logo_bench), a quarter of what plain loops take: sixteen samples or a whole pixel are summed
// at once, each source row is converted to floats once, and the kernels and buffers are kept
// between calls. Every output sample is still the same float sum, term by term in the same order,
// so the bytes do not depend on any of that (nor on the build: the sums are never fused).
//
// Reentrant and safe to call from several threads at once: each thread keeps its own kernels, for
// the last few pairs of sizes it resampled between, and its own buffers.

#include <cstdint>

namespace wing {

// Resamples src (w × h, `channels` bytes a pixel, rows src_stride bytes apart) into dst
// (dst_w × dst_h, rows dst_stride bytes apart). All sizes must be at least 1; channels 1 to 4.
void resample_lanczos3(const std::uint8_t* src, int w, int h, int src_stride, int channels, std::uint8_t* dst,
                       int dst_w, int dst_h, int dst_stride);

} // namespace wing
