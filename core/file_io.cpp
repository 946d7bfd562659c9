#include "core/file_io.hpp"

#include "core/utf8.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fmt/format.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wing {
namespace {

// Characters that a terminal draws as nothing or that reorder the text around them: shown by
// their number so that a message says what is really there.
bool invisible(char32_t c) {
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0xFEFF || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::string quoted_path(const std::string& path) { return fmt::format("'{}'", echo_text(path, 200)); }

std::string folder_of(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

std::string size_text(std::size_t bytes) {
    if (bytes % (std::size_t(1) << 20) == 0) return fmt::format("{} MiB", bytes >> 20);
    return fmt::format("{} bytes", bytes);
}

// The temporary file of the writer in progress, for the signal handler. The handler reads it only
// while `pending_set` is 1; the writer changes it only with the signals blocked.
char pending_path[PATH_MAX + 1];
volatile std::sig_atomic_t pending_set = 0;
std::atomic<bool> handlers_installed{false};

extern "C" void remove_pending_and_die(int sig) {
    if (pending_set) unlink(pending_path);
    // SA_RESETHAND restored the default action and SA_NODEFER lets it act at once.
    raise(sig);
}

// Blocks the cleanup signals while the temporary file is created or renamed, so that the handler
// never sees a name half registered or a file already renamed into place.
class SignalBlock {
public:
    SignalBlock() {
        if (!handlers_installed) return;
        sigset_t set;
        sigemptyset(&set);
        for (const int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, sig);
        active_ = pthread_sigmask(SIG_BLOCK, &set, &old_) == 0;
    }
    ~SignalBlock() {
        if (active_) pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    SignalBlock(const SignalBlock&) = delete;
    SignalBlock& operator=(const SignalBlock&) = delete;

private:
    sigset_t old_{};
    bool active_ = false;
};

} // namespace

std::string read_regular_file(const std::string& path, std::size_t max_bytes) {
    const auto refuse = [&](const std::string& why) {
        return FileError(fmt::format("Cannot read {}: {}", quoted_path(path), why));
    };
    if (path.empty()) throw FileError("Cannot read a file without a name");
    struct stat st {};
    // stat before open: opening a FIFO for reading waits for a writer, possibly forever.
    if (stat(path.c_str(), &st) != 0) throw refuse(std::strerror(errno));
    if (!S_ISREG(st.st_mode)) throw refuse(fmt::format("{}, not a regular file", kind_of(st.st_mode)));
    if (std::size_t(st.st_size) > max_bytes) throw refuse(fmt::format("larger than {}", size_text(max_bytes)));
    // O_NONBLOCK: the path may have been replaced by a FIFO since the stat; checked again below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) throw refuse(std::strerror(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (fstat(fd, &st) != 0) throw refuse(std::strerror(errno));
    if (!S_ISREG(st.st_mode)) throw refuse(fmt::format("{}, not a regular file", kind_of(st.st_mode)));

    // The size from stat may be stale (a file still growing, or one that reports no size): read at
    // most one byte beyond the bound, enough to tell that the file is too large.
    std::string content(std::min<std::size_t>(std::size_t(st.st_size), max_bytes) + 1, '\0');
    std::size_t have = 0;
    for (;;) {
        if (have == content.size()) {
            if (have > max_bytes) throw refuse(fmt::format("larger than {}", size_text(max_bytes)));
            content.resize(std::min(max_bytes + 1, content.size() * 2));
        }
        const ssize_t n = ::read(fd, content.data() + have, content.size() - have);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw refuse(std::strerror(errno));
        }
        if (n == 0) break;
        have += std::size_t(n);
    }
    if (have > max_bytes) throw refuse(fmt::format("larger than {}", size_text(max_bytes)));
    content.resize(have);
    return content;
}

std::size_t utf8_sequence_length(std::string_view text, std::size_t pos) {
    return pos < text.size() ? decode_utf8(text.substr(pos)).length : 0;
}

TextLines::TextLines(std::string_view content) : rest_(content) {
    if (rest_.substr(0, 3) == "\xEF\xBB\xBF") rest_.remove_prefix(3);
}

std::optional<std::string_view> TextLines::next() {
    if (rest_.empty()) return std::nullopt;
    ++number_;
    const std::size_t end = rest_.find('\n');
    std::string_view line = rest_.substr(0, end);
    rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

std::optional<std::string> text_line_refusal(std::string_view line) {
    for (std::size_t pos = 0; pos < line.size();) {
        if (line[pos] == '\0') return fmt::format("a NUL byte at column {}", pos + 1);
        if (line[pos] == '\r') return std::string("a carriage return that ends no CR LF line end (lines end in LF or CR LF)");
        const std::size_t length = utf8_sequence_length(line, pos);
        if (length == 0)
            return fmt::format("not UTF-8 text (byte \\x{:02X} at column {})", static_cast<unsigned char>(line[pos]), pos + 1);
        pos += length;
    }
    return std::nullopt;
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string echo_text(std::string_view text, std::size_t max_chars) {
    std::string out;
    std::size_t chars = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        if (chars == max_chars) {
            out += "…";
            break;
        }
        const auto [c, length] = decode_utf8(text.substr(pos));
        if (length == 0) out += fmt::format("\\x{:02X}", static_cast<unsigned char>(text[pos]));
        else if (c < 0x80 && invisible(c)) out += fmt::format("\\x{:02X}", unsigned(c));
        else if (invisible(c)) out += fmt::format("\\u{{{:04X}}}", unsigned(c));
        else out.append(text.substr(pos, length));
        pos += length ? length : 1;
        ++chars;
    }
    return out;
}

FileWriter::FileWriter(std::string path) : path_(std::move(path)) {
    if (path_.empty()) throw FileError("Cannot write a file without a name");
    // Follow symbolic links by hand, so that a link whose target does not exist yet still names
    // the file to create, and the temporary file lies beside the file that is replaced.
    target_ = path_;
    struct stat st {};
    for (int hops = 0;; ++hops) {
        if (lstat(target_.c_str(), &st) != 0) {
            if (errno != ENOENT) fail("Cannot write", errno);
            break; // a new file
        }
        if (!S_ISLNK(st.st_mode)) {
            if (S_ISDIR(st.st_mode)) fail("Cannot create", EISDIR);
            if (S_ISREG(st.st_mode)) {
                have_mode_ = true;
                mode_ = st.st_mode & 07777;
                owner_ = st.st_uid;
                group_ = st.st_gid;
            } else {
                direct_ = true;
            }
            break;
        }
        if (hops == 40) fail("Cannot write", ELOOP);
        std::string link(PATH_MAX, '\0');
        const ssize_t n = readlink(target_.c_str(), link.data(), link.size());
        if (n < 0) fail("Cannot write", errno);
        link.resize(std::size_t(n));
        target_ = (link.front() == '/') ? link : folder_of(target_) + "/" + link;
    }
    if (!direct_) {
        struct stat folder {};
        if (stat(folder_of(target_).c_str(), &folder) != 0) fail("Cannot create", errno);
        if (!S_ISDIR(folder.st_mode)) fail("Cannot create", ENOTDIR);
    }
}

FileWriter::~FileWriter() {
    if (!committed_) discard();
}

void FileWriter::open() {
    if (direct_) {
        fd_ = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) fail("Cannot write", errno);
        return;
    }
    // A name of our own in the target's folder, so that the rename stays on one file system.
    // O_EXCL never reuses a file that exists; mode 0666 lets the umask decide as for any new file.
    static std::atomic<unsigned> counter{0};
    const std::string folder = folder_of(target_);
    const std::string base = target_.substr(target_.rfind('/') == std::string::npos ? 0 : target_.rfind('/') + 1);
    for (int attempt = 0;; ++attempt) {
        timespec now {};
        clock_gettime(CLOCK_REALTIME, &now);
        const std::string name = fmt::format("{}/.{}.{}-{}-{:x}.tmp", folder, base.substr(0, 100), getpid(),
                                             counter++, unsigned(now.tv_nsec));
        if (name.size() > PATH_MAX) fail("Cannot create", ENAMETOOLONG);
        const SignalBlock block;
        fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temporary_ = name;
            if (handlers_installed) {
                std::memcpy(pending_path, name.c_str(), name.size() + 1);
                pending_set = 1;
            }
            break;
        }
        if (errno != EEXIST || attempt == 100) fail("Cannot create", errno);
    }
    if (have_mode_) {
        // The new file keeps the old one's permissions and, where allowed, its owner.
        if (fchown(fd_, owner_, group_) != 0) { /* not ours to give away: keep our own */ }
        fchmod(fd_, mode_);
    }
}

void FileWriter::write(std::string_view text) {
    if (fd_ < 0) open();
    while (!text.empty()) {
        const ssize_t n = ::write(fd_, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("Cannot write", errno);
        }
        text.remove_prefix(std::size_t(n));
        written_ += std::size_t(n);
    }
    // A large file goes to the disk while it is being written, so that commit's fsync waits for the
    // last megabytes only. A hint: a failure shows in fsync.
    constexpr std::size_t kWritebackChunk = std::size_t(2) << 20;
    if (!direct_ && written_ - started_writeback_ >= kWritebackChunk) {
        sync_file_range(fd_, off64_t(started_writeback_), off64_t(written_ - started_writeback_), SYNC_FILE_RANGE_WRITE);
        started_writeback_ = written_;
    }
}

void FileWriter::commit() {
    if (fd_ < 0) open();
    if (direct_) {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) fail("Cannot write", errno);
        committed_ = true;
        return;
    }
    // On the disk before it takes the target's name: a crash then leaves the old file or the new one.
    if (fsync(fd_) != 0) fail("Cannot write", errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) fail("Cannot write", errno);
    {
        const SignalBlock block;
        if (rename(temporary_.c_str(), target_.c_str()) != 0) fail("Cannot replace", errno);
        pending_set = 0;
        temporary_.clear();
        committed_ = true;
    }
    // The new name on the disk as well; a folder that cannot be synced costs nothing but that.
    const int dir = ::open(folder_of(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        ::close(dir);
    }
}

void FileWriter::discard() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        const SignalBlock block;
        unlink(temporary_.c_str());
        pending_set = 0;
        temporary_.clear();
    }
}

void FileWriter::fail(const char* what, int err) {
    discard();
    throw FileError(fmt::format("{} {}: {}", what, quoted_path(path_), std::strerror(err)));
}

void write_file_atomically(const std::string& path, std::string_view content) {
    FileWriter file(path);
    file.write(content);
    file.commit();
}

void remove_temporaries_on_signals() {
    struct sigaction action {};
    action.sa_handler = remove_pending_and_die;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    handlers_installed = true;
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal the caller chose to ignore (a run under nohup) stays ignored.
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(sig, &action, nullptr);
    }
}

} // namespace wing
