#pragma once
// Decoding an image file and resampling it with the Lanczos-3 kernel, width and height scaled
// independently (the aspect ratio is not kept), for display in Qt.

#include <QImage>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace wing {

class ImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One short reason from the image library's error buffer (one complaint a line, often the same
// one repeated): its first complaint, with a system error folded in ("<file>: Permission denied").
std::string image_failure_reason(std::string_view error_buffer);

// An image decoded once at its own size; every rescale starts from it, so shrinking and enlarging
// again loses nothing.
class LanczosImage {
public:
    // Decodes the whole file now, strictly: a file cut short or with damaged image data is no image.
    // Throws ImageError with a one-line description when it cannot be opened or decoded; the image
    // library's warnings about the file are kept off the standard error stream.
    explicit LanczosImage(const std::string& path);
    ~LanczosImage();

    int width() const;
    int height() const;

    // The image resampled to exactly width × height (both at least 1), as 32-bit RGBA.
    // Throws ImageError for a size below 1 pixel.
    QImage scaled(int width, int height) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace wing
