#pragma once
// Files read and written so that a failure never costs the user a file.
//
// Reading: only a regular file is opened for reading, so a FIFO or a device never blocks the
// program nor streams into it without end; the file's size is bounded and never more than the
// bound (plus one byte, to see that there is more) is held.
//
// Writing: a regular file (or a name that does not exist yet) is written to a temporary file in
// the same folder, which is flushed to the disk and then renamed over the target in one step, so
// the target is at every moment either the old file, whole, or the new one, whole. A symbolic link
// is followed and its target replaced; the link stays. A target that exists and is not a regular
// file (a terminal, a device, a FIFO) is written directly and never removed or replaced. On any
// failure, and on SIGINT, SIGTERM or SIGHUP once remove_temporaries_on_signals() was called, only the
// temporary file is removed.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace wing {

// A file that cannot be read or written: what() is one line naming the file and the reason.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The largest file any reader here takes in.
inline constexpr std::size_t kMaxReadBytes = std::size_t(1) << 20;

// The whole content of the regular file `path`, of at most max_bytes. Throws FileError when the
// path names no regular file (refused before any open that could block), cannot be read, or holds
// more than max_bytes (found without reading more than max_bytes + 1 bytes).
std::string read_regular_file(const std::string& path, std::size_t max_bytes = kMaxReadBytes);

// The length of the well-formed UTF-8 sequence that starts at text[pos], or 0 where the bytes there
// are none (a stray continuation byte, an overlong form, a surrogate, a cut sequence).
std::size_t utf8_sequence_length(std::string_view text, std::size_t pos);

// The lines of a text file as the wing file and the table of sections read them: a UTF-8 byte-order
// mark skipped, lines ended by LF or CR LF (the last one may have no end). next() gives each line
// without its end, nothing past the last; number() is the line's number, from 1.
class TextLines {
public:
    explicit TextLines(std::string_view content);
    std::optional<std::string_view> next();
    int number() const { return number_; }

private:
    std::string_view rest_;
    int number_ = 0;
};

// Why a line of such a file is not text: a NUL byte, a carriage return that ends no CR LF line end, or
// bytes that are not UTF-8, with the column; nothing for a line of text.
std::optional<std::string> text_line_refusal(std::string_view line);

// Whether two paths name the same existing file (after following symbolic links).
bool same_file(const std::string& a, const std::string& b);

// A text fit to be quoted in a one-line message: bytes that are not printable (control characters,
// invalid UTF-8) shown as \xHH, and cut after max_chars characters with an ellipsis.
std::string echo_text(std::string_view text, std::size_t max_chars = 60);

// Writes one file as a whole or not at all (see above). The target is resolved and checked when
// the writer is made; the temporary file is created at the first write (or at commit), so a run
// that fails before it writes creates nothing.
class FileWriter {
public:
    // Throws FileError when the path is empty, a symbolic link chain cannot be resolved, or the
    // folder of a regular target does not exist.
    explicit FileWriter(std::string path);
    ~FileWriter(); // without commit(): removes the temporary file, leaves the target as it was
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    void write(std::string_view text);    // throws FileError
    void commit();                        // flush to disk and rename into place; throws FileError
    const std::string& target() const { return target_; } // the file that is written, links followed

private:
    void open();
    void discard() noexcept;
    [[noreturn]] void fail(const char* what, int err);

    std::string path_;   // as given, for messages
    std::string target_; // after following symbolic links
    std::string temporary_;
    bool direct_ = false; // an existing non-regular target, written in place
    bool have_mode_ = false;
    unsigned mode_ = 0; // the replaced file's permission bits
    unsigned owner_ = 0, group_ = 0;
    int fd_ = -1;
    std::size_t written_ = 0;           // bytes written so far
    std::size_t started_writeback_ = 0; // bytes handed to the disk ahead of commit
    bool committed_ = false;
};

// Writes `content` to `path` through a FileWriter. Throws FileError; the old file then stays whole.
void write_file_atomically(const std::string& path, std::string_view content);

// Installs handlers for SIGINT, SIGTERM and SIGHUP that remove the temporary file of the FileWriter
// in progress and then end the process by the same signal. For a program that writes one file at a
// time (the command line); a program with an event loop of its own handles its signals itself.
void remove_temporaries_on_signals();

} // namespace wing
