#pragma once
// Small steps many shell operations share.

#include <nlohmann/json.hpp>

#include "shell/services.h"
#include "wins/main_window.h"

namespace vt::shell {

void save(Shell& shell);
void emit_state(Shell& shell);
void emit_desk(Shell& shell, const nlohmann::json& payload);
wins::MainWindowDeps main_window(Shell& shell);
void show_main_window(Shell& shell, bool show);

}  // namespace vt::shell
