#include "platform/sway_outputs.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/bounded_json.h"

namespace vt::platform {

namespace {

constexpr std::string_view kMagic = "i3-ipc";
constexpr std::uint32_t kGetOutputs = 3;
constexpr std::uint32_t kMaxReply = 1 << 20;  // a few KiB an output

class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

bool send_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool receive_all(int fd, char* data, std::size_t size) {
    while (size > 0) {
        ssize_t got = ::recv(fd, data, size, 0);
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

// The reply of the sway that is process `pid` to a message over `socket_path`. A socket that no
// process or another one listens on is not reached, and nothing is sent there.
struct SwayReply {
    bool reached = false;
    std::optional<std::string> payload;  // none where sway gave no whole reply within 0.5 s
};

SwayReply ask(const std::string& socket_path, std::int64_t pid, std::uint32_t type) {
    sockaddr_un address{};
    if (socket_path.empty() || socket_path.size() >= sizeof(address.sun_path)) return {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socket_path.data(), socket_path.size());
    Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.fd() < 0) return {};
    timeval limit{0, 500'000};
    ::setsockopt(socket.fd(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(socket.fd(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (::connect(socket.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return {};
    std::optional<SocketPeer> listener = socket_peer(socket.fd());
    if (!listener || listener->pid != pid) return {};
    SwayReply reply{true, std::nullopt};
    auto request = header(0, type);
    if (!send_all(socket.fd(), request.data(), request.size())) return reply;
    std::array<char, 14> reply_header{};
    if (!receive_all(socket.fd(), reply_header.data(), reply_header.size())) return reply;
    std::uint32_t length = 0;
    std::memcpy(&length, reply_header.data() + 6, 4);
    if (std::string_view(reply_header.data(), kMagic.size()) != kMagic || length > kMaxReply) return reply;
    std::string payload(length, '\0');
    if (receive_all(socket.fd(), payload.data(), payload.size())) reply.payload = std::move(payload);
    return reply;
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

std::vector<std::string> sway_sockets_in(std::string_view proc_net_unix, const SocketPeer& compositor) {
    const std::string name =
        "/sway-ipc." + std::to_string(compositor.uid) + "." + std::to_string(compositor.pid) + ".sock";
    std::vector<std::string> paths;
    std::istringstream lines{std::string(proc_net_unix)};
    std::string line;
    while (std::getline(lines, line)) {
        // "Num RefCount Protocol Flags Type St Inode Path": the path is the rest of the line.
        std::istringstream fields(line);
        std::string field;
        for (int i = 0; i < 7; ++i) fields >> field;
        std::string path;
        std::getline(fields >> std::ws, path);
        if (path.size() > name.size() && path.ends_with(name) &&
            std::find(paths.begin(), paths.end(), path) == paths.end())
            paths.push_back(path);
    }
    return paths;
}

SessionReading read_sway_outputs(const SocketPeer& compositor) {
    std::vector<std::string> sockets;
    if (const char* from_session = std::getenv("SWAYSOCK"); from_session != nullptr && *from_session != '\0')
        sockets.emplace_back(from_session);
    std::ifstream listening("/proc/net/unix");
    std::ostringstream text;
    text << listening.rdbuf();
    for (std::string& path : sway_sockets_in(text.str(), compositor)) sockets.push_back(std::move(path));
    for (const std::string& socket : sockets) {
        SwayReply reply = ask(socket, compositor.pid, kGetOutputs);
        if (!reply.reached) continue;
        if (!reply.payload) return std::nullopt;
        return sway_outputs_from_reply(*reply.payload);
    }
    return std::vector<SessionOutput>{};
}

}  // namespace vt::platform
