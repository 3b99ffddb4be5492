#pragma once
// Unpacking a release archive (a gzip-compressed tar of one version's folder) in this process, with
// libarchive. Even a validly signed archive is held to what a release holds: folders, regular files,
// and symbolic links that stay inside the folder. Nothing runs a tool that could outlive the program.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace vt::update {

// What an unpacked release may hold at most; a release is far below both (docs/updates.md).
struct UnpackBounds {
    // By the members' declared sizes (a sparse one's whole) and a file system block for each folder.
    std::uint64_t bytes = std::uint64_t{1} << 30;
    std::uint64_t members = 10000;  // the folders made for members' paths among them
    std::size_t depth = 32;         // the folders a member lies in, a folder counting itself
};

// Unpacks `archive` into the existing, private folder `into`. Modes are normalised (folders and
// executable files 0755, other files 0644); an archive with a setuid or setgid member, a hard link,
// a device, a pipe, a member named outside the folder, a link that leads out of it, anything but a
// folder in the folder's own place, or more than `bounds` allow is refused, and so is an archive that
// cannot be written whole (a full disk). None on success, else the error text; on failure `into` holds
// whatever was written so far.
std::optional<std::string> unpack_archive(const std::filesystem::path& archive,
                                          const std::filesystem::path& into, const UnpackBounds& bounds = {});

}  // namespace vt::update
