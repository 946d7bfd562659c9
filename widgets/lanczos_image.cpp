// The image library pulls in glib, whose headers use the word `signals`: include it before Qt's
// keyword macros exist.
#include <vips/vips8>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

#include "core/lanczos_resample.hpp"
#include "widgets/lanczos_image.h"

namespace wing {
namespace {

// The image library reports what it finds wrong inside a file as warnings, written straight to
// the standard error stream: hundreds of lines for one damaged file, one or more per image tile.
// They are kept from the stream; the first one of a decoding is the best reason it failed ("not
// enough data" for a cut file, "IDAT: CRC error" for a damaged one). Decoding may run on the
// library's own threads, hence the lock.
struct WarningTrap {
    std::mutex lock;
    bool armed = false;
    std::string first;
};

WarningTrap& warning_trap() {
    static WarningTrap trap;
    return trap;
}

void keep_first_warning(const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
    auto& trap = warning_trap();
    const std::lock_guard hold(trap.lock);
    if (trap.armed && trap.first.empty() && message) trap.first = message;
}

void ensure_vips() {
    static const bool ok = [] {
        if (VIPS_INIT("wing-divergence") != 0) return false;
        vips_cache_set_max(0); // images are decoded once and kept; the cache would only hold copies
        g_log_set_handler("VIPS", GLogLevelFlags(G_LOG_LEVEL_WARNING), keep_first_warning, nullptr);
        return true;
    }();
    if (!ok) throw ImageError("the image library could not be initialised");
}

// Collects the first warning of the decoding during which it lives.
class FirstWarning {
public:
    FirstWarning() { set(true); }
    ~FirstWarning() { set(false); }
    std::string text() {
        auto& trap = warning_trap();
        const std::lock_guard hold(trap.lock);
        return trap.first;
    }

private:
    static void set(bool armed) {
        auto& trap = warning_trap();
        const std::lock_guard hold(trap.lock);
        trap.armed = armed;
        trap.first.clear();
    }
};

std::string_view trimmed(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

} // namespace

std::string image_failure_reason(std::string_view error_buffer) {
    // The buffer holds one complaint a line, the same complaint once for every loader that tried
    // the file. A failed system call adds a line "unix error: <the system's reason>" after the
    // complaint "<file>: unable to open for read"; the two fold into "<file>: <the system's reason>".
    std::vector<std::string_view> lines;
    for (std::size_t pos = 0; pos <= error_buffer.size() && lines.size() < 2;) {
        const std::size_t end = std::min(error_buffer.find('\n', pos), error_buffer.size());
        const std::string_view line = trimmed(error_buffer.substr(pos, end - pos));
        if (!line.empty()) lines.push_back(line);
        pos = end + 1;
    }
    if (lines.empty()) return "the image could not be decoded";
    constexpr std::string_view kSystem = "unix error: ";
    if (lines.size() == 2 && lines[1].substr(0, kSystem.size()) == kSystem) {
        const std::size_t colon = lines[0].rfind(": ");
        const std::string_view subject = colon == std::string_view::npos ? lines[0] : lines[0].substr(0, colon);
        return std::string(subject) + ": " + std::string(lines[1].substr(kSystem.size()));
    }
    return std::string(lines[0]);
}

struct LanczosImage::Impl {
    // sRGB, 8 bits a channel, interleaved; with alpha, premultiplied so that transparent pixels do
    // not bleed their colour into the edges when resampled.
    std::vector<std::uint8_t> pixels;
    int width = 0, height = 0, bands = 3;
};

LanczosImage::LanczosImage(const std::string& path) : impl_(std::make_unique<Impl>()) {
    ensure_vips();
    FirstWarning warning;
    try {
        // Strict decoding: a file cut short or with damaged image data is refused, never shown as
        // the part that could be read. Faults outside the pixels (a damaged text chunk) do not
        // stop it.
        vips::VImage img = vips::VImage::new_from_file(
            path.c_str(), vips::VImage::option()->set("fail_on", VIPS_FAIL_ON_ERROR));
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
        // The library's own error for a damaged file says no more than "read error"; the first
        // warning says what was wrong.
        const std::string first = warning.text();
        throw ImageError(first.empty() ? image_failure_reason(e.what())
                                       : path + ": " + image_failure_reason(first));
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
