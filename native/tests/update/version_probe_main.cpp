// Stands in for a newer program in the update tests: installed as bin/vellumtide of its version's
// folder, it prints its version, puts itself in use as the program does once it is up, and records how
// it was started beside itself, in started.json; with --version alone, as the updater tries it, it only
// prints its version.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string_view>

#include "update/installed_program.h"

int main(int argc, char** argv) {
    std::cout << "Vellumtide " << VT_PROBE_VERSION << std::endl;
    if (argc == 2 && std::string_view(argv[1]) == "--version") return 0;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    const char* replaces = std::getenv(vt::update::kReplacesVariable);
    std::optional<vt::update::InstalledProgram> installed =
        vt::update::installed_program_of(self, replaces ? replaces : "");
    if (installed) (void)vt::update::put_in_use(*installed);
    const nlohmann::json started = {{"version", VT_PROBE_VERSION},
                                    {"args", std::vector<std::string>(argv, argv + argc)},
                                    {"pid", ::getpid()},
                                    {"replaces", replaces ? replaces : ""}};
    std::ofstream(self.parent_path().parent_path() / "started.json") << started.dump();
    return 0;
}
