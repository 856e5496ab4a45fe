// One running copy per web profile on Linux (core/single_instance.h). The profile is held by a
// flock on a file in the profile folder: the kernel drops it when its holder's process ends,
// however it ends, and it names the folder itself, however its path is spelt (a trailing
// slash, a symbolic link on the way). The holder also listens on a socket beside it, where a
// second start asks it to show its window; the socket carries nothing else, and only the
// lock decides who runs, so a stopped or frozen holder, a full listen queue or a stranger on
// the socket never lets a second web view open on the profile.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/single_instance.h"
#include "linux/linux_fd.h"

namespace tarrowin {

// The running copy's end of the socket: it answers on GLib's default main context while it is
// served, reading each request without blocking and within one deadline.
class InstanceListener {
public:
    InstanceListener();
    // Takes over a listening socket made in `folder` under kProfileSocketName.
    InstanceListener(UniqueFd socket, UniqueFd folder);
    ~InstanceListener();
    InstanceListener(InstanceListener&&) noexcept;
    InstanceListener& operator=(InstanceListener&&) noexcept;
    InstanceListener(const InstanceListener&) = delete;
    InstanceListener& operator=(const InstanceListener&) = delete;

    // Answers every request to show the window by calling on_show on the main loop.
    void serve(std::function<void()> on_show);
    // Stops answering and removes the socket (while the lock is still held): a second start
    // then waits for the lock instead.
    void stop();

private:
    struct State;
    std::unique_ptr<State> state_;
};

struct InstanceClaim {
    enum class Outcome {
        first,   // this start holds the profile: it runs, and the listener serves later starts
        second,  // another process holds it: this start ends, as `second` says
        failed,  // the lock could not be had at all (why says so): this start must not run
    };
    Outcome outcome = Outcome::failed;
    UniqueFd lock;               // first: held for the life of the process
    InstanceListener listener;   // first: empty when listener_error says why
    std::string listener_error;  // first: why no second start can be answered
    SecondStart second = SecondStart::not_answering;
    std::optional<ProfileHolder> holder;  // second: the holder's record, when it could be read
    std::string why;                      // failed
};

// Takes the profile folder's lock, or, when another process holds it, asks that one to show its
// window; never waits more than a few seconds. The folder must exist.
[[nodiscard]] InstanceClaim claim_profile(const std::string& profile_folder, Edition mine);

}  // namespace tarrowin
