#pragma once
// Lanczos-3 resampling of 8-bit interleaved images, width and height scaled independently.
//
// Each output sample is a weighted sum of the input samples within three (stretched) lobes of the
// kernel L(x) = sinc(x)·sinc(x/3), |x| < 3; on a reduction by a factor s the kernel is widened by s
// so that it also filters what the smaller image cannot hold. Samples beyond an edge repeat the
// edge. The filter is separable: one vertical pass into a row of floats, one horizontal pass out.
//
// Cost: about (taps_v + taps_h·channels)·W·H multiply-adds, with 6 to 7 taps a direction near
// scale 1; a 1200 × 500 RGB image to 980 × 480 takes a few milliseconds. Pure and reentrant.

#include <cstdint>

namespace wing {

// Resamples src (w × h, `channels` bytes a pixel, rows src_stride bytes apart) into dst
// (dst_w × dst_h, rows dst_stride bytes apart). All sizes must be at least 1; channels 1 to 4.
void resample_lanczos3(const std::uint8_t* src, int w, int h, int src_stride, int channels, std::uint8_t* dst,
                       int dst_w, int dst_h, int dst_stride);

} // namespace wing
