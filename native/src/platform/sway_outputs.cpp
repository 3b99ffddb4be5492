#include "platform/sway_outputs.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/bounded_json.h"

namespace vt::platform {

namespace {

constexpr std::string_view kMagic = "i3-ipc";
constexpr std::uint32_t kGetOutputs = 3;
constexpr std::uint32_t kMaxReply = 1 << 20;  // a few KiB an output
constexpr auto kReadingLimit = std::chrono::milliseconds(500);

using Deadline = std::chrono::steady_clock::time_point;

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// Waits until `fd` is ready for `events` (a non-blocking socket's), at most until `deadline`.
bool wait_for(int fd, short events, Deadline deadline) {
    for (;;) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd ready{fd, events, 0};
        int got = ::poll(&ready, 1, static_cast<int>(left.count()));
        if (got > 0) return true;
        if (got == 0 || errno != EINTR) return false;
    }
}

bool send_all(int fd, const char* data, std::size_t size, Deadline deadline) {
    while (size > 0) {
        ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!wait_for(fd, POLLOUT, deadline)) return false;
            continue;
        }
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool receive_all(int fd, char* data, std::size_t size, Deadline deadline) {
    while (size > 0) {
        ssize_t got = ::recv(fd, data, size, 0);
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!wait_for(fd, POLLIN, deadline)) return false;
            continue;
        }
        if (got <= 0) return false;
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// The header: the magic, then the payload's length and the message type in the machine's byte order.
std::array<char, 14> header(std::uint32_t length, std::uint32_t type) {
    std::array<char, 14> bytes{};
    std::memcpy(bytes.data(), kMagic.data(), kMagic.size());
    std::memcpy(bytes.data() + 6, &length, 4);
    std::memcpy(bytes.data() + 10, &type, 4);
    return bytes;
}

// The reply of the sway that is `compositor` to a message over `socket_path`. A socket another process
// or user listens on is not reached, and nothing is sent there. The connect never waits: a full queue
// is not reached either.
struct SwayReply {
    bool reached = false;
    bool busy = false;                   // the queue was full: no telling whose socket it is
    std::optional<std::string> payload;  // none where sway gave no whole reply by the deadline
};

SwayReply ask(const std::string& socket_path, const SocketPeer& compositor, std::uint32_t type,
              Deadline deadline) {
    sockaddr_un address{};
    if (socket_path.empty() || socket_path.size() >= sizeof(address.sun_path)) return {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socket_path.data(), socket_path.size());
    Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.fd() < 0) return {};
    // A local connect completes at once or fails; EAGAIN is a listener whose queue is full.
    if (::connect(socket.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return {.reached = false, .busy = errno == EAGAIN, .payload = std::nullopt};
    std::optional<SocketPeer> listener = socket_peer(socket.fd());
    if (!listener || listener->pid != compositor.pid || listener->uid != compositor.uid) return {};
    SwayReply reply{.reached = true, .busy = false, .payload = std::nullopt};
    auto request = header(0, type);
    if (!send_all(socket.fd(), request.data(), request.size(), deadline)) return reply;
    std::array<char, 14> reply_header{};
    if (!receive_all(socket.fd(), reply_header.data(), reply_header.size(), deadline)) return reply;
    std::uint32_t length = 0;
    std::memcpy(&length, reply_header.data() + 6, 4);
    if (std::string_view(reply_header.data(), kMagic.size()) != kMagic || length > kMaxReply) return reply;
    std::string payload(length, '\0');
    if (receive_all(socket.fd(), payload.data(), payload.size(), deadline)) reply.payload = std::move(payload);
    return reply;
}

// The text of a file of /proc; empty where it cannot be read (another user's process, under hidepid).
std::string read_text(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Whether `folder` is one only `uid` can change: its own, and not writable by others.
bool is_own_folder(const struct stat& folder, std::uint32_t uid) {
    return S_ISDIR(folder.st_mode) && folder.st_uid == uid && (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The reply over sway's socket in `runtime_folder`, where that folder and the socket in it are the
// compositor's user's. The folder is held open, unfollowed where it is a link, from the checks through
// the connect, so nobody can swap another folder or socket in between.
SwayReply ask_in_folder(const std::string& runtime_folder, const SocketPeer& compositor, std::uint32_t type,
                        Deadline deadline) {
    Descriptor folder(::open(runtime_folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (folder.fd() < 0 || ::fstat(folder.fd(), &status) != 0 || !is_own_folder(status, compositor.uid))
        return {};
    const std::string name =
        "sway-ipc." + std::to_string(compositor.uid) + "." + std::to_string(compositor.pid) + ".sock";
    if (::fstatat(folder.fd(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISSOCK(status.st_mode) ||
        status.st_uid != compositor.uid)
        return {};
    return ask("/proc/self/fd/" + std::to_string(folder.fd()) + "/" + name, compositor, type, deadline);
}

std::optional<std::int32_t> coordinate(const nlohmann::json& rect, const char* key) {
    auto value = rect.find(key);
    if (value == rect.end() || !value->is_number_integer()) return std::nullopt;
    auto number = value->get<std::int64_t>();
    if (number < INT32_MIN || number > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(number);
}

}  // namespace

std::vector<SessionOutput> sway_outputs_from_reply(std::string_view reply) {
    std::vector<SessionOutput> outputs;
    BoundedJson parsed = parse_bounded_json(reply);
    if (!parsed.ok() || !parsed.value.is_array()) return outputs;
    for (const nlohmann::json& output : parsed.value) {
        if (!output.is_object()) continue;
        auto active = output.find("active");
        auto name = output.find("name");
        auto rect = output.find("rect");
        if (active == output.end() || *active != true || name == output.end() || !name->is_string() ||
            rect == output.end() || !rect->is_object())
            continue;
        auto x = coordinate(*rect, "x");
        auto y = coordinate(*rect, "y");
        auto w = coordinate(*rect, "width");
        auto h = coordinate(*rect, "height");
        if (!x || !y || !w || !h || *w <= 0 || *h <= 0) continue;
        outputs.push_back({name->get<std::string>(), *x, *y, static_cast<std::uint32_t>(*w),
                           static_cast<std::uint32_t>(*h)});
    }
    return outputs;
}

std::string sway_runtime_folder(std::string_view environment, std::uint32_t uid) {
    constexpr std::string_view kKey = "XDG_RUNTIME_DIR=";
    for (std::size_t at = 0; at < environment.size();) {
        std::size_t end = std::min(environment.find('\0', at), environment.size());
        std::string_view entry = environment.substr(at, end - at);
        if (entry.starts_with(kKey) && entry.size() > kKey.size()) return std::string(entry.substr(kKey.size()));
        at = end + 1;
    }
    return "/run/user/" + std::to_string(uid);
}

SessionReading ask_sway_outputs(const SocketPeer& compositor, const std::string& swaysock,
                                const std::string& runtime_folder) {
    const Deadline deadline = std::chrono::steady_clock::now() + kReadingLimit;
    SwayReply reply = ask(swaysock, compositor, kGetOutputs, deadline);
    if (!reply.reached) reply = ask_in_folder(runtime_folder, compositor, kGetOutputs, deadline);
    // A full queue in sway's own folder is a busy sway's (nobody else can put a socket there): asked again.
    if (reply.busy) return std::nullopt;
    if (!reply.reached) return std::vector<SessionOutput>{};
    if (!reply.payload) return std::nullopt;
    return sway_outputs_from_reply(*reply.payload);
}

SessionReading read_sway_outputs(const SocketPeer& compositor) {
    const std::string process = "/proc/" + std::to_string(compositor.pid);
    if (read_text(process + "/comm") != "sway\n") return std::vector<SessionOutput>{};
    const char* swaysock = std::getenv("SWAYSOCK");
    return ask_sway_outputs(compositor, swaysock != nullptr ? swaysock : "",
                            sway_runtime_folder(read_text(process + "/environ"), compositor.uid));
}

}  // namespace vt::platform
