#include "linux/linux_single_instance.h"

#include <glib-unix.h>
#include <glib.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <thread>
#include <utility>

#include "core/messages.h"
#include "core/single_instance.h"

namespace tarrowin {
namespace {

// How long either side waits for the other's few bytes: the running copy answers from its main
// loop, which a busy page can hold for a moment.
constexpr int kAnswerSeconds = 5;
// A request must come at once: the running copy reads it on its main loop.
constexpr int kRequestMilliseconds = 500;

// Owns one socket.
class Socket {
public:
    explicit Socket(int fd = -1) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(Socket&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    Socket& operator=(Socket&& o) noexcept {
        std::swap(fd_, o.fd_);
        return *this;
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    [[nodiscard]] bool ok() const { return fd_ >= 0; }
    [[nodiscard]] int get() const { return fd_; }
    [[nodiscard]] int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// An abstract address: a leading NUL, then the name, no terminator.
socklen_t abstract_address(const std::string& name, sockaddr_un& addr) {
    addr = {};
    addr.sun_family = AF_UNIX;
    const std::size_t n = std::min(name.size(), sizeof addr.sun_path - 1);
    std::memcpy(addr.sun_path + 1, name.data(), n);
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
}

// Whether the other end belongs to this user: the name is in a namespace every user shares.
bool peer_is_this_user(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::geteuid();
}

void set_timeout(int fd, int ms) {
    const timeval tv{ms / 1000, static_cast<suseconds_t>(ms % 1000) * 1000};
    (void)::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    (void)::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool send_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Reads up to the first newline (at most 16 bytes), or what came before a timeout or the end.
std::string read_line(int fd) {
    std::string got;
    char c = 0;
    while (got.size() < 16) {
        const ssize_t n = ::recv(fd, &c, 1, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += c;
        if (c == '\n') break;
    }
    return got;
}

enum class Asked { shown, silent, not_there, stranger };

Asked ask_to_show(const std::string& name) {
    Socket s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!s.ok()) return Asked::not_there;
    sockaddr_un addr;
    const socklen_t len = abstract_address(name, addr);
    set_timeout(s.get(), kAnswerSeconds * 1000);
    if (::connect(s.get(), reinterpret_cast<const sockaddr*>(&addr), len) != 0) return Asked::not_there;
    if (!peer_is_this_user(s.get())) return Asked::stranger;
    if (!send_all(s.get(), kShowRequest)) return Asked::silent;
    return read_line(s.get()) == kShownAnswer ? Asked::shown : Asked::silent;
}

}  // namespace

struct InstanceListener::State {
    Socket socket;
    guint source = 0;
    std::function<void()> on_show;

    ~State() {
        if (source) g_source_remove(source);
    }

    static gboolean on_incoming(gint, GIOCondition, gpointer data) {
        auto* self = static_cast<State*>(data);
        Socket peer(::accept4(self->socket.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!peer.ok() || !peer_is_this_user(peer.get())) return G_SOURCE_CONTINUE;
        set_timeout(peer.get(), kRequestMilliseconds);
        if (read_line(peer.get()) != kShowRequest) return G_SOURCE_CONTINUE;
        if (self->on_show) self->on_show();
        (void)send_all(peer.get(), kShownAnswer);
        return G_SOURCE_CONTINUE;
    }
};

InstanceListener::InstanceListener() = default;
InstanceListener::InstanceListener(int listening_socket) : state_(std::make_unique<State>()) {
    state_->socket = Socket(listening_socket);
}
InstanceListener::~InstanceListener() = default;
InstanceListener::InstanceListener(InstanceListener&&) noexcept = default;
InstanceListener& InstanceListener::operator=(InstanceListener&&) noexcept = default;

void InstanceListener::serve(std::function<void()> on_show) {
    if (!state_ || state_->source) return;
    state_->on_show = std::move(on_show);
    state_->source = g_unix_fd_add(state_->socket.get(), G_IO_IN, &State::on_incoming, state_.get());
}

InstanceClaim claim_instance(const std::string& name) {
    InstanceClaim claim;
    // A holder that is just ending frees the name between our bind and our connect: try again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        Socket s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!s.ok()) {
            claim.why = std::string("socket: ") + std::strerror(errno);
            return claim;
        }
        sockaddr_un addr;
        const socklen_t len = abstract_address(name, addr);
        if (::bind(s.get(), reinterpret_cast<const sockaddr*>(&addr), len) == 0) {
            if (::listen(s.get(), 8) != 0) {
                claim.why = std::string("listen: ") + std::strerror(errno);
                return claim;
            }
            claim.outcome = InstanceClaim::Outcome::first;
            claim.listener = InstanceListener(s.release());
            return claim;
        }
        if (errno != EADDRINUSE) {
            claim.why = std::string("bind: ") + std::strerror(errno);
            return claim;
        }
        switch (ask_to_show(name)) {
            case Asked::shown: claim.outcome = InstanceClaim::Outcome::other_shown; return claim;
            case Asked::silent: claim.outcome = InstanceClaim::Outcome::other_silent; return claim;
            case Asked::stranger: claim.why = kInstanceNameTaken; return claim;
            case Asked::not_there: std::this_thread::sleep_for(std::chrono::milliseconds(100)); break;
        }
    }
    claim.why = kInstanceNameStuck;
    return claim;
}

}  // namespace tarrowin
