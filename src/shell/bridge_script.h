// The page-side half of the command bridge, shared by every shell adapter.
#pragma once
#include <string>
#include <string_view>

namespace tarrowin {

// Script that defines window.__BRIDGE__ before the page's own scripts run. `post_expr` is a
// JavaScript function expression (message string) => Promise<reply string> supplied by the
// adapter; replies are JSON envelopes {"ok":true,"value":…} or {"ok":false,"error":"…"}.
std::string bridge_script(std::string_view post_expr, std::string_view version);

// The JSON envelope of a reply.
std::string reply_envelope(bool ok, std::string_view value_or_error);

}  // namespace tarrowin
