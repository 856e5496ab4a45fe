// The Linux platform: GTK 3 + WebKitGTK 4.1 for the shell and the boxes, POSIX for the rest.
#pragma once
#include "core/assets.h"
#include "core/bridge.h"
#include "core/platform.h"
#include "linux/linux_single_instance.h"

namespace tarrowin {

class LinuxPlatform final : public Platform {
public:
    ShellResult run_shell(const AppConfig& config, const ShellCallbacks& callbacks) override;
    std::string_view shell_word() const override { return "WebKitGTK"; }
    std::string web_runtime_line() override;
    // WebKitGTK is linked in; without it the program would not have started at all.
    bool web_runtime_found() override { return true; }
    std::optional<std::string> executable_path() override;
    std::string_view path_separators() const override { return "/"; }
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
    // Takes the web profile for this process before anything of a run is written, or hands
    // over to the copy that holds it: then the exit code of this start, which ends here.
    [[nodiscard]] std::optional<int> take_profile_or_hand_over();

private:
    UniqueFd profile_lock_;  // held to the end of the process
    InstanceListener listener_;
    std::optional<std::string> listener_error_;  // logged once the log has its header
    std::optional<std::string> profile_error_;   // the start fails with it
};

// The whole program on Linux: a notice-box helper run when this process was started as one,
// else the host with the given dispatcher and page.
int linux_main(const Dispatcher& dispatch, AssetTable assets);

}  // namespace tarrowin
