#include "update/temp_folder.h"

#include <cstdlib>
#include <string>

namespace vt::update {

std::optional<TempFolder> TempFolder::make(const std::filesystem::path& parent, const std::string& prefix) {
    std::string pattern = (parent / (prefix + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;  // mode 0700
    return TempFolder(pattern);
}

TempFolder::~TempFolder() {
    if (path_.empty()) return;
    std::error_code ignored;  // what cannot be removed stays in a private folder of this user
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace vt::update
