#pragma once
// The stand-in product server (tests/harness/product_server.py) for one test: started in a
// folder of its own, told what to answer through its routes file, read back through its log,
// ended by its process id.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "account/product_server.h"

extern char** environ;

namespace vt::account::testing {

class StandInServer {
public:
    StandInServer() : folder_(fresh_folder()) {
        const std::string script = std::string(VT_TEST_DATA) + "/../../../tests/harness/product_server.py";
        std::vector<std::string> args{"/usr/bin/python3", script, folder_.string()};
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            throw std::runtime_error("the stand-in server cannot start");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!std::filesystem::exists(folder_ / "ready.json")) {
            if (std::chrono::steady_clock::now() > deadline)
                throw std::runtime_error("stand-in server not ready");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ready_ = nlohmann::json::parse(read_file(folder_ / "ready.json"));
    }
    ~StandInServer() {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        std::filesystem::remove_all(folder_);
    }
    StandInServer(const StandInServer&) = delete;
    StandInServer& operator=(const StandInServer&) = delete;

    int port() const { return ready_["port"]; }
    int other_port() const { return ready_["other_port"]; }
    int proxy_port() const { return ready_["proxy_port"]; }
    std::string address(int port) const { return "https://127.0.0.1:" + std::to_string(port); }
    ProductServer server() const { return {address(port()), ready_["ca"]}; }

    // What each "METHOD /path" answers from now on (the whole table).
    void routes(const nlohmann::json& table) {
        const auto tmp = folder_ / "routes.json.tmp";
        std::ofstream(tmp) << table.dump();
        std::filesystem::rename(tmp, folder_ / "routes.json");
    }

    // Every request so far, oldest first.
    std::vector<nlohmann::json> requests() const {
        std::vector<nlohmann::json> out;
        std::istringstream lines(read_file(folder_ / "requests.jsonl"));
        for (std::string line; std::getline(lines, line);) out.push_back(nlohmann::json::parse(line));
        return out;
    }

    // "METHOD /path" of every request so far.
    std::vector<std::string> calls() const {
        std::vector<std::string> out;
        for (const auto& r : requests())
            out.push_back(r["method"].get<std::string>() + " " + r["path"].get<std::string>());
        return out;
    }

    // The values of one header of a logged request ("" when absent).
    static std::string header(const nlohmann::json& request, const std::string& name) {
        for (const auto& pair : request["headers"]) {
            std::string key = pair[0];
            for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (key == name) return pair[1];
        }
        return "";
    }

    // A local port nobody listens on.
    static int closed_port() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(fd);
        return ntohs(address.sin_port);
    }

    // The same server as seen at a port nobody listens on.
    ProductServer unreachable() const { return {address(closed_port()), ready_["ca"]}; }

private:
    // A new empty folder: one left by a test that was killed must not lend its ready.json.
    static std::filesystem::path fresh_folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vt-stand-in-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("no folder for the stand-in server");
        return pattern;
    }
    static std::string read_file(const std::filesystem::path& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path folder_;
    pid_t pid_ = 0;
    nlohmann::json ready_;
};

}  // namespace vt::account::testing
