/*
 * Checks and runs the page's native commands: dispatch_command accepts only listed names, reads
 * typed arguments through helpers that throw Rejected on a missing or mistyped key, and turns each
 * CommandHost call's outcome into a CommandReply holding JSON text or an error text. The rules
 * after it, on window size, link scheme, file name and the portable marker, are plain functions
 * that use no host.
 */
#include "core/commands.h"

#include "core/assets.h"
#include "core/messages.h"
#include "core/self_check.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace tarrowin {
namespace {

using nlohmann::json;

// Thrown only inside this file, to stop reading a rejected call.
struct Rejected {
    std::string text;
};

// A missing key ends the call with a Rejected that dispatch_command catches, so no command runs
// half-read.
const json& arg(const json& args, const char* key, std::string_view cmd) {
    auto it = args.find(key);
    if (it == args.end()) throw Rejected{"command " + std::string(cmd) + " missing required key " + key};
    return *it;
}

[[noreturn]] void type_error(const char* key, const char* want, std::string_view cmd) {
    throw Rejected{"invalid args `" + std::string(key) + "` for command `" + std::string(cmd) +
                   "`: expected " + want};
}

std::string string_arg(const json& args, const char* key, std::string_view cmd) {
    const json& v = arg(args, key, cmd);
    if (!v.is_string()) type_error(key, "a string", cmd);
    return v.get<std::string>();
}

// Any JSON number passes, integer or float; the range is left to the command, as resize_window
// does through check_window_size.
double number_arg(const json& args, const char* key, std::string_view cmd) {
    const json& v = arg(args, key, cmd);
    if (!v.is_number()) type_error(key, "a number", cmd);
    return v.get<double>();
}

bool bool_arg(const json& args, const char* key, std::string_view cmd) {
    const json& v = arg(args, key, cmd);
    if (!v.is_boolean()) type_error(key, "a boolean", cmd);
    return v.get<bool>();
}

// A platform call's outcome as the page's answer: null, or its error worded by `text`.
template <class Error>
CommandReply reply_of(const std::expected<void, Error>& done, std::string (*text)(const Error&)) {
    // Only the error is worded, by the text function the caller passes (clipboard, window or
    // link); success answers the JSON text null.
    if (!done) return {false, text(done.error())};
    return {true, "null"};
}

// Asks where to save, then writes the text there in one piece. Answers the chosen path, or null
// when the player cancelled; a failure leaves any file already there as it was.
CommandReply save_file(const json& args, CommandHost& host) {
    const auto title = string_arg(args, "title", "save_file");
    const auto name = string_arg(args, "name", "save_file");
    const auto text = string_arg(args, "text", "save_file");
    // The name is checked before the dialog, so a refused name never opens one.
    if (!suggested_file_name_allowed(name))
        return {false, "invalid args `name` for command `save_file`: expected a plain file name"};
    const SaveChoice chosen = host.choose_save_path({title, name});
    if (!chosen) return {false, save_dialog_failed(save_dialog_error_text(chosen.error()))};
    const auto& path = *chosen;
    // A cancel is a success whose value is null, unlike a dialog error above.
    if (!path) return {true, "null"};
    if (auto written = host.replace_file(*path, text); !written)
        return {false, save_failed(file_write_error_text(written.error()))};
    // The chosen path is in the platform's own form and may not be UTF-8; lossy_utf8 repairs it so
    // dump, which throws on invalid UTF-8 by default, can encode it.
    return {true, json(lossy_utf8(*path)).dump()};
}

}  // namespace

CommandReply dispatch_command(std::string_view name, const json& given, CommandHost& host) {
    static constexpr std::string_view kKnown[] = {"copy_to_clipboard", "close_window",      "resize_window",
                                                  "open_url",          "set_always_on_top", "is_portable",
                                                  "save_file",         kSelfCheckCommand};
    bool known = false;
    // The name is checked before the arguments, so an unknown name with bad args answers "not
    // found".
    for (auto k : kKnown) known = known || k == name;
    if (!known) return {false, "command " + std::string(name) + " not found"};

    static const json kNoArgs = json::object();
    // null counts as {}; any other non-object is refused without running anything.
    const json& args = given.is_null() ? kNoArgs : given;
    if (!args.is_object())
        return {false, "invalid args for command `" + std::string(name) + "`: expected an object"};

    try {
        if (name == "copy_to_clipboard") {
            const auto value = string_arg(args, "value", name);
            return reply_of(host.copy_to_clipboard(value), clipboard_error_text);
        }
        if (name == "close_window") {
            host.close_window();
            return {true, "null"};
        }
        if (name == "resize_window") {
            const double w = number_arg(args, "width", name);
            const double h = number_arg(args, "height", name);
            if (auto allowed = check_window_size(w, h); !allowed) return {false, allowed.error()};
            return reply_of(host.resize_window(w, h), window_error_text);
        }
        if (name == "open_url") {
            const auto url = string_arg(args, "url", name);
            return reply_of(host.open_url(url), link_error_text);
        }
        if (name == "set_always_on_top") {
            const bool flag = bool_arg(args, "flag", name);
            return reply_of(host.set_always_on_top(flag), window_error_text);
        }
        if (name == "save_file") return save_file(args, host);
        if (name == kSelfCheckCommand) return run_self_check(args, host);
        // Every other listed name has returned by here, so only is_portable reaches this line; it
        // reads no arguments.
        return {true, host.is_portable() ? "true" : "false"};
    } catch (const Rejected& r) {
        return {false, r.text};
    }
}

CommandResult check_window_size(double width, double height) {
    // NaN and infinities fail isfinite, and (500, 0.5) fails the lower bound; no upper bound is
    // applied here.
    if (std::isfinite(width) && std::isfinite(height) && width >= 1 && height >= 1) return {};
    return std::unexpected(window_size_out_of_range(width, height));
}

bool url_scheme_allowed(std::string_view url) {
    return url.starts_with("http://") || url.starts_with("https://");
}

bool suggested_file_name_allowed(std::string_view name) {
    // The 255 limit counts bytes, not characters, so 100 three-byte characters (300 bytes) are
    // refused.
    if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f ||
            std::string_view("/\\<>:\"|?*").find(c) != std::string_view::npos)
            return false;
    // Windows drops trailing dots and spaces, so the file would get another name than shown.
    return name.back() != '.' && name.back() != ' ';
}

bool file_name_marks_portable(std::string_view file_name_utf8) {
    // The marker may sit anywhere in the name, not only at its start or end.
    return file_name_utf8.find("\xE4\xBE\xBF\xE6\x90\xBA") != std::string_view::npos;  // 便携
}

bool path_marks_portable(std::string_view path, std::string_view separators) {
    // With separators "/\", the path C:\a/b gives the name "b"; a path ending in a separator gives
    // an empty name and answers false.
    const auto at = path.find_last_of(separators);
    const std::string_view name = at == std::string_view::npos ? path : path.substr(at + 1);
    return !name.empty() && file_name_marks_portable(lossy_utf8(name));
}

}  // namespace tarrowin
