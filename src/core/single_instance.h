// One running copy per stored progress: a second start of the same copy asks the running one to
// show its window and ends, because two web views on one profile would each write their own
// copy of the progress record over the other's. Here: the name the running copy answers under,
// the two messages and the log lines; the platform carries them (on Linux an abstract Unix
// socket, which the kernel drops with the process, so a crash leaves nothing behind).
#pragma once
#include <string>
#include <string_view>

namespace tarrowin {

// The name for one user's copy on one profile folder, apart for the portable edition (which keeps
// its own record): equal for every start that would share the same stored progress, different
// otherwise. At most 64 bytes, letters, digits and '-' only.
[[nodiscard]] std::string instance_name(std::string_view profile_folder, bool portable, unsigned long user);

// A second start's request and the running copy's answer once its window is shown.
inline constexpr std::string_view kShowRequest = "show\n";
inline constexpr std::string_view kShownAnswer = "shown\n";

}  // namespace tarrowin
