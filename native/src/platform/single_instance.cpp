#include "platform/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/bounded_json.h"
#include "platform/loop.h"
#include "platform/utf8.h"
#include "platform/user_folders.h"

namespace vt::platform {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Arguments are small; anything larger is not a launch of ours.
constexpr size_t kMaxMessage = 256 * 1024;
// Hand-overs read at the same time: one slow peer never holds up the next.
constexpr size_t kMaxPeers = 16;
// Hand-overs taken before the program passes them on; later ones get no answer.
constexpr size_t kMaxWaiting = 16;
// For one peer to send its whole message.
constexpr auto kPeerDeadline = std::chrono::seconds(2);
// For a later launch to reach the running program and hear that its arguments were taken.
constexpr auto kHandOverDeadline = std::chrono::seconds(5);
// Between tries to reach a program that has taken the lock but does not listen yet.
constexpr auto kRetryPause = std::chrono::milliseconds(50);

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        reset(std::exchange(other.fd_, -1));
        return *this;
    }
    ~Fd() { reset(); }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

struct SocketAddress {
    sockaddr_un addr{};
    socklen_t len = 0;
};

std::optional<SocketAddress> address_for(const fs::path& path) {
    SocketAddress a;
    a.addr.sun_family = AF_UNIX;
    const std::string& text = path.native();
    if (text.empty() || text.size() >= sizeof(a.addr.sun_path)) return std::nullopt;
    std::memcpy(a.addr.sun_path, text.data(), text.size());
    a.len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + text.size() + 1);
    return a;
}

std::string env_or_empty(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// $DISPLAY as a part of a file name: it is outside text, so nothing in it may lead elsewhere.
std::string display_part() {
    std::string display = env_or_empty("DISPLAY");
    if (display.empty()) return "none";
    for (char& c : display) {
        const bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == ':' || c == '.' || c == '-';
        if (!plain) c = '_';
    }
    return display;
}

fs::path instance_file(const std::string& name, const char* suffix) {
    const fs::path dir = runtime_dir(env_or_empty("XDG_RUNTIME_DIR"), env_or_empty("TMPDIR"));
    if (dir.empty()) return {};
    return dir / (name + "-" + display_part() + suffix);
}

bool peer_is_same_user(int fd) {
    ucred cred{};
    socklen_t len = sizeof(cred);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == ::getuid();
}

int ms_until(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

bool wait_for(int fd, short events, Clock::time_point deadline) {
    pollfd p{fd, events, 0};
    int r;
    do r = ::poll(&p, 1, ms_until(deadline));
    while (r < 0 && errno == EINTR);
    return r > 0;
}

bool send_all(int fd, std::string_view data, Clock::time_point deadline) {
    while (!data.empty()) {
        if (!wait_for(fd, POLLOUT, deadline)) return false;
        ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Reads until the peer shuts down its side; nothing when it sends too much or is not done by `deadline`.
std::optional<std::string> read_all(int fd, Clock::time_point deadline) {
    std::string data;
    char chunk[4096];
    for (;;) {
        if (!wait_for(fd, POLLIN, deadline)) return std::nullopt;
        ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) return data;
        data.append(chunk, static_cast<size_t>(n));
        if (data.size() > kMaxMessage) return std::nullopt;
    }
}

std::optional<std::vector<std::string>> parse_args(const std::string& text) {
    BoundedJson parsed = parse_bounded_json(text);
    if (!parsed.ok() || !parsed.value.is_array()) return std::nullopt;
    std::vector<std::string> args;
    for (const auto& item : parsed.value) {
        if (!item.is_string()) return std::nullopt;
        args.push_back(item.get<std::string>());
    }
    return args;
}

// One hand-over being read by the running program.
struct Peer {
    Fd fd;
    Clock::time_point deadline;
    std::string data;
};

class SocketInstance final : public SingleInstance {
public:
    SocketInstance(Fd lock, Fd listener, fs::path socket_path)
        : lock_(std::move(lock)), listener_(std::move(listener)), socket_path_(std::move(socket_path)) {
        int pipe_fds[2];
        if (::pipe2(pipe_fds, O_CLOEXEC) != 0) fatal("cannot create the single-instance wake pipe");
        wake_read_.reset(pipe_fds[0]);
        wake_write_.reset(pipe_fds[1]);
        // Launches are read from the start, so none waits for this program to finish starting.
        thread_ = std::thread([this] { serve(); });
    }

    ~SocketInstance() override {
        (void)!::write(wake_write_.get(), "x", 1);
        thread_.join();
        // Gone before the lock is released, so a launch never finds the lock free and an old socket.
        ::unlink(socket_path_.c_str());
    }

    void listen(ArgsHandler handler) override {
        std::lock_guard hold(mutex_);
        handler_ = std::move(handler);
        for (auto& args : waiting_) pass_on(std::move(args));
        waiting_.clear();
    }

private:
    void serve() {
        std::vector<Peer> peers;
        for (;;) {
            std::vector<pollfd> fds = {{wake_read_.get(), POLLIN, 0},
                                       {listener_.get(), short(peers.size() < kMaxPeers ? POLLIN : 0), 0}};
            for (const Peer& peer : peers) fds.push_back({peer.fd.get(), POLLIN, 0});
            if (::poll(fds.data(), fds.size(), next_timeout(peers)) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[0].revents) return;
            for (size_t i = 0; i < peers.size(); ++i) {
                if (fds[i + 2].revents && read_from(peers[i])) peers[i].fd.reset();
            }
            std::erase_if(peers, [now = Clock::now()](const Peer& p) { return !p.fd || p.deadline <= now; });
            if (fds[1].revents & POLLIN) accept_peer(peers);
        }
    }

    static int next_timeout(const std::vector<Peer>& peers) {
        if (peers.empty()) return -1;
        auto first = std::min_element(peers.begin(), peers.end(),
                                      [](const Peer& a, const Peer& b) { return a.deadline < b.deadline; });
        return ms_until(first->deadline);
    }

    void accept_peer(std::vector<Peer>& peers) {
        Fd fd(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        // Only our own launches hand over, even if someone reaches the socket.
        if (!fd || !peer_is_same_user(fd.get())) return;
        peers.push_back({std::move(fd), Clock::now() + kPeerDeadline, {}});
    }

    // Reads what has come; true when the peer is done with (answered, refused or failed).
    bool read_from(Peer& peer) {
        char chunk[4096];
        const ssize_t n = ::recv(peer.fd.get(), chunk, sizeof chunk, MSG_DONTWAIT);
        if (n < 0) return errno != EINTR && errno != EAGAIN;
        if (n == 0) {
            auto args = parse_args(peer.data);
            if (args && take(std::move(*args)))
                (void)!::send(peer.fd.get(), "ok", 2, MSG_NOSIGNAL | MSG_DONTWAIT);
            return true;
        }
        peer.data.append(chunk, static_cast<size_t>(n));
        return peer.data.size() > kMaxMessage;
    }

    bool take(std::vector<std::string> args) {
        std::lock_guard hold(mutex_);
        if (handler_) {
            pass_on(std::move(args));
            return true;
        }
        if (waiting_.size() >= kMaxWaiting) return false;
        waiting_.push_back(std::move(args));
        return true;
    }

    void pass_on(std::vector<std::string> args) {
        post_main([handler = handler_, args = std::move(args)]() mutable { handler(std::move(args)); });
    }

    Fd lock_;  // first in, last out: released only after the socket is gone
    Fd listener_;
    fs::path socket_path_;
    Fd wake_read_;
    Fd wake_write_;
    std::mutex mutex_;
    ArgsHandler handler_;                            // guarded by mutex_
    std::vector<std::vector<std::string>> waiting_;  // guarded by mutex_
    std::thread thread_;
};

enum class HandOver {
    delivered,    // the running program took the arguments
    not_reached,  // nobody listens yet (or the queue is full): try again
    refused,      // reached, but the arguments were not taken
};

HandOver hand_over(const SocketAddress& address, const std::vector<std::string>& args,
                   Clock::time_point deadline) {
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd) return HandOver::refused;
    // Non-blocking: a full queue answers EAGAIN instead of holding the launch.
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address.addr), address.len) != 0) {
        const bool later = errno == ENOENT || errno == ECONNREFUSED || errno == EAGAIN || errno == EINTR;
        return later ? HandOver::not_reached : HandOver::refused;
    }
    // Whoever listens must be us too, or our arguments would go to another user's process.
    if (!peer_is_same_user(fd.get())) return HandOver::refused;
    if (!send_all(fd.get(), dump_text(args), deadline)) return HandOver::refused;
    ::shutdown(fd.get(), SHUT_WR);
    auto answer = read_all(fd.get(), deadline);
    return answer && *answer == "ok" ? HandOver::delivered : HandOver::refused;
}

