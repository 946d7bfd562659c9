#pragma once
// Where a command writes its result: standard output, or a file named with -o. A file that cannot be
// created, written or closed is an OutputError with the system's reason; a failed file is removed, so
// a run never leaves a partial result that looks like a success.

#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

namespace wing::cli {

class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Output {
public:
    explicit Output(const std::string& path); // empty path: standard output
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void write(std::string_view text);
    void finish(); // flushes and closes; throws OutputError on failure

private:
    [[noreturn]] void fail(const char* what, int err);

    std::string path_;
    std::FILE* file_ = nullptr;
    bool finished_ = false;
};

} // namespace wing::cli
