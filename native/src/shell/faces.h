#pragma once
// The program's face windows behind the shell's FaceWindows seam.

#include "platform/sight.h"
#include "shell/services.h"
#include "wins/face_windows.h"

namespace vt::shell {

class ProgramFaceWindows final : public FaceWindows {
public:
    ProgramFaceWindows(platform::Windows& windows, platform::Monitors& monitors, platform::Bridge& bridge,
                       platform::WindowManager& window_manager, platform::SightWatch& sight);
    // The state exists from setup on; every call comes after it.
    void attach(Shell& shell) { shell_ = &shell; }
    void sync_clock_windows() override { faces_.sync_clock_windows(shell_->app); }
    void sync_mini_window() override { faces_.sync_mini_window(shell_->app); }
    void set_saver(bool on) override { faces_.set_saver(shell_->app, on); }
    void push_face() override { faces_.push_face(*shell_->app); }

private:
    Shell* shell_ = nullptr;
    wins::FaceWindowSet faces_;
};

}  // namespace vt::shell
