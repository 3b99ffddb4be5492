#pragma once
// Who owns the XEmbed system tray selection of the default screen, and word when that changes.

#include <glib.h>

#include <functional>

typedef struct _GtkClipboard GtkClipboard;

namespace vt::platform {

class TrayManagerWatch {
public:
    explicit TrayManagerWatch(std::function<void()> on_change);
    ~TrayManagerWatch();
    TrayManagerWatch(const TrayManagerWatch&) = delete;
    TrayManagerWatch& operator=(const TrayManagerWatch&) = delete;

    // The tray manager's window, 0 while no tray runs.
    unsigned long owner() const;
    // False where the X server sends no word of owner changes (no XFixes).
    bool follows_changes() const { return follows_; }

private:
    unsigned long selection_ = 0;  // X atom
    GtkClipboard* clipboard_ = nullptr;
    gulong handler_ = 0;
    bool follows_ = false;
    std::function<void()> on_change_;
};

}  // namespace vt::platform
