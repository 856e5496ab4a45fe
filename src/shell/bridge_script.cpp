#include "shell/bridge_script.h"

#include <nlohmann/json.hpp>

namespace tarrowin {

std::string bridge_script(std::string_view post_expr, std::string_view version) {
    std::string script = R"JS((function () {
  'use strict';
  if (window.__BRIDGE__) return;
  const post = @POST@;
  const call = (msg) => post(JSON.stringify(msg)).then((text) => {
    const r = JSON.parse(text);
    if (r.ok) return r.value;
    throw r.error;
  });
  Object.defineProperty(window, '__BRIDGE__', {
    value: Object.freeze({
      invoke: (cmd, args) => call({ kind: 'invoke', cmd: String(cmd), args: args == null ? {} : args }),
      getVersion: () => Promise.resolve(@VERSION@),
      currentMonitor: () => call({ kind: 'monitor' }),
    }),
  });
})();
)JS";
    script.replace(script.find("@POST@"), 6, post_expr);
    script.replace(script.find("@VERSION@"), 9, nlohmann::json(std::string(version)).dump());
    return script;
}

std::string reply_envelope(bool ok, std::string_view value_or_error) {
    if (ok) return "{\"ok\":true,\"value\":" + std::string(value_or_error) + "}";
    return nlohmann::json{{"ok", false}, {"error", std::string(value_or_error)}}.dump();
}

}  // namespace tarrowin
