// What a platform must provide to the portable host, in one place. Everything decided from
// these facts (which log place, the size rule, the texts of the boxes, whether a copy is
// portable, what the bridge answers) is portable code; a platform only reports facts and
// carries out OS calls. Paths are the platform's own (bytes on Linux, UTF-8 on Windows).
#pragma once
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/config.h"
#include "core/platform_errors.h"
#include "core/shell.h"

namespace tarrowin {

struct LocalTime {
    int year, month, day, hour, minute, second;
};

class Platform {
public:
    virtual ~Platform() = default;

    // --- the web-view shell ------------------------------------------------------------
    // Builds the main window and its web view and runs the event loop on the calling thread.
    virtual ShellResult run_shell(const AppConfig& config, const ShellCallbacks& callbacks) = 0;
    // A fixed word naming the shell, at the start of the setup log line.
    virtual std::string_view shell_word() const = 0;
    // The web runtime: its log header line, and whether it was found.
    virtual std::string web_runtime_line() = 0;
    virtual bool web_runtime_found() = 0;
    // Files the program needs beside it are not there (Windows: started from inside the zip).
    virtual bool program_files_missing() { return false; }

    // --- where things are ----------------------------------------------------------------
    virtual std::optional<std::string> executable_path() = 0;
    // Characters that separate path components ("/" on Linux, "\\/" on Windows); the first
    // is the one joined paths use.
    virtual std::string_view path_separators() const = 0;
    // The per-user folder for program state (~/.local/state, %LOCALAPPDATA%) and the
    // temporary folder, when known.
    virtual std::optional<std::string> user_state_folder() = 0;
    virtual std::optional<std::string> temp_folder() = 0;
    // The program's own per-user settings folder ($XDG_CONFIG_HOME/tarrowin, %APPDATA%\Tarrowin).
    virtual std::optional<std::string> settings_folder() = 0;
    virtual LocalTime local_time() = 0;

    // --- files: never fail visibly; each call opens and closes what it needs ----------------
    [[nodiscard]] virtual bool make_folders(const std::string& folder) = 0;
    // Opens the file for appending (creating it) and closes it again: can a line go there?
    [[nodiscard]] virtual bool can_append(const std::string& path) = 0;
    virtual std::optional<std::uint64_t> file_size(const std::string& path) = 0;
    virtual void truncate_file(const std::string& path) = 0;
    virtual void append_to_file(const std::string& path, std::string_view bytes) = 0;
    // A whole regular file of at most `max_bytes`.
    [[nodiscard]] virtual std::expected<std::string, FileReadError> read_small_file(
        const std::string& path, std::size_t max_bytes) = 0;
    // Replaces the file's contents atomically: a new file beside it is written and flushed, then
    // renamed over it, so a crash or a full disk leaves either the old or the new contents.
    [[nodiscard]] virtual std::expected<void, FileWriteError> replace_file(const std::string& path,
                                                                           std::string_view bytes) = 0;

    // --- process and UI --------------------------------------------------------------------
    // Shows the notice box and returns when the user has closed it; any thread may call it.
    virtual void show_notice_box(std::string_view caption, std::string_view text) = 0;
    // Native crash reporting (signal handlers on Linux, the unhandled-exception filter on Windows).
    virtual void install_crash_handler() = 0;
    // Every thread the host starts calls this first: it names the thread for debuggers and gives
    // it what the crash report needs to run there even after a stack overflow (an alternate
    // signal stack on Linux, a stack guarantee on Windows).
    virtual void enter_host_thread(const char* name) = 0;
};

// The platform of this process, registered once at start; the fatal report, the crash
// handlers and the log reach it from any thread.
void set_platform(Platform& platform);
Platform& platform();

// Path helpers on the platform's separators.
std::string join_path(const Platform& p, std::string_view folder, std::string_view name);
std::string_view parent_folder(const Platform& p, std::string_view path);
std::string_view file_name(const Platform& p, std::string_view path);

// is_portable's answer: whether the running executable's file name marks a portable copy
// (false when the path cannot be had).
bool running_copy_is_portable(Platform& p);

}  // namespace tarrowin
