// The host half of the page bridge, shared by every shell adapter: an adapter hands over the
// message text it received and sends back the text this returns, nothing else.
#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/commands.h"
#include "core/window_edges.h"

namespace tarrowin {

class HostMessages;

// The monitor under the window, its size in device pixels.
struct MonitorFacts {
    int width = 0;
    int height = 0;
    double scale_factor = 1;
};

// A CommandHost that also answers for the window the page lives in.
class WindowHost : public CommandHost {
public:
    // Nothing when the platform cannot name a monitor for the window.
    virtual std::optional<MonitorFacts> monitor() = 0;
    // Starts moving the window with the pointer; a no-op where the engine drags by itself.
    virtual void begin_drag() = 0;
    // Starts resizing the window by `edge` with the pointer, the left button being down.
    virtual void begin_resize(WindowEdge edge) = 0;
};

// The command dispatcher a build registers (dispatch_command, or a test build's wrapper of it).
using Dispatcher =
    std::function<CommandReply(std::string_view name, const nlohmann::json& args, CommandHost&)>;

// Longer messages are refused unread. The page copies a few dozen bytes at a time, but a copy
// of a megabyte must still work (the end-to-end probe sends one); this only stops a runaway
// page from making the host hold and parse a text of any size.
inline constexpr std::size_t kMaxBridgeMessageBytes = std::size_t{8} * 1024 * 1024;
// Deeper messages are refused unread: copying, comparing and printing a JSON value recurse
// once per level, and no real message nests more than three.
inline constexpr int kMaxBridgeNesting = 32;

inline constexpr std::string_view kBridgeRefused = "bridge refused: page is not of the app origin";

// Answers one bridge message. The message is
//   {"id": <number>, "kind": "invoke"|"monitor"|"drag", "cmd": <string>, "args": <object|null>}
// or {"kind": "resize", "edge": "n"|"s"|"e"|"w"|"ne"|"nw"|"se"|"sw"} (the edge-resize script),
// and the reply, always valid JSON text,
//   {"id": <the message's id if a number, else null>, "ok": true, "value": <json>}
//   {"id": …, "ok": false, "error": "<text>"}
// A message that is malformed, or comes from a page outside the app origin, runs nothing.
// Never throws.
// NOLINTNEXTLINE(bugprone-exception-escape): see the definition
[[nodiscard]] std::string handle_bridge_message(std::string_view text, bool from_app_origin,
                                                const Dispatcher& dispatch, WindowHost& host) noexcept;

// The same, and also the page's standing call for host messages, {"id": …, "kind": "listen"}
// (core/host_messages.h), from `document` (messages.document() when the message came): answered
// at once when a message waits, else nothing is returned and `messages` holds the call, and sends
// the answer later through its adapter, unless the document has been replaced since (then the
// call is neither answered nor held). Never throws.
// NOLINTNEXTLINE(bugprone-exception-escape): see the definition
[[nodiscard]] std::optional<std::string> handle_bridge_message(std::string_view text, bool from_app_origin,
                                                               const Dispatcher& dispatch, WindowHost& host,
                                                               HostMessages& messages,
                                                               unsigned document) noexcept;

// The reply texts above, for answers the host sends later.
[[nodiscard]] std::string bridge_ok_reply(const nlohmann::json& id, const nlohmann::json& value);
[[nodiscard]] std::string bridge_error_reply(const nlohmann::json& id, std::string_view text);

}  // namespace tarrowin
