#pragma once
// Opens addresses in the user's own programs (browser, mail, phone).

#include <string>
#include <string_view>

namespace vt::platform {

// Only these kinds of address leave the program: "mailto:", "tel:", "http://", "https://".
bool is_openable_url(std::string_view url);

class Launcher {
public:
    virtual ~Launcher() = default;
    // False when the address is refused by is_openable_url() or no program took it.
    virtual bool open_url(const std::string& url) = 0;
};

}  // namespace vt::platform
