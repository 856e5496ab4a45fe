// The Windows platform: Win32 for files, boxes and crashes, WebView2 for the shell.
#pragma once
#include "core/assets.h"
#include "core/bridge.h"
#include "core/platform.h"

namespace tarrowin {

class Win32Platform final : public Platform {
public:
    ShellResult run_shell(const AppConfig& config, const ShellCallbacks& callbacks) override;
    std::string_view shell_word() const override { return "WebView2"; }
    std::string web_runtime_line() override;
    bool web_runtime_found() override;
    bool program_files_missing() override;
    std::optional<std::string> executable_path() override;
    std::string_view path_separators() const override { return "\\/"; }
    std::optional<std::string> user_state_folder() override;
    std::optional<std::string> temp_folder() override;
    std::optional<std::string> settings_folder() override;
    LocalTime local_time() override;
    bool make_folders(const std::string& folder) override;
    bool can_append(const std::string& path) override;
    std::optional<std::uint64_t> file_size(const std::string& path) override;
    void truncate_file(const std::string& path) override;
    void append_to_file(const std::string& path, std::string_view bytes) override;
    std::expected<std::string, FileReadError> read_small_file(const std::string& path,
                                                              std::size_t max_bytes) override;
    std::expected<void, FileWriteError> replace_file(const std::string& path,
                                                     std::string_view bytes) override;
    void show_notice_box(std::string_view caption, std::string_view text) override;
    void install_crash_handler() override;
    void enter_host_thread(const char* name) override;
};

// Stack kept for the crash filter on every host thread after a stack overflow.
inline constexpr unsigned long kCrashFilterStackGuarantee = 64ul * 1024;

// Box and crash pieces the platform is made of (win32_notice_box.cpp, win32_crash_filter.cpp).
void show_win32_notice_box(std::string_view caption, std::string_view text);
// The same with texts ready for the system: it allocates nothing itself (the crash report's box).
void show_win32_notice_box(const wchar_t* caption, const wchar_t* text);
void install_win32_crash_filter();
// Puts the crash filter back when something loaded since (a library of the web runtime, a
// program's injected module) has set its own; true when it had to.
[[nodiscard]] bool reclaim_win32_crash_filter();

}  // namespace tarrowin
