/*
 * Tests unpack_archive, which unpacks a gzip-compressed tar release into a folder. It returns
 * nullopt on success, or otherwise a text naming the first member it refused. It also enforces
 * bounds on total bytes, member count and folder depth. write_archive builds each archive with
 * libarchive, so a case can hold exactly the unusual entry it needs. Each case checks the returned
 * text and also what did or did not reach the disk, including a folder outside the target that
 * must stay empty.
 */
#include "update/release_archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace vt::update {
namespace {

namespace fs = std::filesystem;

// One member of a hand-made archive: a file (with `content`), a folder, a link (to `target`), or
// another type, with the mode it carries.
struct Member {
    // Written exactly as given, including "./", "..", and absolute forms, so such names reach the
    // unpacker untouched.
    std::string name;
    // One of libarchive's AE_IF* types; perm may carry setuid and setgid bits as well.
    mode_t type = AE_IFREG;
    mode_t perm = 0644;
    // The data of a regular file, or the target of a symbolic or hard link; unused for other
    // types.
    std::string content_or_target;
    bool hard_link = false;
};

// Gzip-compressed pax restricted format; a failed ASSERT here ends only this void helper, not the
// calling test.
void write_archive(const fs::path& path, const std::vector<Member>& members) {
    std::unique_ptr<archive, decltype(&archive_write_free)> out(archive_write_new(), archive_write_free);
    archive_write_add_filter_gzip(out.get());
    archive_write_set_format_pax_restricted(out.get());
    ASSERT_EQ(archive_write_open_filename(out.get(), path.c_str()), ARCHIVE_OK);
    for (const Member& m : members) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                            archive_entry_free);
        archive_entry_set_pathname(entry.get(), m.name.c_str());
        archive_entry_set_filetype(entry.get(), m.type);
        archive_entry_set_perm(entry.get(), m.perm);
        // Only regular files that are not hard links carry data; all other members declare size 0,
        // so the size matches what follows the header.
        const bool has_data = m.type == AE_IFREG && !m.hard_link;
        if (m.type == AE_IFLNK) archive_entry_set_symlink(entry.get(), m.content_or_target.c_str());
        if (m.hard_link) archive_entry_set_hardlink(entry.get(), m.content_or_target.c_str());
        archive_entry_set_size(entry.get(),
                               has_data ? static_cast<la_int64_t>(m.content_or_target.size()) : 0);
        ASSERT_EQ(archive_write_header(out.get(), entry.get()), ARCHIVE_OK) << m.name;
        if (has_data) archive_write_data(out.get(), m.content_or_target.data(), m.content_or_target.size());
    }
    ASSERT_EQ(archive_write_close(out.get()), ARCHIVE_OK);
}

struct ReleaseArchiveTest : ::testing::Test {
    ReleaseArchiveTest() { fs::create_directories(into); }
    ~ReleaseArchiveTest() override { fs::remove_all(folder); }

    // Each call rewrites the same archive path, replacing the previous case's archive.
    std::optional<std::string> unpack(const std::vector<Member>& members) {
        write_archive(archive, members);
        return unpack_archive(archive, into);
    }
    // lstat reports a link's own mode rather than its target's; only the permission and special
    // bits are kept.
    static mode_t mode_of(const fs::path& path) {
        struct stat info {};
        ::lstat(path.c_str(), &info);
        return info.st_mode & 07777;
    }

    fs::path folder = fs::temp_directory_path() / ("vt-release-archive-" + std::to_string(::getpid()));
    fs::path archive = folder / "release.tar.gz";
    fs::path into = folder / "into";
};

// "./" is the release folder itself, the first member tar writes when archiving ".".
const Member kFolder{"./", AE_IFDIR, 0755, ""};
const Member kBin{"./bin/", AE_IFDIR, 0755, ""};

