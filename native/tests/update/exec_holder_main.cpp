// Stands in for a program of the install that hands over again and again: it keeps the descriptor it is
// given (a folder it holds a shared lock on) and executes itself from a second thread, ROUNDS times,
// then says so on the descriptor DONE and waits to be ended.
//   vt_exec_holder LOCKED_FD ROUNDS DONE_FD

#include <unistd.h>

#include <string>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const int rounds = std::stoi(argv[2]);
    if (rounds == 0) {
        if (::write(std::stoi(argv[3]), "1", 1) != 1) return 1;
        while (true) ::pause();
    }
    std::thread([&] {
        const std::string left = std::to_string(rounds - 1);
        ::execl("/proc/self/exe", argv[0], argv[1], left.c_str(), argv[3], nullptr);
        ::_exit(1);
    }).join();
    return 1;
}
