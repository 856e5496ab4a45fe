// The native commands: names, argument reading and the shell's rejection texts.
#pragma once
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/platform_errors.h"

namespace tarrowin {

// Success, or the error text the page receives as the rejection of its call.
using CommandResult = std::expected<void, std::string>;

// What the save dialog shows: its title and the file name it suggests.
struct SaveDialogRequest {
    std::string title;
    std::string suggested_name;
};
// The path the player chose (the platform's own form), nothing when they cancelled, or why no
// dialog could be shown.
using SaveChoice = std::expected<std::optional<std::string>, SaveDialogError>;

class SelfCheckHost;

using ClipboardResult = std::expected<void, ClipboardError>;
using WindowResult = std::expected<void, WindowError>;

// What each platform side implements; the dispatcher never branches on the platform. The calls
// answer why they failed as facts (core/platform_errors.h); the dispatcher words them.
class CommandHost {
public:
    virtual ~CommandHost() = default;
    [[nodiscard]] virtual ClipboardResult copy_to_clipboard(const std::string& value) = 0;
    virtual void close_window() = 0;
    [[nodiscard]] virtual WindowResult resize_window(double width, double height) = 0;
    [[nodiscard]] virtual std::expected<void, LinkError> open_url(const std::string& url) = 0;
    [[nodiscard]] virtual WindowResult set_always_on_top(bool flag) = 0;
    virtual bool is_portable() = 0;
    // The platform's own save dialog, modal to the window; returns when the player has answered.
    [[nodiscard]] virtual SaveChoice choose_save_path(const SaveDialogRequest& request) = 0;
    // Platform::replace_file: the old contents stay whole unless the new ones were written whole.
    [[nodiscard]] virtual std::expected<void, FileWriteError> replace_file(const std::string& path,
                                                                           std::string_view bytes) = 0;
    // The platform's half of run_self_check (core/self_check.h); none where it has none.
    virtual SelfCheckHost* self_check_host() { return nullptr; }
};

struct CommandReply {
    bool ok = false;
    std::string value;  // JSON text of the result when ok, else the error text
};

// Reads the arguments of `name` from `given` (an object; null counts as {}), checks them and
// runs the command. Nothing runs when the name is unknown or an argument is missing, mistyped
// or out of range.
CommandReply dispatch_command(std::string_view name, const nlohmann::json& given, CommandHost& host);

// The size rule every platform shares, in logical pixels: finite and at least 1. Each platform
// adds only its own upper limit after scaling to device pixels.
[[nodiscard]] CommandResult check_window_size(double width, double height);

// open_url's filter: a case-sensitive "http://" or "https://" prefix, nothing more.
bool url_scheme_allowed(std::string_view url);

// save_file's rule for the suggested name: a plain file name that every platform can create
// (no folder part, no control or reserved character, not "." or "..", at most 255 bytes).
bool suggested_file_name_allowed(std::string_view name);

// is_portable's rule on the executable's file name (UTF-8).
bool file_name_marks_portable(std::string_view file_name_utf8);
// The same rule on a whole path: only its last component (after any of `separators`) counts.
bool path_marks_portable(std::string_view path, std::string_view separators);

}  // namespace tarrowin
