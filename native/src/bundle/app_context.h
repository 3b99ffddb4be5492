#pragma once
// The fixed application configuration the program is built with. Nothing of it is read from
// disk at run time and nothing changes it while the program runs.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bundle/asset_table.h"
#include "bundle/version.h"

namespace vt::bundle {

struct UpdaterConfig {
    std::vector<std::string> endpoints;  // the update manifest's one address
    // Standard base64 of a minisign public-key file (comment line naming the key id, key line).
    std::string public_key;
    std::string install_mode;  // "passive": the installer shows progress and asks nothing
};

struct AppConfig {
    std::string product_name;  // "Vellumtide"
    std::string identifier;    // names the per-user configuration folder, the desktop entry and its icon
    Version version;
    std::string pages_folder;               // relative to native/; its files are the embedded table
    std::vector<std::string> bundle_icons;  // the mark's images, relative to native/
    std::span<const WindowIcon> window_icons;
    UpdaterConfig updater;
};

struct PackageInfo {
    std::string name;  // the product name
    Version version;
    std::string description;
    std::string package_name;
};

// The page operations of one area that the capability grants.
struct PermissionSet {
    std::string area;
    std::vector<std::string> operations;
};

// What the program's own pages may call besides the program's commands, which every page may
// call. Remote pages get nothing.
struct Capability {
    std::string identifier;            // "vellumtide-desktop"
    std::string origin;                // only pages of this origin hold the rights
    std::vector<std::string> windows;  // window-label patterns; "*" is every window
    std::vector<PermissionSet> permissions;
    // Addresses the link opener accepts, "prefix*" patterns tried in order; others are refused.
    std::vector<std::string> open_url_scope;
};

struct AppContext {
    AppConfig config;
    std::span<const Asset> assets;
    std::span<const std::string_view> script_digests;
    PackageInfo package;
    Capability capability;
};

AppContext build_app_context();

}  // namespace vt::bundle
