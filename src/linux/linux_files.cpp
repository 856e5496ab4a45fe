// Whole-file reads and atomic replacement (settings, exported progress).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "linux/linux_platform.h"

namespace tarrowin {
namespace {

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes now, for a close whose result counts (the last write's errors show up there).
    [[nodiscard]] bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

private:
    int fd_;
};

std::string errno_text(int err) { return std::strerror(err); }

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

std::optional<std::string> LinuxPlatform::settings_folder() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        return std::string(config) + "/tarrowin";
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return std::string(home) + "/.config/tarrowin";
    return std::nullopt;
}

std::expected<std::string, FileReadError> LinuxPlatform::read_small_file(const std::string& path,
                                                                         std::size_t max_bytes) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) return std::unexpected(FileReadError{errno == ENOENT, errno_text(errno)});
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return std::unexpected(FileReadError{false, errno_text(errno)});
    if (!S_ISREG(st.st_mode)) return std::unexpected(FileReadError{false, "不是普通文件"});
    if (static_cast<std::uint64_t>(st.st_size) > max_bytes)
        return std::unexpected(
            FileReadError{false, "文件过大（超过 " + std::to_string(max_bytes) + " 字节）"});
    std::string out;
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(FileReadError{false, errno_text(errno)});
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
        // The file may have grown since fstat.
        if (out.size() > max_bytes)
            return std::unexpected(
                FileReadError{false, "文件过大（超过 " + std::to_string(max_bytes) + " 字节）"});
    }
    return out;
}

std::expected<void, std::string> LinuxPlatform::replace_file(const std::string& path,
                                                             std::string_view bytes) {
    // A file that is there keeps its permissions; a new one gets the usual 0644.
    mode_t mode = 0644;
    if (struct stat st{}; ::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return std::unexpected(std::string("不是普通文件"));
        mode = st.st_mode & 07777;
    }
    std::string temp = path + ".XXXXXX";
    Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0) return std::unexpected(errno_text(errno));
    const auto fail = [&](int err) {
        ::unlink(temp.c_str());
        return std::unexpected(errno_text(err));
    };
    if (::fchmod(fd.get(), mode) != 0 || !write_all(fd.get(), bytes) || ::fsync(fd.get()) != 0)
        return fail(errno);
    if (!fd.close()) return fail(errno);
    if (::rename(temp.c_str(), path.c_str()) != 0) return fail(errno);
    return {};
}

}  // namespace tarrowin
