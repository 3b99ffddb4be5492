#pragma once

#include <string>

#include "state/settings.h"

namespace vt {

// Two settings values of very different file sizes for the save tests.
inline Settings small_saved_value() {
    Settings s;
    s.general.lang = "en";
    return s;
}

inline Settings large_saved_value() {
    Settings s;
    s.general.lang = "ko";
    for (unsigned i = 0; i < 400; ++i)
        s.alarms.push_back(Alarm{i, i % 24, i % 60, std::string(i % 50, 'x'), true, {}});
    return s;
}

}  // namespace vt
