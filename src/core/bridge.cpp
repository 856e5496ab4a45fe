#include "core/bridge.h"

#include <new>
#include <nlohmann/json.hpp>

#include "core/host_messages.h"

namespace tarrowin {
namespace {

using nlohmann::json;

// Whether arrays and objects in `text` nest deeper than `limit`. Only a bound taken before
// parsing: a text whose brackets do not balance is refused by the parser anyway.
bool nested_deeper_than(std::string_view text, int limit) {
    int depth = 0;
    bool in_string = false, escaped = false;
    for (const char c : text) {
        if (in_string) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// Parses `text`, or answers why it cannot be parsed.
std::optional<std::string> parse_bounded(std::string_view text, json& out) {
    if (text.size() > kMaxBridgeMessageBytes)
        return "bridge message too large: " + std::to_string(text.size()) + " bytes, at most " +
               std::to_string(kMaxBridgeMessageBytes);
    if (nested_deeper_than(text, kMaxBridgeNesting))
        return "bridge message nested deeper than " + std::to_string(kMaxBridgeNesting) + " levels";
    try {
        out = json::parse(text.begin(), text.end());
    } catch (const json::exception& e) {
        // The parser's text may quote the offending bytes; the reply's dump replaces them.
        return std::string("bridge message is not JSON: ") + e.what();
    }
    return std::nullopt;
}

// Error texts may carry bytes that are not UTF-8 (the parser quoting its input, a system
// message in another code page); they are replaced rather than breaking the reply.
std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

std::string ok_reply(const json& id, const json& value) { return bridge_ok_reply(id, value); }
std::string error_reply(const json& id, std::string_view text) { return bridge_error_reply(id, text); }

json monitor_value(const std::optional<MonitorFacts>& m) {
    if (!m) return nullptr;
    // scaleFactor: on Linux GDK's integer monitor scale; on Windows the monitor's DPI / 96.
    return {{"size", {{"width", m->width}, {"height", m->height}}}, {"scaleFactor", m->scale_factor}};
}

// `messages` null: no host messages, "listen" is unknown.
std::optional<std::string> answer(const json& msg, const json& id, const Dispatcher& dispatch,
                                  WindowHost& host, HostMessages* messages, unsigned document) {
    if (!msg.is_object()) return error_reply(id, "bridge message is not a JSON object");
    const auto kind = msg.find("kind");
    if (kind == msg.end()) return error_reply(id, "bridge message has no kind");
    if (!kind->is_string()) return error_reply(id, "bridge message kind is not a string");
    const std::string& k = kind->get_ref<const std::string&>();

    if (k == "invoke") {
        const auto cmd = msg.find("cmd");
        if (cmd == msg.end() || !cmd->is_string()) return error_reply(id, "invoke message has no string cmd");
        const std::string& name = cmd->get_ref<const std::string&>();
        static const json kNoArgs = json::object();
        const auto args = msg.find("args");
        const json& given = args == msg.end() || args->is_null() ? kNoArgs : *args;
        if (!given.is_object())
            return error_reply(id, "invalid args for command `" + name + "`: expected an object");
        const CommandReply r = dispatch(name, given, host);
        if (!r.ok) return error_reply(id, r.value);
        json value;
        if (parse_bounded(r.value, value))
            return error_reply(id, "command " + name + " answered a value that is not JSON");
        return ok_reply(id, value);
    }
    if (k == "monitor") return ok_reply(id, monitor_value(host.monitor()));
    if (k == "drag") {
        host.begin_drag();
        return ok_reply(id, nullptr);
    }
    if (k == "resize") {
        const auto edge = msg.find("edge");
        const auto which = edge != msg.end() && edge->is_string()
                               ? parse_window_edge(edge->get_ref<const std::string&>())
                               : std::nullopt;
        if (!which) return error_reply(id, "resize message has no window edge");
        host.begin_resize(*which);
        return ok_reply(id, nullptr);
    }
    if (k == "listen" && messages) return messages->listen(id, document);
    return error_reply(id, "unknown bridge message kind: " + k);
}

// Answers `text`; nothing for a "listen" call held open by `messages`. The only throw left is
// running out of memory while building a refusal itself.
std::optional<std::string> handle(std::string_view text, bool from_app_origin, const Dispatcher& dispatch,
                                  WindowHost& host, HostMessages* messages, unsigned document) {
    json id = nullptr;
    try {
        json msg;
        const auto unreadable = parse_bounded(text, msg);
        if (!unreadable && msg.is_object()) {
            const auto it = msg.find("id");
            if (it != msg.end() && it->is_number()) id = *it;
        }
        // Checked after reading the id only so the page can match the refusal to its call.
        if (!from_app_origin) return error_reply(id, kBridgeRefused);
        if (unreadable) return error_reply(id, *unreadable);
        return answer(msg, id, dispatch, host, messages, document);
    } catch (const std::bad_alloc&) {
        return error_reply(id, "out of memory while answering a bridge message");
    } catch (const std::exception& e) {
        return error_reply(id, std::string("bridge call failed: ") + e.what());
    } catch (...) {
        return error_reply(id, "bridge call failed with an unknown exception");
    }
}

}  // namespace

std::string bridge_ok_reply(const json& id, const json& value) {
    return "{\"id\":" + dump(id) + ",\"ok\":true,\"value\":" + dump(value) + "}";
}

std::string bridge_error_reply(const json& id, std::string_view text) {
    return "{\"id\":" + dump(id) + ",\"ok\":false,\"error\":" + dump(json(std::string(text))) + "}";
}

// Only running out of memory while building a refusal itself can escape; noexcept turns that
// into std::terminate, which the internal-error hook reports.
// NOLINTNEXTLINE(bugprone-exception-escape): as above, on purpose
std::string handle_bridge_message(std::string_view text, bool from_app_origin, const Dispatcher& dispatch,
                                  WindowHost& host) noexcept {
    // Without host messages every message has its answer at once.
    return handle(text, from_app_origin, dispatch, host, nullptr, 0).value_or(std::string());
}

// NOLINTNEXTLINE(bugprone-exception-escape): as the one above, on purpose
std::optional<std::string> handle_bridge_message(std::string_view text, bool from_app_origin,
                                                 const Dispatcher& dispatch, WindowHost& host,
                                                 HostMessages& messages, unsigned document) noexcept {
    return handle(text, from_app_origin, dispatch, host, &messages, document);
}

}  // namespace tarrowin
