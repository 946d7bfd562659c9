// The image library pulls in glib, whose headers use the word `signals`: include it before Qt's
// keyword macros exist.
#include <vips/vips8>

#include <cstring>
#include <vector>

#include "widgets/lanczos_resample.hpp"
#include "widgets/lanczos_image.h"

namespace wing {
namespace {

void ensure_vips() {
    static const bool ok = [] {
        if (VIPS_INIT("wing-divergence") != 0) return false;
        vips_cache_set_max(0); // images are decoded once and kept; the cache would only hold copies
        return true;
    }();
    if (!ok) throw ImageError("the image library could not be initialised");
}

// The image library's messages may span several lines; a description here is one line.
std::string one_line(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    for (std::size_t p = text.find('\n'); p != std::string::npos; p = text.find('\n', p)) text.replace(p, 1, "; ");
    return text;
}

} // namespace

struct LanczosImage::Impl {
    // sRGB, 8 bits a channel, interleaved; with alpha, premultiplied so that transparent pixels do
    // not bleed their colour into the edges when resampled.
    std::vector<std::uint8_t> pixels;
    int width = 0, height = 0, bands = 3;
};

LanczosImage::LanczosImage(const std::string& path) : impl_(std::make_unique<Impl>()) {
    ensure_vips();
    try {
        vips::VImage img = vips::VImage::new_from_file(path.c_str());
        img = img.colourspace(VIPS_INTERPRETATION_sRGB);
        if (img.format() != VIPS_FORMAT_UCHAR) img = img.cast(VIPS_FORMAT_UCHAR);
        if (img.bands() > 4) img = img.extract_band(0, vips::VImage::option()->set("n", 4));
        std::size_t size = 0;
        void* bytes = img.write_to_memory(&size);
        impl_->pixels.assign(static_cast<std::uint8_t*>(bytes), static_cast<std::uint8_t*>(bytes) + size);
        g_free(bytes);
        impl_->width = img.width();
        impl_->height = img.height();
        impl_->bands = img.bands();
    } catch (const vips::VError& e) {
        vips_error_clear();
        throw ImageError(one_line(e.what()));
    }
    if (impl_->bands == 4) {
        for (std::size_t i = 0; i + 3 < impl_->pixels.size(); i += 4) {
            const unsigned a = impl_->pixels[i + 3];
            for (int c = 0; c < 3; ++c) impl_->pixels[i + c] = std::uint8_t((impl_->pixels[i + c] * a + 127) / 255);
        }
    }
}

LanczosImage::~LanczosImage() = default;

int LanczosImage::width() const { return impl_->width; }
int LanczosImage::height() const { return impl_->height; }

QImage LanczosImage::scaled(int w, int h) const {
    if (w < 1 || h < 1)
        throw ImageError("cannot rescale the image to " + std::to_string(w) + " x " + std::to_string(h) + " pixels");
    QImage image(w, h, impl_->bands == 4 ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGB888);
    if (image.isNull()) throw ImageError("no memory for an image of " + std::to_string(w) + " x " + std::to_string(h));
    const int row = impl_->width * impl_->bands;
    if (w == impl_->width && h == impl_->height) { // the full-size image itself
        for (int y = 0; y < h; ++y) std::memcpy(image.scanLine(y), impl_->pixels.data() + std::size_t(y) * row, row);
        return image;
    }
    resample_lanczos3(impl_->pixels.data(), impl_->width, impl_->height, row, impl_->bands,
                      image.bits(), w, h, int(image.bytesPerLine()));
    return image;
}

} // namespace wing
