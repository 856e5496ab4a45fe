/*
 * The shipped build's dispatcher passes each command straight to dispatch_command.
 */
#include "host/entry.h"

#include <nlohmann/json.hpp>

namespace tarrowin {
CommandReply dispatch_for_build(std::string_view name, const nlohmann::json& args, CommandHost& host) {
    return dispatch_command(name, args, host);
}
}  // namespace tarrowin
