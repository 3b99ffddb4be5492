#include "shell/faces.h"

#include "shell/texts.h"

namespace vt::shell {

// Whichever path changed the face windows (an action, the settings, the ticker's own saver, a
// monitor change), the background threads hear of it here and look again.
ProgramFaceWindows::ProgramFaceWindows(platform::Windows& windows, platform::Monitors& monitors,
                                       platform::Bridge& bridge, platform::WindowManager& window_manager)
    : faces_(
          windows, monitors, bridge, window_manager,
          [](const std::string& general_lang) { return ui_lang(general_lang); },
          [this] { shell_->parts.background.notice_change(); }) {}

}  // namespace vt::shell