// Stored modes are not kept: 0777 files and folders come out 0755, while 0666 and 0600 files both
// come out 0644.
TEST_F(ReleaseArchiveTest, UnpacksFilesFoldersAndInsideLinksWithNormalisedModes) {
    EXPECT_EQ(unpack({kFolder,
                      {"./bin/", AE_IFDIR, 0777, ""},
                      {"./bin/vellumtide", AE_IFREG, 0777, "#!/bin/sh\n"},
                      {"./share/", AE_IFDIR, 0775, ""},
                      {"./share/notes.txt", AE_IFREG, 0666, "notes"},
                      {"./share/own.txt", AE_IFREG, 0600, "own"},
                      {"./share/readme", AE_IFLNK, 0777, "notes.txt"},
                      {"./share/program", AE_IFLNK, 0777, "../bin/vellumtide"},
                      {"./here", AE_IFLNK, 0777, "."}}),
              std::nullopt);
    EXPECT_EQ(mode_of(into / "bin"), 0755u);
    EXPECT_EQ(mode_of(into / "bin" / "vellumtide"), 0755u);
    EXPECT_EQ(mode_of(into / "share"), 0755u);
    EXPECT_EQ(mode_of(into / "share" / "notes.txt"), 0644u);
    EXPECT_EQ(mode_of(into / "share" / "own.txt"), 0644u);
    EXPECT_EQ(fs::read_symlink(into / "share" / "program"), "../bin/vellumtide");
    // Reading through the readme link shows that it resolves inside the unpacked tree.
    std::ifstream notes(into / "share" / "readme");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(notes), {}), "notes");
}

TEST_F(ReleaseArchiveTest, RefusesWhatAReleaseDoesNotHold) {
    // outside sits beside into in the fixture folder, so "../../outside" from into/bin/up reaches
    // it: into/bin to into, then to the fixture folder.
    const fs::path outside = folder / "outside";
    struct Case {
        std::vector<Member> members;
        std::string text;
    };
    // The third case leaves only through an earlier link: here points at ".", so "here/.." is the
    // parent of into.
    const std::vector<Case> cases = {
        {{kFolder, {"./bin", AE_IFLNK, 0777, outside.string()}},
         "the update's archive holds a link that leaves its folder: bin -> " + outside.string()},
        {{kFolder, kBin, {"./bin/up", AE_IFLNK, 0777, "../../outside"}},
         "the update's archive holds a link that leaves its folder: bin/up -> ../../outside"},
        {{kFolder, {"./here", AE_IFLNK, 0777, "."}, {"./up", AE_IFLNK, 0777, "here/.."}},
         "the update's archive holds a link that leaves its folder: up"},
        {{kFolder, kBin, {"./bin/vellumtide", AE_IFREG, 04755, "x"}},
         "the update's archive holds a setuid or setgid member: bin/vellumtide"},
        {{kFolder, {"./share/", AE_IFDIR, 02755, ""}},
         "the update's archive holds a setuid or setgid member: share"},
        {{kFolder, kBin, {"./bin/pipe", AE_IFIFO, 0644, ""}},
         "the update's archive holds bin/pipe, which is neither a file, a folder nor a link"},
        {{kFolder, kBin, {"./bin/a", AE_IFREG, 0644, "a"}, {"./bin/b", AE_IFREG, 0644, "bin/a", true}},
         "the update's archive holds a hard link: bin/b"},
        {{kFolder, {"../outside/x", AE_IFREG, 0644, "x"}},
         "the update's archive holds a member outside its folder: ../outside/x"},
        {{kFolder, {outside.string() + "/x", AE_IFREG, 0644, "x"}},
         "the update's archive holds a member outside its folder: " + outside.string() + "/x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The target folder is recreated for each case, so members left by one case do not affect
        // the next.
        fs::remove_all(into);
        fs::create_directories(into);
        fs::create_directories(outside);
        EXPECT_EQ(unpack(c.members), c.text);
        // The outside folder must stay empty, which shows each refused member was stopped before
        // anything was written through it.
        EXPECT_TRUE(fs::is_empty(outside));
        fs::remove_all(outside);
    }
}

// "./", "bin/.." and "x/./.." all name the version's folder itself: only a folder may stand there.
TEST_F(ReleaseArchiveTest, TheFolderItselfMayOnlyBeAFolder) {
    // "bin/.." names the release folder, so a folder there is accepted like "./".
    EXPECT_EQ(unpack({{"bin/..", AE_IFDIR, 0777, ""}, {"./bin/vellumtide", AE_IFREG, 0755, "x"}}),
              std::nullopt);
    // Every spelling must be refused with the name shown as ".", and into must stay a real
    // directory rather than being replaced by the link.
    for (const char* name : {".", "./", "bin/..", "x/./.."}) {
        SCOPED_TRACE(name);
        fs::remove_all(into);
        fs::create_directories(into);
        EXPECT_EQ(unpack({{name, AE_IFLNK, 0777, "current"}}),
                  "the update's archive holds its own folder as something other than a folder: . -> current");
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(into)));
    }
    // A regular file in that place is refused as well; its text has no "->" part, which only links
    // show.
    EXPECT_EQ(unpack({{"bin/..", AE_IFREG, 0644, "x"}}),
              "the update's archive holds its own folder as something other than a folder: .");
}

