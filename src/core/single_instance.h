// One running copy per web profile: two web views on one profile would each keep and write their
// own copy of the page's storage (the progress record, the corrections, the opacity) over the
// other's, so a second start hands over to the running copy and ends. The normal and the
// portable edition share the profile (the portable one keeps its marks under a key of its own
// there, and shares the rest), so they too take turns. Here: what the holder of a profile
// writes into its lock file, what a second start makes of it, and the one request the running
// copy answers. The platform holds the lock (on Linux a flock on a file in the profile folder,
// which the kernel drops with the process, however it ends).
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tarrowin {

enum class Edition { normal, portable };

// The files in the profile folder: the lock, and the running copy's socket beside it.
inline constexpr std::string_view kProfileLockName = "tarrowin.lock";
inline constexpr std::string_view kProfileSocketName = "tarrowin.sock";

// What the holder writes into the lock file once it holds it: its process id and edition, for a
// second start to name in its notice.
[[nodiscard]] std::string holder_record(long pid, Edition edition);
struct ProfileHolder {
    long pid = 0;
    Edition edition = Edition::normal;
};
// Nothing when the text is not a whole record (a holder that is just writing it, or an old file).
[[nodiscard]] std::optional<ProfileHolder> read_holder_record(std::string_view text);

// What a second start does, from whether the running copy answered its request to show its
// window and which edition holds the profile.
enum class SecondStart {
    handed_over,    // the same edition has shown its window: nothing more to say
    other_edition,  // the other edition holds the profile and has shown its window: say why
                    // this one cannot run beside it
    not_answering,  // no answer in time: say that a copy seems to be running but not answering
};
[[nodiscard]] SecondStart second_start(bool answered, const std::optional<ProfileHolder>& holder,
                                       Edition mine);

// A second start's request and the running copy's answer once its window is shown. A request
// is at most this long: the running copy reads no more.
inline constexpr std::string_view kShowRequest = "show\n";
inline constexpr std::string_view kShownAnswer = "shown\n";

}  // namespace tarrowin
