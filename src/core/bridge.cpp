#include "core/bridge.h"

#include <new>
#include <nlohmann/json.hpp>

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

std::string ok_reply(const json& id, const json& value) {
    return "{\"id\":" + dump(id) + ",\"ok\":true,\"value\":" + dump(value) + "}";
}

std::string error_reply(const json& id, std::string_view text) {
    return "{\"id\":" + dump(id) + ",\"ok\":false,\"error\":" + dump(json(std::string(text))) + "}";
}

json monitor_value(const std::optional<MonitorFacts>& m) {
    if (!m) return nullptr;
    // scaleFactor: on Linux GDK's integer monitor scale; on Windows the monitor's DPI / 96.
    return {{"size", {{"width", m->width}, {"height", m->height}}}, {"scaleFactor", m->scale_factor}};
}

std::string answer(const json& msg, const json& id, const Dispatcher& dispatch, WindowHost& host) {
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
    return error_reply(id, "unknown bridge message kind: " + k);
}

}  // namespace

// Only running out of memory while building a refusal itself can escape; noexcept turns that
// into std::terminate, which the internal-error hook reports.
// NOLINTNEXTLINE(bugprone-exception-escape): as above, on purpose
std::string handle_bridge_message(std::string_view text, bool from_app_origin, const Dispatcher& dispatch,
                                  WindowHost& host) noexcept {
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
        return answer(msg, id, dispatch, host);
    } catch (const std::bad_alloc&) {
        return error_reply(id, "out of memory while answering a bridge message");
    } catch (const std::exception& e) {
        return error_reply(id, std::string("bridge call failed: ") + e.what());
    } catch (...) {
        return error_reply(id, "bridge call failed with an unknown exception");
    }
}

}  // namespace tarrowin