// Judged by the declared sizes before anything is written, so the bound holds however well the data
// compresses; the members before the one past the bound were written and are the caller's to remove.
// Each folder takes a block (4096 bytes) and counts as a member, whether the archive holds it or only
// names it above a member.
TEST_F(ReleaseArchiveTest, ABoundOnWhatTheArchiveExpandsTo) {
    // 3 << 20 is 3145728, and one 4096-byte block brings it to 3149824. The first case fills this
    // exactly with 3 MiB of data plus the block of bin, so the release folder itself adds no
    // block.
    const UnpackBounds bounds{.bytes = (3 << 20) + 4096, .members = 4, .depth = 3};
    const std::string megabyte(1 << 20, 'x');
    struct Case {
        std::vector<Member> members;
        std::optional<std::string> text;
    };
    // The first two cases differ by one byte in b: the first sits exactly on the bound and is
    // accepted, the second goes one past it.
    const std::vector<Case> cases = {
        {{kFolder,
          kBin,
          {"./bin/a", AE_IFREG, 0644, megabyte + megabyte},
          {"./bin/b", AE_IFREG, 0644, megabyte}},
         std::nullopt},
        {{kFolder,
          kBin,
          {"./bin/a", AE_IFREG, 0644, megabyte + megabyte},
          {"./bin/b", AE_IFREG, 0644, megabyte + "x"}},
         "the update's archive expands to more than 3149824 bytes"},
        {{kFolder,
          kBin,
          {"./bin/a", AE_IFREG, 0644, ""},
          {"./bin/b", AE_IFREG, 0644, ""},
          {"./bin/c", AE_IFREG, 0644, ""}},
         "the update's archive holds more than 4 members"},
        // The folder above a file counts once, whether the archive holds it after the file or not at all.
        {{{"./bin/a", AE_IFREG, 0644, megabyte + megabyte}, kBin, {"./bin/b", AE_IFREG, 0644, megabyte}},
         std::nullopt},
        {{{"./bin/a", AE_IFREG, 0644, megabyte + megabyte}, {"./bin/b", AE_IFREG, 0644, megabyte + "x"}},
         "the update's archive expands to more than 3149824 bytes"},
        {{{"./share/x/a", AE_IFREG, 0644, ""}, {"./lib/y/b", AE_IFREG, 0644, ""}},
         "the update's archive holds more than 4 members"},
        {{{"./share/x/y/c", AE_IFREG, 0644, ""}}, std::nullopt},
        {{{"./share/x/y/z/c", AE_IFREG, 0644, ""}},
         "the update's archive holds a member more than 3 folders deep"},
        {{{"./share/x/y/", AE_IFDIR, 0755, ""}}, std::nullopt},
        {{{"./share/x/y/z/", AE_IFDIR, 0755, ""}},
         "the update's archive holds a member more than 3 folders deep"},
        {{{"./a/", AE_IFDIR, 0755, ""},
          {"./b/", AE_IFDIR, 0755, ""},
          {"./c/d/", AE_IFDIR, 0755, ""},
          {"./e/", AE_IFDIR, 0755, ""}},
         "the update's archive holds more than 4 members"},
    };
    for (const Case& c : cases) {
        // The trace joins the first member's name with the expected text, or "within", so failing
        // rows can be told apart.
        SCOPED_TRACE(c.members.front().name + " " + c.text.value_or("within"));
        fs::remove_all(into);
        fs::create_directories(into);
        write_archive(archive, c.members);
        EXPECT_EQ(unpack_archive(archive, into, bounds), c.text);
        // bin/c is the fifth member of the member-count case and z is the folder past the depth
        // bound; neither may be written.
        EXPECT_FALSE(fs::exists(into / "bin" / "c"));
        EXPECT_FALSE(fs::exists(into / "share" / "x" / "y" / "z"));
    }
}

