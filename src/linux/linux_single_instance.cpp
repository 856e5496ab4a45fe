#include "linux/linux_single_instance.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <expected>
#include <list>
#include <string_view>
#include <thread>
#include <utility>

namespace tarrowin {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long a second start waits for the running copy's answer, all told: the running copy
// answers from its main loop, which a busy page or a slow start can hold for a moment.
constexpr milliseconds kAnswerTime{5000};
// How often it looks again while the holder has no socket yet (it is starting) or any more
// (it is ending and about to drop the lock).
constexpr milliseconds kRetryPause{100};
// How long the running copy gives a connection to send its request, all told.
constexpr guint kRequestMilliseconds = 500;
// Connections read at once; more are closed at once (a second start then tries again).
constexpr std::size_t kMaxConnections = 8;
// After the process ran out of descriptors, how long the listener rests before it accepts again
// (the pending connection keeps the socket readable: without the rest the loop would spin).
constexpr guint kOutOfDescriptorsRestMs = 1000;

// The socket's address through the folder's descriptor: the folder's own path may be longer
// than an address holds, and this names the very folder whose lock is held.
socklen_t socket_address(int folder, sockaddr_un& addr) {
    addr = {};
    addr.sun_family = AF_UNIX;
    const int n = std::snprintf(addr.sun_path, sizeof addr.sun_path, "/proc/self/fd/%d/%.*s", folder,
                                static_cast<int>(kProfileSocketName.size()), kProfileSocketName.data());
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + static_cast<std::size_t>(n) + 1);
}

// Whether the other end belongs to this user (the folder is this user's alone; this is for a
// folder someone made with wider permissions).
bool peer_is_this_user(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::geteuid();
}

std::string system_words(std::string_view call) { return std::string(call) + ": " + std::strerror(errno); }

// The holder's record, as much as there is of it.
std::optional<ProfileHolder> read_holder(int lock) {
    char buf[64];
    const ssize_t n = ::pread(lock, buf, sizeof buf, 0);
    if (n <= 0) return std::nullopt;
    return read_holder_record(std::string_view(buf, static_cast<std::size_t>(n)));
}

enum class Asked {
    answered,
    silent,     // took the request and gave no answer in time, or the wrong one
    try_again,  // no socket to take it (yet, or any more), or its queue is full
};

// Asks the holder to show its window, waiting at most until `end`.
Asked ask_to_show(int folder, Clock::time_point end) {
    const UniqueFd s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!s.ok()) return Asked::try_again;
    sockaddr_un addr;
    const socklen_t len = socket_address(folder, addr);
    // A Unix socket connects at once or not at all: EAGAIN is a full listen queue (a holder
    // that is busy, or has stopped taking requests), the others a holder that has no socket
    // (yet, or any more). Until the deadline, each may still change.
    if (::connect(s.get(), reinterpret_cast<const sockaddr*>(&addr), len) != 0) return Asked::try_again;
    if (!peer_is_this_user(s.get())) return Asked::silent;
    if (::send(s.get(), kShowRequest.data(), kShowRequest.size(), MSG_NOSIGNAL | MSG_DONTWAIT) !=
        static_cast<ssize_t>(kShowRequest.size()))
        return Asked::silent;
    std::string got;
    char buf[16];
    for (;;) {
        const auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now()).count();
        if (left <= 0) return Asked::silent;
        pollfd p{s.get(), POLLIN, 0};
        const int rc = ::poll(&p, 1, static_cast<int>(left));
        if (rc < 0 && errno == EINTR) continue;
        if (rc <= 0) return Asked::silent;
        const ssize_t n = ::recv(s.get(), buf, sizeof buf, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return Asked::silent;
        got.append(buf, static_cast<std::size_t>(n));
        if (got == kShownAnswer) return Asked::answered;
        if (!std::string_view(kShownAnswer).starts_with(got)) return Asked::silent;
    }
}

}  // namespace

struct InstanceListener::State {
    UniqueFd socket;
    UniqueFd folder;
    guint source = 0;
    guint rest = 0;
    std::function<void()> on_show;

    // One connection being read: non-blocking, and ended at its deadline whatever it sent.
    struct Connection {
        State* owner = nullptr;
        UniqueFd fd;
        guint watch = 0, deadline = 0;
        std::string got;
        ~Connection() {
            if (watch) g_source_remove(watch);
            if (deadline) g_source_remove(deadline);
        }
    };
    std::list<Connection> connections;

    ~State() {
        connections.clear();
        if (source) g_source_remove(source);
        if (rest) g_source_remove(rest);
        if (folder.ok()) (void)::unlinkat(folder.get(), std::string(kProfileSocketName).c_str(), 0);
    }

    void listen_again() { source = g_unix_fd_add(socket.get(), G_IO_IN, &State::on_incoming, this); }

    void drop(Connection* c) {
        connections.remove_if([c](const Connection& each) { return &each == c; });
    }

