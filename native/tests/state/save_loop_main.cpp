// Saves two alternating settings values into the folder given as argv[1] until killed.
#include <string>

#include "save_loop_values.h"
#include "state/files.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const vt::Settings values[] = {vt::small_saved_value(), vt::large_saved_value()};
    for (unsigned i = 0;; ++i) vt::write_settings_file(argv[1], values[i % 2]);
}
