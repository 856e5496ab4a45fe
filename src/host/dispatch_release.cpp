#include "host/entry.h"

namespace tarrowin {
CommandReply dispatch_for_build(std::string_view name, std::string_view args_json, CommandHost& host) {
    return dispatch_command(name, args_json, host);
}
}  // namespace tarrowin
