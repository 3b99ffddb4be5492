#include "shell/faces.h"

#include "shell/texts.h"

namespace vt::shell {

ProgramFaceWindows::ProgramFaceWindows(platform::Windows& windows, platform::Monitors& monitors,
                                       platform::Bridge& bridge)
    : faces_(windows, monitors, bridge,
             [](const std::string& general_lang) { return ui_lang(general_lang); }) {}

}  // namespace vt::shell
