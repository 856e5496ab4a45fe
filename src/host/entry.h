// Pieces of the entry point that differ per platform or per build.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/commands.h"

namespace tarrowin {

// The start-up sequence; returns the process exit code.
int host_main();

// The executable's full path in display form (invalid characters replaced).
std::optional<std::string> executable_path_utf8();

// The command dispatcher this build registers: the six commands in the shipped program; the
// probe build used by end-to-end tests adds its fault triggers in front of them.
CommandReply dispatch_for_build(std::string_view name, const nlohmann::json& args, CommandHost& host);

}  // namespace tarrowin
