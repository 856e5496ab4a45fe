// Whole-file reads and atomic replacement (settings, exported progress).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "linux/linux_fd.h"
#include "linux/linux_platform.h"

namespace tarrowin {
namespace {

// The process's umask, read without changing it (umask() would, for every thread at once).
mode_t current_umask() {
    const UniqueFd fd(::open("/proc/self/status", O_RDONLY | O_CLOEXEC));
    char buf[4096];
    const ssize_t n = fd.ok() ? ::read(fd.get(), buf, sizeof buf - 1) : -1;
    if (n > 0) {
        buf[n] = '\0';
        if (const char* at = std::strstr(buf, "\nUmask:\t"))
            return static_cast<mode_t>(std::strtoul(at + 8, nullptr, 8));
    }
    return 022;
}

std::string errno_text(int err) { return std::strerror(err); }

FileWriteError write_error(int err) { return {FileWriteError::Kind::system, errno_text(err)}; }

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
    // Without O_NONBLOCK the open of a FIFO in the file's place would wait for a writer forever.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0)
        return std::unexpected(
            FileReadError{errno == ENOENT ? FileReadError::Kind::missing : FileReadError::Kind::system, 0,
                          errno_text(errno)});
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return std::unexpected(FileReadError{FileReadError::Kind::system, 0, errno_text(errno)});
    if (!S_ISREG(st.st_mode)) return std::unexpected(FileReadError{FileReadError::Kind::not_regular, 0, {}});
    if (static_cast<std::uint64_t>(st.st_size) > max_bytes)
        return std::unexpected(FileReadError{FileReadError::Kind::too_large, max_bytes, {}});
    std::string out;
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(FileReadError{FileReadError::Kind::system, 0, errno_text(errno)});
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
        // The file may have grown since fstat.
        if (out.size() > max_bytes)
            return std::unexpected(FileReadError{FileReadError::Kind::too_large, max_bytes, {}});
    }
    return out;
}

std::expected<void, FileWriteError> LinuxPlatform::replace_file(const std::string& path,
                                                                std::string_view bytes) {
    namespace fs = std::filesystem;
    // A link (a settings file kept in a dotfiles folder, say) stays a link: the file it leads
    // to is the one replaced, by a new file beside it in its own folder.
    std::string target = path;
    if (struct stat st{}; ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        std::error_code ec;
        const fs::path resolved = fs::weakly_canonical(path, ec);
        if (ec) return std::unexpected(FileWriteError{FileWriteError::Kind::system, ec.message()});
        target = resolved.string();
    }
    // A file that is there keeps its permissions; a new one gets what the umask leaves of 0666.
    mode_t mode = 0666 & ~current_umask();
    if (struct stat st{}; ::stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return std::unexpected(FileWriteError{.kind = FileWriteError::Kind::not_regular});
        mode = st.st_mode & 07777;
    }
    std::string temp = target + ".XXXXXX";
    UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0) return std::unexpected(write_error(errno));
    const auto fail = [&](int err) {
        ::unlink(temp.c_str());
        return std::unexpected(write_error(err));
    };
    if (::fchmod(fd.get(), mode) != 0 || !write_all(fd.get(), bytes) || ::fsync(fd.get()) != 0)
        return fail(errno);
    if (!fd.close()) return fail(errno);
    if (::rename(temp.c_str(), target.c_str()) != 0) return fail(errno);
    // The rename itself is durable only once the folder is written out.
    const std::string folder = fs::path(target).parent_path().string();
    if (const UniqueFd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        dir.ok())
        (void)::fsync(dir.get());
    return {};
}

}  // namespace tarrowin
