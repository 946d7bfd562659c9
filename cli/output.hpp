#pragma once
// Where a command writes its result: standard output, or a file named with -o. A file is written as a
// whole or not at all (core/file_io.hpp): a run that fails, or is ended by Ctrl+C or SIGTERM, leaves
// the file that was there before as it was and removes only its own temporary file. A target that is
// not a regular file (a terminal, a device, a FIFO) is written directly and never removed. Failure to
// create, write or close is an OutputError with the system's reason.

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace wing {
class FileWriter;
}

namespace wing::cli {

class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Output {
public:
    explicit Output(const std::string& path); // empty path: standard output. Throws OutputError.
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void write(std::string_view text);
    void finish(); // flushes and puts the file in place; throws OutputError on failure

private:
    std::unique_ptr<FileWriter> file_; // none: standard output
};

// Writes text to standard output and flushes it; throws OutputError when that fails (a full disk,
// a closed descriptor), so that even --help reports a write that did not happen.
void write_standard_output(std::string_view text);

} // namespace wing::cli
