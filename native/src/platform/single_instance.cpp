#include "platform/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/loop.h"
#include "platform/utf8.h"

namespace vt::platform {
namespace {

// Arguments are small; anything larger is not a launch of ours.
constexpr size_t kMaxMessage = 256 * 1024;
constexpr int kPeerTimeoutMs = 2000;     // between the bytes of one message
constexpr int kAnswerTimeoutMs = 15000;  // for the running program to confirm a hand-over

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

// Abstract namespace: the leading NUL keeps it off the filesystem, so a crash leaves nothing stale.
SocketAddress address_for(const std::string& name) {
    SocketAddress a;
    a.addr.sun_family = AF_UNIX;
    const std::string abstract = instance_socket_name(name).substr(0, sizeof(a.addr.sun_path) - 1);
    std::memcpy(a.addr.sun_path + 1, abstract.data(), abstract.size());
    a.len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + abstract.size());
    return a;
}

bool peer_is_same_user(int fd) {
    ucred cred{};
    socklen_t len = sizeof(cred);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == ::getuid();
}

bool wait_for(int fd, short events, int timeout_ms = kPeerTimeoutMs) {
    pollfd p{fd, events, 0};
    int r;
    do r = ::poll(&p, 1, timeout_ms);
    while (r < 0 && errno == EINTR);
    return r > 0;
}

bool send_all(int fd, std::string_view data) {
    while (!data.empty()) {
        if (!wait_for(fd, POLLOUT)) return false;
        ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Reads until the peer shuts down its side; nothing when it sends too much or stalls.
std::optional<std::string> read_all(int fd, int timeout_ms = kPeerTimeoutMs) {
    std::string data;
    char chunk[4096];
    for (;;) {
        if (!wait_for(fd, POLLIN, timeout_ms)) return std::nullopt;
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) return data;
        data.append(chunk, static_cast<size_t>(n));
        if (data.size() > kMaxMessage) return std::nullopt;
    }
}

std::optional<std::vector<std::string>> parse_args(const std::string& text) {
    auto value = nlohmann::json::parse(text, nullptr, false);
    if (!value.is_array()) return std::nullopt;
    std::vector<std::string> args;
    for (const auto& item : value) {
        if (!item.is_string()) return std::nullopt;
        args.push_back(item.get<std::string>());
    }
    return args;
}

class SocketInstance final : public SingleInstance {
public:
    explicit SocketInstance(Fd listener) : listener_(std::move(listener)) {
        int pipe_fds[2];
        if (::pipe2(pipe_fds, O_CLOEXEC) != 0) fatal("cannot create the single-instance wake pipe");
        wake_read_.reset(pipe_fds[0]);
        wake_write_.reset(pipe_fds[1]);
    }

    ~SocketInstance() override {
        if (thread_.joinable()) {
            (void)!::write(wake_write_.get(), "x", 1);
            thread_.join();
        }
    }

    void listen(ArgsHandler handler) override {
        if (thread_.joinable()) return;
        handler_ = std::move(handler);
        thread_ = std::thread([this] { accept_loop(); });
    }

private:
    void accept_loop() {
        for (;;) {
            pollfd fds[2] = {{listener_.get(), POLLIN, 0}, {wake_read_.get(), POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[1].revents) return;
            Fd peer(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (peer) take_hand_over(peer.get());
        }
    }

    void take_hand_over(int fd) {
        // Another user on this machine can reach an abstract socket: accept only our own.
        if (!peer_is_same_user(fd)) return;
        auto text = read_all(fd);
        if (!text) return;
        auto args = parse_args(*text);
        if (!args) return;
        post_main([handler = handler_, args = std::move(*args)]() mutable { handler(std::move(args)); });
        send_all(fd, "ok");
    }

    Fd listener_;
    Fd wake_read_;
    Fd wake_write_;
    ArgsHandler handler_;
    std::thread thread_;
};

enum class HandOver {
    delivered,    // the running program took the arguments
    unanswered,   // a program of ours holds the name but did not confirm in time
    holder_gone,  // nobody listens any more: claim the name again
    foreign,      // another user holds the name: send nothing
};

HandOver hand_over(const SocketAddress& address, const std::vector<std::string>& args) {
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return HandOver::holder_gone;
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address.addr), address.len) != 0) {
        return HandOver::holder_gone;
    }
    // Whoever holds the name must be us too, or our arguments would go to another user's process.
    if (!peer_is_same_user(fd.get())) return HandOver::foreign;
    if (!send_all(fd.get(), dump_text(args))) return HandOver::unanswered;
    ::shutdown(fd.get(), SHUT_WR);
    // The running program answers once its loop takes hand-overs, which can be a while after it starts.
    auto answer = read_all(fd.get(), kAnswerTimeoutMs);
    return answer && *answer == "ok" ? HandOver::delivered : HandOver::unanswered;
}

}  // namespace

std::string instance_socket_name(const std::string& name) {
    const char* display = std::getenv("DISPLAY");
    return name + "-" + std::to_string(::getuid()) + "-" + (display && *display ? display : "none");
}

InstanceClaim claim_single_instance(const std::string& name, const std::vector<std::string>& args) {
    const SocketAddress address = address_for(name);
    // Retried because the holder can end between our failed bind and our connect.
    for (int attempt = 0; attempt < 3; ++attempt) {
        Fd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!listener) return {true, nullptr};
        if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address.addr), address.len) == 0) {
            if (::listen(listener.get(), 8) != 0) return {true, nullptr};
            return {true, std::make_unique<SocketInstance>(std::move(listener))};
        }
        if (errno != EADDRINUSE) return {true, nullptr};
        switch (hand_over(address, args)) {
            // A running program that does not answer is still running: never start a second one.
            case HandOver::delivered:
            case HandOver::unanswered:
                return {false, nullptr};
            case HandOver::foreign:
                return {true, nullptr};
            case HandOver::holder_gone:
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {true, nullptr};
}

}  // namespace vt::platform
