/*
 * Fills a fixed JavaScript template with the adapter's post function expression and the version,
 * giving the script that defines the page's bridge object once per document.
 */
#include "shell/bridge_script.h"

#include <nlohmann/json.hpp>

namespace tarrowin {

std::string bridge_script(std::string_view post_expr, std::string_view version) {
    std::string script = R"JS((function () {
  'use strict';
  if (window.__BRIDGE__) return;
  const post = @POST@;
  let lastId = 0;
  const call = (msg) => post(JSON.stringify(Object.assign({ id: ++lastId }, msg))).then((text) => {
    const r = JSON.parse(text);
    if (r.ok) return r.value;
    throw r.error;
  });
  // Host messages: one "listen" call stays open; the host answers it with the next message.
  const hostHandlers = [];
  const listen = () => call({ kind: 'listen' }).then((m) => {
    for (const handler of hostHandlers) {
      try { handler(m.name, m.value); } catch (e) { console.error(e); }
    }
    listen();
  }, (e) => console.warn('host messages stopped: ' + e));
  Object.defineProperty(window, '__BRIDGE__', {
    value: Object.freeze({
      invoke: (cmd, args) => call({ kind: 'invoke', cmd: String(cmd), args: args == null ? {} : args }),
      getVersion: () => Promise.resolve(@VERSION@),
      currentMonitor: () => call({ kind: 'monitor' }),
      onHostMessage: (handler) => {
        if (typeof handler !== 'function') return;
        if (hostHandlers.push(handler) === 1) listen();
      },
    }),
  });
})();
)JS";
    // Each placeholder occurs once in the template; @POST@ is six characters long and @VERSION@
    // nine, which are the counts replace takes.
    script.replace(script.find("@POST@"), 6, post_expr);
    // The version is dumped as a JSON string, so it lands as a quoted, escaped JavaScript literal:
    // 1.2 becomes "1.2".
    script.replace(script.find("@VERSION@"), 9, nlohmann::json(std::string(version)).dump());
    return script;
}

}  // namespace tarrowin
