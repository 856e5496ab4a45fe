// The page-side half of the command bridge, shared by every shell adapter.
#pragma once
#include <string>
#include <string_view>

namespace tarrowin {

// Script that defines window.__BRIDGE__ before the page's own scripts run. `post_expr` is a
// JavaScript function expression (message string) => Promise<reply string> supplied by the
// adapter. Every message carries a numeric id of its own; replies are the text of
// handle_bridge_message (core/bridge.h), {"id":…,"ok":true,"value":…} or {"id":…,"ok":false,"error":"…"}.
// __BRIDGE__.onHostMessage(handler) calls handler(name, value) for each host message
// (core/host_messages.h), through one "listen" call kept open.
std::string bridge_script(std::string_view post_expr, std::string_view version);

}  // namespace tarrowin
