/*
 * Sends a command's text to standard output or to a FileWriter, and turns each failure into an
 * OutputError. File errors keep their text with a leading "Cannot" lowered; stdio errors carry
 * strerror. write may be called any number of times, but only finish flushes stdout or commits the
 * file.
 */
#include "cli/output.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fmt/format.h>

#include "core/file_io.hpp"

namespace wing::cli {
namespace {

[[noreturn]] void rethrow(const FileError& e) {
    std::string what = e.what();
    if (what.rfind("Cannot ", 0) == 0) what[0] = 'c'; // one style for every line of wingdiv
    throw OutputError(what);
}

[[noreturn]] void standard_output_failed(int err) {
    throw OutputError(fmt::format("cannot write standard output: {}", std::strerror(err)));
}

} // namespace

Output::Output(const std::string& path) {
    if (path.empty()) return;
    try {
        file_ = std::make_unique<FileWriter>(path);
    } catch (const FileError& e) {
        rethrow(e);
    }
}

Output::~Output() = default; // an unfinished FileWriter removes its temporary file

void Output::write(std::string_view text) {
    if (text.empty()) return;
    if (!file_) {
        // errno is cleared first, so a failure that sets none reports EIO rather than a stale
        // code.
        errno = 0;
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) standard_output_failed(errno ? errno : EIO);
        return;
    }
    try {
        file_->write(text);
    } catch (const FileError& e) {
        rethrow(e);
    }
}

void Output::finish() {
    if (!file_) {
        errno = 0;
        // ferror also catches failures of earlier buffered writes that fwrite did not report.
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) standard_output_failed(errno ? errno : EIO);
        return;
    }
    try {
        file_->commit();
    } catch (const FileError& e) {
        rethrow(e);
    }
}

void write_standard_output(std::string_view text) {
    Output out("");
    out.write(text);
    out.finish();
}

} // namespace wing::cli
