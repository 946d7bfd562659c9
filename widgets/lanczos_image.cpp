// The image library pulls in glib, whose headers use the word `signals`: include it before Qt's
// keyword macros exist.
#include <vips/vips8>

#include <cstring>

#include "widgets/lanczos_image.h"

namespace wing {
namespace {

void ensure_vips() {
    static const bool ok = [] {
        if (VIPS_INIT("wing-divergence") != 0) return false;
        // Every rescale starts from an image held in memory; the operation cache would only keep
        // old results alive.
        vips_cache_set_max(0);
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
    vips::VImage full; // sRGB, 8 bits a channel; with alpha, premultiplied (float) for resampling
    bool alpha = false;
};

LanczosImage::LanczosImage(const std::string& path) : impl_(std::make_unique<Impl>()) {
    ensure_vips();
    try {
        vips::VImage img = vips::VImage::new_from_file(path.c_str());
        img = img.colourspace(VIPS_INTERPRETATION_sRGB);
        if (img.format() != VIPS_FORMAT_UCHAR) img = img.cast(VIPS_FORMAT_UCHAR);
        impl_->alpha = img.has_alpha();
        // Premultiplied alpha keeps transparent pixels from bleeding their colour into edges; an
        // opaque image stays in 8-bit RGB, which resamples several times faster.
        impl_->full = (impl_->alpha ? img.premultiply() : img).copy_memory();
    } catch (const vips::VError& e) {
        vips_error_clear();
        throw ImageError(one_line(e.what()));
    }
}

LanczosImage::~LanczosImage() = default;
LanczosImage::LanczosImage(LanczosImage&&) noexcept = default;
LanczosImage& LanczosImage::operator=(LanczosImage&&) noexcept = default;

int LanczosImage::width() const { return impl_->full.width(); }
int LanczosImage::height() const { return impl_->full.height(); }

QImage LanczosImage::scaled(int w, int h) const {
    if (w < 1 || h < 1)
        throw ImageError("cannot rescale the image to " + std::to_string(w) + " x " + std::to_string(h) + " pixels");
    try {
        const vips::VImage& full = impl_->full;
        vips::VImage out = full.resize(double(w) / full.width(),
                                       vips::VImage::option()
                                           ->set("vscale", double(h) / full.height())
                                           ->set("kernel", VIPS_KERNEL_LANCZOS3));
        if (impl_->alpha) out = out.unpremultiply().cast(VIPS_FORMAT_UCHAR);
        // Rounding in the scale factors could leave a pixel over or under: crop or pad to size.
        if (out.width() != w || out.height() != h) out = out.gravity(VIPS_COMPASS_DIRECTION_NORTH_WEST, w, h,
                                                                     vips::VImage::option()->set("extend", VIPS_EXTEND_COPY));
        std::size_t size = 0;
        void* bytes = out.write_to_memory(&size);
        const int bands = out.bands();
        QImage image(w, h, bands == 4 ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
        const int row = w * bands;
        for (int y = 0; y < h; ++y)
            std::memcpy(image.scanLine(y), static_cast<const unsigned char*>(bytes) + std::size_t(y) * row, row);
        g_free(bytes);
        return image;
    } catch (const vips::VError& e) {
        vips_error_clear();
        throw ImageError(one_line(e.what()));
    }
}

} // namespace wing