    static gboolean on_incoming(gint, GIOCondition, gpointer data) {
        auto* self = static_cast<State*>(data);
        for (;;) {
            UniqueFd peer(::accept4(self->socket.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
            if (!peer.ok()) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                    self->source = 0;
                    self->rest = g_timeout_add(kOutOfDescriptorsRestMs, &State::on_rested, self);
                    return G_SOURCE_REMOVE;
                }
                return G_SOURCE_CONTINUE;  // EAGAIN: all taken
            }
            if (!peer_is_this_user(peer.get()) || self->connections.size() >= kMaxConnections) continue;
            Connection& c = self->connections.emplace_back();
            c.owner = self;
            c.fd = std::move(peer);
            c.watch = g_unix_fd_add(c.fd.get(), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                    &State::on_readable, &c);
            c.deadline = g_timeout_add(kRequestMilliseconds, &State::on_deadline, &c);
        }
    }

    static gboolean on_rested(gpointer data) {
        auto* self = static_cast<State*>(data);
        self->rest = 0;
        self->listen_again();
        return G_SOURCE_REMOVE;
    }

    static gboolean on_deadline(gpointer data) {
        auto* c = static_cast<Connection*>(data);
        c->deadline = 0;
        c->owner->drop(c);
        return G_SOURCE_REMOVE;
    }

    static gboolean on_readable(gint, GIOCondition, gpointer data) {
        auto* c = static_cast<Connection*>(data);
        State* self = c->owner;
        char buf[16];
        const ssize_t n = ::recv(c->fd.get(), buf, kShowRequest.size() - c->got.size(), MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return G_SOURCE_CONTINUE;
        if (n > 0) c->got.append(buf, static_cast<std::size_t>(n));
        if (n > 0 && c->got != kShowRequest && std::string_view(kShowRequest).starts_with(c->got))
            return G_SOURCE_CONTINUE;
        // The request is whole, or the connection is no good: either way it ends here. Taken
        // out of the list first: showing the window may end this listener.
        c->watch = 0;
        UniqueFd fd = std::move(c->fd);
        const bool asked = c->got == kShowRequest;
        self->drop(c);
        if (asked) {
            const std::function<void()> show = self->on_show;
            if (show) show();
            (void)::send(fd.get(), kShownAnswer.data(), kShownAnswer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        return G_SOURCE_REMOVE;
    }
};

InstanceListener::InstanceListener() = default;
InstanceListener::InstanceListener(UniqueFd socket, UniqueFd folder) : state_(std::make_unique<State>()) {
    state_->socket = std::move(socket);
    state_->folder = std::move(folder);
}
InstanceListener::~InstanceListener() = default;
InstanceListener::InstanceListener(InstanceListener&&) noexcept = default;
InstanceListener& InstanceListener::operator=(InstanceListener&&) noexcept = default;

void InstanceListener::serve(std::function<void()> on_show) {
    if (!state_ || state_->source || state_->rest) return;
    state_->on_show = std::move(on_show);
    state_->listen_again();
}

void InstanceListener::stop() { state_.reset(); }

namespace {

// The holder's socket, made anew: one left by a holder that crashed is removed first (only the
// lock's holder ever makes or removes it).
std::expected<InstanceListener, std::string> listen_in(int folder) {
    UniqueFd own_folder(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (!own_folder.ok()) return std::unexpected(system_words("fcntl"));
    UniqueFd s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!s.ok()) return std::unexpected(system_words("socket"));
    (void)::unlinkat(folder, std::string(kProfileSocketName).c_str(), 0);
    sockaddr_un addr;
    const socklen_t len = socket_address(folder, addr);
    if (::bind(s.get(), reinterpret_cast<const sockaddr*>(&addr), len) != 0)
        return std::unexpected(system_words("bind"));
    if (::listen(s.get(), static_cast<int>(kMaxConnections)) != 0)
        return std::unexpected(system_words("listen"));
    return InstanceListener(std::move(s), std::move(own_folder));
}

}  // namespace

InstanceClaim claim_profile(const std::string& profile_folder, Edition mine) {
    InstanceClaim claim;
    const UniqueFd folder(::open(profile_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.ok()) {
        claim.why = system_words("open");
        return claim;
    }
    UniqueFd lock(::openat(folder.get(), std::string(kProfileLockName).c_str(),
                           O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600));
    if (!lock.ok()) {
        claim.why = system_words("open " + std::string(kProfileLockName));
        return claim;
    }
    const Clock::time_point end = Clock::now() + kAnswerTime;
    for (;;) {
        if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
            const std::string record = holder_record(static_cast<long>(::getpid()), mine);
            (void)!::ftruncate(lock.get(), 0);
            (void)!::pwrite(lock.get(), record.data(), record.size(), 0);
            claim.outcome = InstanceClaim::Outcome::first;
            claim.lock = std::move(lock);
            if (auto listener = listen_in(folder.get())) claim.listener = std::move(*listener);
            else claim.listener_error = listener.error();
            return claim;
        }
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            claim.why = system_words("flock");
            return claim;
        }
        const Asked asked = ask_to_show(folder.get(), end);
        if (asked != Asked::try_again || Clock::now() >= end) {
            claim.outcome = InstanceClaim::Outcome::second;
            claim.holder = read_holder(lock.get());
            claim.second = second_start(asked == Asked::answered, claim.holder, mine);
            return claim;
        }
        std::this_thread::sleep_for(kRetryPause);
    }
}

}  // namespace tarrowin
