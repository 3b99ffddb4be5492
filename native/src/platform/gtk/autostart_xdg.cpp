// Start at login through an XDG autostart entry.

#include <errno.h>
#include <glib.h>
#include <glib/gstdio.h>

#include "platform/autostart.h"

namespace vt::platform {

namespace {

// One Exec argument quoted by the Desktop Entry rules: inside double quotes, '"', '`', '$' and
// '\' take a backslash; '%' is doubled so it is no field code.
std::string quote_exec_argument(const std::string& argument) {
    // For example a"b%c becomes "a\"b%%c", with the surrounding quotes included.
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    return quoted + "\"";
}

class XdgAutostart final : public Autostart {
public:
    XdgAutostart(const std::string& file_name, std::string program) : program_(std::move(program)) {
        // The entry lives at <user config dir>/autostart/<file_name>; both strings are copied into
        // members before g_autofree frees them.
        g_autofree char* dir = g_build_filename(g_get_user_config_dir(), "autostart", nullptr);
        g_autofree char* path = g_build_filename(dir, file_name.c_str(), nullptr);
        dir_ = dir;
        path_ = path;
    }

    std::optional<bool> is_enabled() override {
        // No file means off; a file that exists but cannot be parsed gives nullopt, since the
        // state is unknown.
        if (!g_file_test(path_.c_str(), G_FILE_TEST_EXISTS)) return false;
        g_autoptr(GKeyFile) entry = g_key_file_new();
        if (!g_key_file_load_from_file(entry, path_.c_str(), G_KEY_FILE_NONE, nullptr)) return std::nullopt;
        g_autoptr(GError) error = nullptr;
        gboolean hidden =
            g_key_file_get_boolean(entry, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_HIDDEN, &error);
        // A missing or non-boolean Hidden key sets error and counts as enabled; only Hidden=true
        // turns the entry off.
        return error != nullptr || !hidden;
    }

    bool enable() override {
        // The 0700 mode applies only to directories that this call creates.
        if (g_mkdir_with_parents(dir_.c_str(), 0700) != 0) return false;
        g_autoptr(GKeyFile) entry = g_key_file_new();
        const char* group = G_KEY_FILE_DESKTOP_GROUP;
        g_key_file_set_string(entry, group, G_KEY_FILE_DESKTOP_KEY_TYPE, "Application");
        g_key_file_set_string(entry, group, G_KEY_FILE_DESKTOP_KEY_VERSION, "1.0");
        g_key_file_set_string(entry, group, G_KEY_FILE_DESKTOP_KEY_NAME, "Vellumtide");
        g_key_file_set_string(entry, group, G_KEY_FILE_DESKTOP_KEY_EXEC,
                              (quote_exec_argument(program_) + " --autostart").c_str());
        g_key_file_set_boolean(entry, group, G_KEY_FILE_DESKTOP_KEY_TERMINAL, FALSE);
        g_key_file_set_boolean(entry, group, "X-GNOME-Autostart-enabled", TRUE);
        // The entry is written whole from a fresh key file, so a Hidden key left by an earlier
        // edit is dropped; the result is the save's.
        return g_key_file_save_to_file(entry, path_.c_str(), nullptr);
    }

    // Disabling removes the entry: a missing entry is the plain "off" that every session honours.
    bool disable() override { return g_remove(path_.c_str()) == 0 || errno == ENOENT; }

private:
    std::string program_;
    std::string dir_;
    std::string path_;
};

}  // namespace

std::unique_ptr<Autostart> make_xdg_autostart(const std::string& file_name, const std::string& program) {
    return std::make_unique<XdgAutostart>(file_name, program);
}

}  // namespace vt::platform
