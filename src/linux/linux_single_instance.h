// One running copy per stored progress on Linux (core/single_instance.h): the running copy holds
// an abstract Unix socket under the copy's name and answers a second start's request to show its
// window. Abstract names need no file and no D-Bus session; the kernel frees the name when the
// process ends, however it ends, so a crashed run never blocks the next start.
#pragma once
#include <functional>
#include <memory>
#include <string>

namespace tarrowin {

// The running copy's end: listens while it lives, on GLib's default main context.
class InstanceListener {
public:
    InstanceListener();
    explicit InstanceListener(int listening_socket);  // takes the socket over
    ~InstanceListener();
    InstanceListener(InstanceListener&&) noexcept;
    InstanceListener& operator=(InstanceListener&&) noexcept;
    InstanceListener(const InstanceListener&) = delete;
    InstanceListener& operator=(const InstanceListener&) = delete;

    // Answers every request of this user's second starts by calling on_show on the main loop.
    void serve(std::function<void()> on_show);

private:
    struct State;
    std::unique_ptr<State> state_;
};

struct InstanceClaim {
    enum class Outcome {
        first,         // this start holds the name: it runs, and listener serves later starts
        other_shown,   // a copy runs and has shown its window: this start ends
        other_silent,  // a copy runs but did not answer in time: this start ends
        unavailable,   // no answer either way (why says so): this start runs without the check
    };
    Outcome outcome = Outcome::unavailable;
    InstanceListener listener;
    std::string why;
};

// Takes the name, or, when another process of this user holds it, asks that one to show its window.
[[nodiscard]] InstanceClaim claim_instance(const std::string& name);

}  // namespace tarrowin
