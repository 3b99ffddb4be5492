#include "update/release_archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <iterator>
#include <memory>
#include <set>
#include <system_error>

#include "state/posix_file.h"

namespace vt::update {
namespace {

namespace fs = std::filesystem;
using Reader = std::unique_ptr<archive, decltype(&archive_read_free)>;
using Writer = std::unique_ptr<archive, decltype(&archive_write_free)>;

constexpr const char* kCannotUnpack = "the update's archive cannot be unpacked";
// What a folder takes on the disk, whatever the archive declares for it.
constexpr std::uint64_t kFolderBytes = 4096;

std::string cannot_unpack(archive* failed) {
    const char* why = archive_error_string(failed);
    return why ? std::string(kCannotUnpack) + ": " + why : std::string(kCannotUnpack);
}

// The disk writer reports a failed write as a warning and then stretches the file to its declared size,
// so anything but success fails the unpack, with the cause in the user's words.
std::optional<std::string> write_failure(int result, archive* writer) {
    if (result == ARCHIVE_OK) return std::nullopt;
    const int error = archive_errno(writer);
    if (error > 0) return std::string(kCannotUnpack) + ": " + posix_file::write_error_cause(error);
    return cannot_unpack(writer);
}

// Within `root`, or `root` itself, by the names alone.
bool stays_within(const fs::path& path, const fs::path& root) {
    const fs::path relative = path.lexically_relative(root);
    return !relative.empty() && *relative.begin() != "..";
}

// The member's name relative to the version folder; none for an absolute name or one that climbs out.
std::optional<fs::path> name_inside(const char* name) {
    if (name == nullptr || *name == '\0') return std::nullopt;
    fs::path path = fs::path(name).lexically_normal();
    if (path.is_absolute() || *path.begin() == "..") return std::nullopt;
    return path.has_filename() ? path : path.parent_path();  // a folder's "bin/" is "bin"
}

// Why a release may not carry this member; none when it may.
std::optional<std::string> member_refusal(archive_entry* entry, const fs::path& name) {
    const std::string shown = name.string();
    // "./", "bin/.." and the like are the version's folder itself, which must stay a real folder: a link
    // in its place would be judged from inside the folder it replaces.
    if (name == "." && archive_entry_filetype(entry) != AE_IFDIR) {
        const char* target = archive_entry_symlink(entry);
        return "the update's archive holds its own folder as something other than a folder: " + shown +
               (target ? std::string(" -> ") + target : std::string());
    }
    if (archive_entry_hardlink(entry) != nullptr) return "the update's archive holds a hard link: " + shown;
    if ((archive_entry_perm(entry) & (S_ISUID | S_ISGID)) != 0)
        return "the update's archive holds a setuid or setgid member: " + shown;
    switch (archive_entry_filetype(entry)) {
        case AE_IFREG:
        case AE_IFDIR:
            return std::nullopt;
        case AE_IFLNK: {
            const char* target = archive_entry_symlink(entry);
            const fs::path lands =
                (fs::path("root") / name.parent_path() / (target ? target : "")).lexically_normal();
            if (target != nullptr && !fs::path(target).is_absolute() && stays_within(lands, "root"))
                return std::nullopt;
            return "the update's archive holds a link that leaves its folder: " + shown + " -> " +
                   (target ? target : "");
        }
        default:
            return "the update's archive holds " + shown + ", which is neither a file, a folder nor a link";
    }
}

// Folders and executable files 0755, other files 0644: no setuid or setgid, no group or world write.
mode_t normalised_perm(archive_entry* entry) {
    const bool searchable =
        archive_entry_filetype(entry) == AE_IFDIR || (archive_entry_perm(entry) & S_IXUSR) != 0;
    return searchable ? 0755 : 0644;
}

std::optional<std::string> copy_data(archive* reader, archive* writer) {
    for (;;) {
        const void* block = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        const int read = archive_read_data_block(reader, &block, &size, &offset);
        if (read == ARCHIVE_EOF) return std::nullopt;
        if (read < ARCHIVE_WARN) return cannot_unpack(reader);
        if (std::optional<std::string> failed =
                write_failure(archive_write_data_block(writer, block, size, offset), writer))
            return failed;
    }
}

// "1 GiB" for a whole number of GiB or MiB, else the bytes.
std::string shown_size(std::uint64_t bytes) {
    constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
    constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
    if (bytes != 0 && bytes % kGiB == 0) return std::to_string(bytes / kGiB) + " GiB";
    if (bytes != 0 && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

// What the members so far add up to, judged before each is written. The disk writer makes the
// folders above a member that the archive does not hold, so each folder counts once, as a member or
// as a parent, with a file system block of its own.
class Expansion {
public:
    explicit Expansion(const UnpackBounds& bounds) : bounds_(bounds) {}

    // Why this member takes the archive past the bounds; none when it stays within them. A sparse
    // member's declared size is its whole size, holes included, so it counts whole.
    std::optional<std::string> add(archive_entry* entry, const fs::path& name) {
        if (folders_down_to(entry, name) > bounds_.depth)
            return "the update's archive holds a member more than " + std::to_string(bounds_.depth) +
                   " folders deep";
        fs::path parent;
        for (auto step = name.begin(); step != name.end() && std::next(step) != name.end(); ++step) {
            parent /= *step;
            if (std::optional<std::string> past = add_folder(parent)) return past;
        }
        if (archive_entry_filetype(entry) == AE_IFDIR) return name == "." ? count(0) : add_folder(name);
        const la_int64_t size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;
        return count(size > 0 ? static_cast<std::uint64_t>(size) : 0);
    }

private:
    // The folders the member lies in, and the member itself when it is one: "a/b/file" is in 2.
    static std::size_t folders_down_to(archive_entry* entry, const fs::path& name) {
        const auto parts = static_cast<std::size_t>(std::distance(name.begin(), name.end()));
        return archive_entry_filetype(entry) == AE_IFDIR ? parts : parts - 1;
    }

    std::optional<std::string> add_folder(const fs::path& folder) {
        if (folder == "." || !folders_.insert(folder.string()).second) return std::nullopt;
        return count(kFolderBytes);
    }

    std::optional<std::string> count(std::uint64_t size) {
        if (++members_ > bounds_.members)
            return "the update's archive holds more than " + std::to_string(bounds_.members) + " members";
        bytes_ += size;
        if (bytes_ > bounds_.bytes)
            return "the update's archive expands to more than " + shown_size(bounds_.bytes);
        return std::nullopt;
    }

    const UnpackBounds& bounds_;
    std::uint64_t bytes_ = 0;
    std::uint64_t members_ = 0;
    std::set<std::string> folders_;  // at most bounds_.members of them
};

std::optional<std::string> unpack_members(archive* reader, archive* writer, const fs::path& into,
                                          const UnpackBounds& bounds) {
    Expansion expansion(bounds);
    for (;;) {
        archive_entry* entry = nullptr;
        const int next = archive_read_next_header(reader, &entry);
        if (next == ARCHIVE_EOF) return std::nullopt;
        if (next < ARCHIVE_WARN) return cannot_unpack(reader);
        const std::optional<fs::path> name = name_inside(archive_entry_pathname(entry));
        if (!name)
            return "the update's archive holds a member outside its folder: " +
                   std::string(archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "");
        if (std::optional<std::string> past = expansion.add(entry, *name)) return past;
        if (std::optional<std::string> refusal = member_refusal(entry, *name)) return refusal;
        if (*name == ".") continue;  // the folder exists already, and gets its mode when it is put in place
        archive_entry_set_pathname(entry, (into / *name).c_str());
        archive_entry_set_perm(entry, normalised_perm(entry));
        if (std::optional<std::string> failed = write_failure(archive_write_header(writer, entry), writer))
            return failed;
        if (std::optional<std::string> failed = copy_data(reader, writer)) return failed;
        if (std::optional<std::string> failed = write_failure(archive_write_finish_entry(writer), writer))
            return failed;
    }
}

// Each link checked alone stays inside, but links through links can still climb out ("up -> here/..",
// "here -> ."): the tree as written is checked by the paths the links really lead to.
std::optional<std::string> link_leaving(const fs::path& into) {
    std::error_code error;
    const fs::path root = fs::canonical(into, error);
    fs::recursive_directory_iterator walk(into, error);
    for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        if (!walk->is_symlink(error)) continue;
        const fs::path lands = fs::weakly_canonical(walk->path(), error);
        if (error || !stays_within(lands, root))
            return "the update's archive holds a link that leaves its folder: " +
                   walk->path().lexically_relative(into).string();
    }
    if (error) return std::string(kCannotUnpack) + ": " + error.message();
    return std::nullopt;
}

}  // namespace

std::optional<std::string> unpack_archive(const fs::path& archive, const fs::path& into,
                                          const UnpackBounds& bounds) {
    std::error_code error;
    // Written through a path without links, so the check that nothing is written through a link
    // the archive made does not trip over a link above the folder (a home folder that is one).
    const fs::path real_into = fs::canonical(into, error);
    if (error) return std::string(kCannotUnpack) + ": " + error.message();

    Reader reader(archive_read_new(), archive_read_free);
    Writer writer(archive_write_disk_new(), archive_write_free);
    if (!reader || !writer) return std::string(kCannotUnpack);
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_tar(reader.get());
    // Modes as normalised above; owners, ACLs and attributes are not taken from the archive.
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                     ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    if (archive_read_open_filename(reader.get(), archive.c_str(), 64 * 1024) != ARCHIVE_OK)
        return cannot_unpack(reader.get());
    if (std::optional<std::string> failed = unpack_members(reader.get(), writer.get(), real_into, bounds))
        return failed;
    // Folders get their modes when the writer closes.
    if (std::optional<std::string> failed = write_failure(archive_write_close(writer.get()), writer.get()))
        return failed;
    return link_leaving(real_into);
}

}  // namespace vt::update
