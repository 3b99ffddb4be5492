#pragma once
// The desktop backend as one object: loop, windows, page bridge and link opening.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/bridge.h"
#include "platform/launcher.h"
#include "platform/loop.h"
#include "platform/scheme.h"
#include "platform/window.h"

namespace vt::platform {

class Desktop {
public:
    virtual ~Desktop() = default;
    virtual Loop& loop() = 0;
    virtual Windows& windows() = 0;
    virtual Bridge& bridge() = 0;
    virtual Launcher& launcher() = 0;
};

// The program's version as WebDriver is told it: major, minor, micro.
struct ProgramVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t micro = 0;
};

struct DesktopOptions {
    std::string app_id = "com.vellumtide.desktop";  // names the folders of the pages' storage
    SchemeHandler serve;                            // answers vellumtide://app requests
    bool automation = false;                        // let WebKitWebDriver drive the webviews
    ProgramVersion version;                         // what an automation session is told
    bool hardware_acceleration = false;             // GPU compositing; off draws a clock for far less CPU
    std::string language;                           // preferred page language, such as "de-DE"; empty: system
    std::vector<std::string> window_icons;          // PNG images of the program's mark, one per size
};

// The GTK/WebKitGTK backend. Null when there is no display. Installs its loop as the current loop.
// Defined in platform/gtk; call it once, on the thread that will run the loop.
std::unique_ptr<Desktop> start_gtk_desktop(const DesktopOptions& options);

}  // namespace vt::platform
