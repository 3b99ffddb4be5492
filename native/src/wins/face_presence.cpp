/*
 * Tells whether any open window is a face window. A label counts if it is exactly "mini" or starts
 * with clock-, wall- or saver-, so "clock" alone does not.
 */
#include "wins/face_presence.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vt::wins {

bool is_face_label(std::string_view label) {
    return label == "mini" || label.starts_with("clock-") || label.starts_with("wall-") ||
           label.starts_with("saver-");
}

bool any_face_window(platform::Windows& windows) {
    std::vector<std::string> labels = windows.labels();
    // With no windows the list is empty, and the answer is false.
    return std::any_of(labels.begin(), labels.end(),
                       [](const std::string& label) { return is_face_label(label); });
}

}  // namespace vt::wins