// The depth bound at its edge, as a release is held to it: a file in exactly 32 folders is within a
// 32-folder bound, and so is the 32nd folder itself.
TEST_F(ReleaseArchiveTest, TheDepthBoundCountsTheFoldersAMemberLiesIn) {
    // Builds "./d1/d2/.../dN", a path of count folders below the release folder.
    const auto folders = [](int count) {
        std::string path = ".";
        for (int n = 1; n <= count; ++n) path += "/d" + std::to_string(n);
        return path;
    };
    struct Case {
        std::string what;
        Member member;
        std::optional<std::string> text;
    };
    const std::string too_deep = "the update's archive holds a member more than 32 folders deep";
    const std::vector<Case> cases = {
        {"a file in exactly 32 folders", {folders(32) + "/f", AE_IFREG, 0644, "x"}, std::nullopt},
        {"a file in 33 folders", {folders(33) + "/f", AE_IFREG, 0644, "x"}, too_deep},
        {"a link in exactly 32 folders", {folders(32) + "/l", AE_IFLNK, 0777, "."}, std::nullopt},
        {"the 32nd folder", {folders(32) + "/", AE_IFDIR, 0755, ""}, std::nullopt},
        {"the 33rd folder", {folders(33) + "/", AE_IFDIR, 0755, ""}, too_deep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(into);
        fs::create_directories(into);
        // No bounds are passed, so these are the defaults a release is held to.
        EXPECT_EQ(unpack({kFolder, c.member}), c.text);
        // d1 exists exactly when the case is accepted, so a refused member leaves none of its
        // folders behind.
        EXPECT_EQ(fs::exists(into / "d1"), !c.text);
    }
}

// A file that cannot be written whole fails the unpack: the disk writer only warns about a short write
// and would fill the rest with a hole.
TEST_F(ReleaseArchiveTest, AFailedWriteFailsTheUnpack) {
    // One MiB of file data against a 64 KiB file-size limit forces a short write.
    write_archive(archive, {kFolder, kBin, {"./bin/vellumtide", AE_IFREG, 0755, std::string(1 << 20, 'x')}});
    rlimit before{};
    ::getrlimit(RLIMIT_FSIZE, &before);
    // Only the soft limit is lowered; the unchanged hard limit lets the original soft limit be
    // restored.
    const rlimit small{64 * 1024, before.rlim_max};
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process; ignoring it
    // makes the write fail instead, so the unpacker sees the error.
    void (*disposition)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &small);
    const std::optional<std::string> failed = unpack_archive(archive, into);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, disposition);
    EXPECT_EQ(failed, "the update's archive cannot be unpacked: file too large");
}

// A sparse member counts by its whole size, holes included, not by the little data it carries.
TEST_F(ReleaseArchiveTest, ASparseMemberCountsWhole) {
    const fs::path tree = folder / "tree";
    fs::create_directories(tree);
    std::ofstream(tree / "hole").close();
    // The 8 MiB file has no data written, so it is all hole, and tar's --sparse stores it in very
    // few bytes.
    fs::resize_file(tree / "hole", std::uintmax_t{8} << 20);
    const std::string command = "tar --create --gzip --sparse --file '" + archive.string() +
                                "' --directory '" + tree.string() + "' .";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The archive is confirmed small, so the refusal below can only come from the member's
    // declared whole size.
    EXPECT_LT(fs::file_size(archive), 4096u);
    // This whole-MiB bound appears as "4 MiB" in the text, while the earlier bound of 3149824
    // appeared in bytes.
    EXPECT_EQ(unpack_archive(archive, into, {.bytes = 4 << 20}),
              "the update's archive expands to more than 4 MiB");
    EXPECT_FALSE(fs::exists(into / "hole"));
}

TEST_F(ReleaseArchiveTest, NothingIsWrittenThroughALinkTheArchiveMade) {
    const fs::path outside = folder / "outside";
    fs::create_directories(outside);
    // The link stays inside by its name, but the file after it would be written through it.
    const std::optional<std::string> refused = unpack({kFolder,
                                                       {"./share/", AE_IFDIR, 0755, ""},
                                                       {"./bin", AE_IFLNK, 0777, "share"},
                                                       {"./bin/vellumtide", AE_IFREG, 0755, "x"}});
    // Only the prefix of the text is checked; the rest is not pinned down here.
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->starts_with("the update's archive cannot be unpacked")) << *refused;
    EXPECT_FALSE(fs::exists(into / "share" / "vellumtide"));

    // Plain text in place of the archive must fail with the same prefix rather than succeed with
    // nothing unpacked.
    std::ofstream(archive) << "not an archive";
    EXPECT_TRUE(unpack_archive(archive, into)->starts_with("the update's archive cannot be unpacked"));
}

}  // namespace
}  // namespace vt::update
