#include "cli/output.hpp"

#include <cerrno>
#include <cstring>
#include <fmt/format.h>

namespace wing::cli {

Output::Output(const std::string& path) : path_(path) {
    if (path_.empty()) {
        file_ = stdout;
        return;
    }
    file_ = std::fopen(path_.c_str(), "wb");
    if (!file_) fail("cannot create", errno);
}

Output::~Output() {
    if (finished_ || !file_ || file_ == stdout) return;
    // Left without finish(): the run failed, so the file holds no complete result.
    std::fclose(file_);
    std::remove(path_.c_str());
}

void Output::write(std::string_view text) {
    if (text.empty()) return;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) fail("cannot write", errno);
}

void Output::finish() {
    if (std::fflush(file_) != 0) fail("cannot write", errno);
    if (file_ == stdout) {
        finished_ = true;
        return;
    }
    std::FILE* file = file_;
    file_ = nullptr;
    if (std::fclose(file) != 0) {
        const int err = errno;
        std::remove(path_.c_str());
        throw OutputError(fmt::format("cannot close '{}': {}", path_, std::strerror(err)));
    }
    finished_ = true;
}

void Output::fail(const char* what, int err) {
    const std::string name = path_.empty() ? std::string("standard output") : "'" + path_ + "'";
    throw OutputError(fmt::format("{} {}: {}", what, name, std::strerror(err)));
}

} // namespace wing::cli