bool try_lock(const Fd& lock) {
    int r;
    do r = ::flock(lock.get(), LOCK_EX | LOCK_NB);
    while (r != 0 && errno == EINTR);
    return r == 0;
}

InstanceClaim run_alone(const std::string& why) {
    return {true, nullptr, "Vellumtide: " + why + "; this program runs without taking later launches"};
}

InstanceClaim become_primary(Fd lock, const fs::path& socket_path, const SocketAddress& address) {
    ::unlink(socket_path.c_str());  // left by a program that crashed
    Fd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!listener ||
        ::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address.addr), address.len) != 0 ||
        ::listen(listener.get(), 16) != 0) {
        return run_alone("cannot listen on " + socket_path.string());
    }
    return {true, std::make_unique<SocketInstance>(std::move(lock), std::move(listener), socket_path), ""};
}

}  // namespace

fs::path instance_socket_path(const std::string& name) {
    return instance_file(name, ".socket");
}

InstanceClaim claim_single_instance(const std::string& name, const std::vector<std::string>& args) {
    const fs::path socket_path = instance_file(name, ".socket");
    if (socket_path.empty()) return run_alone("no private runtime folder");
    const std::optional<SocketAddress> address = address_for(socket_path);
    if (!address) return run_alone("the runtime folder's path is too long for a socket");
    const fs::path lock_path = instance_file(name, ".lock");
    Fd lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock) return run_alone("cannot open " + lock_path.string());

    const auto deadline = Clock::now() + kHandOverDeadline;
    for (;;) {
        if (try_lock(lock)) return become_primary(std::move(lock), socket_path, *address);
        const HandOver outcome = hand_over(*address, args, deadline);
        if (outcome == HandOver::delivered) return {false, nullptr, ""};
        if (outcome == HandOver::refused || Clock::now() >= deadline) break;
        std::this_thread::sleep_for(kRetryPause);
    }
    // The running program may have ended meanwhile; only then is it safe to start.
    if (try_lock(lock)) return become_primary(std::move(lock), socket_path, *address);
    return {false, nullptr,
            "Vellumtide already runs on this display but did not take this launch's request in time; "
            "this launch ends"};
}

}  // namespace vt::platform
