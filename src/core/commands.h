// The six native commands: names, argument reading and the shell's rejection texts.
#pragma once
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace tarrowin {

// Success, or the error text the page receives as the rejection of its call.
using CommandResult = std::expected<void, std::string>;

// What each platform side implements; the dispatcher never branches on the platform.
class CommandHost {
public:
    virtual ~CommandHost() = default;
    [[nodiscard]] virtual CommandResult copy_to_clipboard(const std::string& value) = 0;
    virtual void close_window() = 0;
    [[nodiscard]] virtual CommandResult resize_window(double width, double height) = 0;
    [[nodiscard]] virtual CommandResult open_url(const std::string& url) = 0;
    [[nodiscard]] virtual CommandResult set_always_on_top(bool flag) = 0;
    virtual bool is_portable() = 0;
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
// The refusal text of a size either rule turns down.
std::string window_size_out_of_range(double width, double height);

// open_url's filter: a case-sensitive "http://" or "https://" prefix, nothing more.
bool url_scheme_allowed(std::string_view url);
inline constexpr std::string_view kUrlRefused = "只允许打开 http/https 链接";

// is_portable's rule on the executable's file name (UTF-8).
bool file_name_marks_portable(std::string_view file_name_utf8);
// The same rule on a whole path: only its last component (after any of `separators`) counts.
bool path_marks_portable(std::string_view path, std::string_view separators);

}  // namespace tarrowin
