#include "shell/faces.h"

#include "shell/texts.h"
#include "wins/face_window_plan.h"

namespace vt::shell {

// Whichever path changed the face windows (an action, the settings, the ticker's own saver, a
// monitor change), the sight watch and the background threads hear of it here and look again.
ProgramFaceWindows::ProgramFaceWindows(platform::Windows& windows, platform::Monitors& monitors,
                                       platform::Bridge& bridge, platform::WindowManager& window_manager,
                                       platform::SightWatch& sight)
    : faces_(
          windows, monitors, bridge, window_manager,
          [](const std::string& general_lang) { return ui_lang(general_lang); },
          [this, &windows, &sight] {
              sight.set_faces_shown(wins::any_face_shown(windows));
              shell_->parts.background.notice_change();
          }) {}

}  // namespace vt::shell
