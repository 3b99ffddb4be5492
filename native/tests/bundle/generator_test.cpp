// The build-time generator, run on small fixture folders.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

class Generator : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets its own folder named by process id and test name, so concurrent runs and
        // different tests never share files. remove_all first clears anything already at that
        // path.
        root_ = fs::temp_directory_path() / ("vt-bundle-gen-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "web");
    }
    void TearDown() override { fs::remove_all(root_); }

    void write(const fs::path& relative, const std::string& text) {
        fs::create_directories((root_ / relative).parent_path());
        // The temporary stream is flushed and closed at the end of the statement, so the file is
        // complete before run() reads it.
        std::ofstream(root_ / relative, std::ios::binary) << text;
    }
    std::string read(const fs::path& relative) {
        std::ifstream in(root_ / relative, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Exit status of the generator; its error stream goes to "stderr.txt".
    int run() {
        // Paths are single-quoted for the shell, so they may hold spaces but not a single quote.
        // Standard output is discarded, and only the error stream is kept.
        const std::string command = std::string("'") + VT_BUNDLE_GEN + "' --list '" +
                                    (root_ / "files.txt").string() + "' --web '" +
                                    (root_ / "web").string() + "' --out '" + (root_ / "table.cpp").string() +
                                    "' >/dev/null 2>'" + (root_ / "stderr.txt").string() + "'";
        // std::system returns the shell's wait status, so the tests compare it with zero only.
        return std::system(command.c_str());
    }

    fs::path root_;
};

TEST_F(Generator, DigestsScriptsWithWindowsLineEndsAsUnixOnes) {
    // The list allows '#' comment lines. Listed paths begin with '/' and name files under the web
    // folder.
    write("files.txt", "# comment\n/a.js\n/b.js\n/sub/c.css\n");
    write("web/a.js", "let x;\r\nlet y;\r\n");
    write("web/b.js", "let x;\nlet y;\n");
    write("web/sub/c.css", "body{}\r\n");
    // On failure the generator's error output is printed with the assertion.
    ASSERT_EQ(run(), 0) << read("stderr.txt");

    const std::string table = read("table.cpp");
    const std::string digest = "\"'sha256-4mabDg7N3LtjP9MAq2rn25Bxga4LjGn/GG16AZWqw2E='\",\n";
    // If the digest appears twice in a row, with the table's four-space indent, its first
    // occurrence starts that pair. This shows the CRLF and LF scripts hash alike.
    EXPECT_EQ(table.find(digest + "    " + digest), table.find(digest)) << "both scripts share one digest";
    EXPECT_NE(table.find(digest), std::string::npos);
    // Entries keep the list's order, which here is also path order.
    EXPECT_LT(table.find("{\"/a.js\""), table.find("{\"/b.js\""));
    EXPECT_LT(table.find("{\"/b.js\""), table.find("{\"/sub/c.css\""));
}

TEST_F(Generator, FailsNamingEveryPathThatDistAndTheListDisagreeOn) {
    write("files.txt", "/a.js\n/b.js\n/gone/c.css\n");
    write("web/a.js", "");
    write("web/b.js", "");
    write("web/extra.css", "");
    write("web/img/new.webp", "");
    // The web folder has two files the list lacks, and the list names one file the folder lacks.
    // The run must fail and report each of them.
    EXPECT_NE(run(), 0);
    const std::string errors = read("stderr.txt");
    EXPECT_NE(errors.find("missing from web: /gone/c.css"), std::string::npos) << errors;
    EXPECT_NE(errors.find("not in the file list: /extra.css"), std::string::npos) << errors;
    EXPECT_NE(errors.find("not in the file list: /img/new.webp"), std::string::npos) << errors;
    // Paths present on both sides are not mentioned in the errors at all.
    EXPECT_EQ(errors.find("/a.js"), std::string::npos) << errors;
    // A failed run leaves no output table behind.
    EXPECT_FALSE(fs::exists(root_ / "table.cpp"));
}

}  // namespace
