// Whole-file reads and atomic replacement (settings, exported progress).
#include <windows.h>

#include <algorithm>

#include "core/product.h"

#include "windows/win32_handle.h"
#include "windows/win32_platform.h"
#include "windows/win32_text.h"

namespace tarrowin {

// Builds the folder as %APPDATA% followed by a backslash and the product name. It returns nullopt
// when APPDATA is unset, and it does not create the folder.
std::optional<std::string> Win32Platform::settings_folder() {
    std::wstring v;
    if (!env_var(L"APPDATA", &v)) return std::nullopt;
    return to_utf8(v) + "\\" TARROWIN_PRODUCT_NAME;
}

std::expected<std::string, FileReadError> Win32Platform::read_small_file(const std::string& path,
                                                                         std::size_t max_bytes) {
    // FILE_SHARE_WRITE allows the read while another handle has the file open for writing.
    Win32Handle f(CreateFileW(to_wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f.ok()) {
        const DWORD err = GetLastError();
        // A missing file or folder is reported as `missing`, separately from other failures, so
        // callers can tell absence from a real error.
        const bool missing = err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND;
        return std::unexpected(FileReadError{
            missing ? FileReadError::Kind::missing : FileReadError::Kind::system, 0, system_error_text(err)});
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(f.get(), &size))
        return std::unexpected(
            FileReadError{FileReadError::Kind::system, 0, system_error_text(GetLastError())});
    const FileReadError too_large{FileReadError::Kind::too_large, max_bytes, {}};
    // Checks the size before reading. For example, with max_bytes 1024, a 2000-byte file is
    // refused without reading any of it.
    if (static_cast<std::uint64_t>(size.QuadPart) > max_bytes) return std::unexpected(too_large);
    std::string out;
    char buf[8192];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(f.get(), buf, sizeof buf, &got, nullptr))
            return std::unexpected(
                FileReadError{FileReadError::Kind::system, 0, system_error_text(GetLastError())});
        if (got == 0) break;
        out.append(buf, got);
        // Checked again while reading because the file can grow after its size was taken.
        if (out.size() > max_bytes) return std::unexpected(too_large);
    }
    return out;
}

std::expected<void, FileWriteError> Win32Platform::replace_file(const std::string& path,
                                                                std::string_view bytes) {
    const std::wstring target = to_wide(path);
    // The temporary file sits beside the target, so the final move replaces the target by renaming
    // within one folder.
    const std::wstring temp = target + L".new";
    const auto error = [](DWORD err) {
        return FileWriteError{FileWriteError::Kind::system, system_error_text(err)};
    };
    const auto fail = [&](DWORD err) {
        DeleteFileW(temp.c_str());
        return std::unexpected(error(err));
    };
    {
        // Opened with no sharing. CREATE_ALWAYS truncates any ".new" left over from an earlier
        // run.
        Win32Handle f(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!f.ok()) return std::unexpected(error(GetLastError()));
        while (!bytes.empty()) {
            // Writes at most 1 MiB (1048576 bytes) per call so the count fits a DWORD. For
            // example, 3,000,000 bytes are written as 1048576, 1048576 and 902848.
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
            DWORD written = 0;
            // A write that reports zero bytes is treated as a failure; otherwise the loop would
            // never end.
            if (!WriteFile(f.get(), bytes.data(), chunk, &written, nullptr) || written == 0) {
                const DWORD err = GetLastError();
                (void)f.close();  // the half-written file can only be deleted once it is closed
                return fail(err);
            }
            // Advances by the bytes actually written, so partial writes are resumed.
            bytes.remove_prefix(written);
        }
        // Flushes before the move so the new contents reach the disk before they replace the
        // target.
        if (!FlushFileBuffers(f.get())) {
            const DWORD err = GetLastError();
            (void)f.close();
            return fail(err);
        }
        if (!f.close()) return fail(GetLastError());
    }
    // On failure the temporary file is deleted and the target keeps its old contents.
    // MOVEFILE_WRITE_THROUGH makes the call return only after the move has been flushed.
    if (!MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return fail(GetLastError());
    return {};
}

}  // namespace tarrowin
