// Build-time generator of the embedded file table.
//
//   vt-bundle-gen --list files.txt --web DIR --out table.cpp [--icon SIZE=PNG]...
//
// Checks that DIR holds exactly the paths of the list, compresses every file with brotli
// (quality 11), digests the scripts, and writes one C++ source defining the functions of
// native/src/bundle/asset_table.h. Exits non-zero, naming the paths, when DIR and the list disagree.

#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Options {
    fs::path list;
    fs::path web;
    fs::path out;
    std::vector<std::pair<int, fs::path>> icons;
};

struct Entry {
    std::string path;  // served path, "/desk/face.js"
    std::string plain;
    std::string brotli;
};

std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Options parse_options(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string key = argv[i], value = argv[i + 1];
        if (key == "--list") {
            o.list = value;
        } else if (key == "--web") {
            o.web = value;
        } else if (key == "--out") {
            o.out = value;
        } else if (key == "--icon" && value.find('=') != std::string::npos) {
            auto eq = value.find('=');
            o.icons.emplace_back(std::stoi(value.substr(0, eq)), value.substr(eq + 1));
        } else {
            throw std::runtime_error("unknown argument " + key);
        }
    }
    if (o.list.empty() || o.web.empty() || o.out.empty()) {
        throw std::runtime_error(
            "usage: vt-bundle-gen --list FILE --web DIR --out FILE [--icon SIZE=PNG]...");
    }
    return o;
}

std::set<std::string> listed_paths(const fs::path& list) {
    std::set<std::string> paths;
    std::istringstream lines(read_file(list));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        paths.insert(line);
    }
    return paths;
}

std::set<std::string> paths_on_disk(const fs::path& web) {
    std::set<std::string> paths;
    for (const auto& item : fs::recursive_directory_iterator(web)) {
        if (item.is_directory()) continue;
        paths.insert("/" + item.path().lexically_relative(web).generic_string());
    }
    return paths;
}

// Names every difference; true when there is none.
bool same_paths(const std::set<std::string>& listed, const std::set<std::string>& on_disk) {
    std::vector<std::string> missing, extra;
    std::set_difference(listed.begin(), listed.end(), on_disk.begin(), on_disk.end(),
                        std::back_inserter(missing));
    std::set_difference(on_disk.begin(), on_disk.end(), listed.begin(), listed.end(),
                        std::back_inserter(extra));
    for (const auto& p : missing) std::cerr << "vt-bundle-gen: missing from web: " << p << "\n";
    for (const auto& p : extra) std::cerr << "vt-bundle-gen: not in the file list: " << p << "\n";
    return missing.empty() && extra.empty();
}

std::string compress(const std::string& plain) {
    std::string out(BrotliEncoderMaxCompressedSize(plain.size()), '\0');
    size_t size = out.size();
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                               reinterpret_cast<const uint8_t*>(plain.data()), &size,
                               reinterpret_cast<uint8_t*>(out.data()))) {
        throw std::runtime_error("brotli failed");
    }
    out.resize(size);
    return out;
}

// 'sha256-…' of the script with CRLF turned into LF, as a policy header would list it.
std::string script_digest(const std::string& script) {
    std::string text;
    text.reserve(script.size());
    for (size_t i = 0; i < script.size(); ++i) {
        if (script[i] == '\r' && i + 1 < script.size() && script[i + 1] == '\n') continue;
        text += script[i];
    }
    unsigned char hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(b64, sizeof b64, hash, sizeof hash, sodium_base64_VARIANT_ORIGINAL);
    return "'sha256-" + std::string(b64) + "'";
}

std::vector<Entry> compress_all(const std::set<std::string>& paths, const fs::path& web) {
    std::vector<std::future<Entry>> jobs;
    for (const auto& path : paths) {
        jobs.push_back(std::async(std::launch::async, [path, web] {
            Entry e{path, read_file(web / path.substr(1)), {}};
            e.brotli = compress(e.plain);
            return e;
        }));
    }
    std::vector<Entry> entries;
    for (auto& job : jobs) entries.push_back(job.get());
    return entries;  // in path byte order, as the set was
}

// Bytes as a string literal of three-digit octal escapes, which never run into the next byte.
void write_literal(std::ostream& out, const std::string& bytes) {
    constexpr size_t kPerLine = 24;
    if (bytes.empty()) out << "\"\"";
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i % kPerLine == 0) out << (i ? "\"\n    \"" : "\n    \"");
        char esc[5];
        std::snprintf(esc, sizeof esc, "\\%03o", static_cast<unsigned char>(bytes[i]));
        out << esc;
    }
    if (!bytes.empty()) out << "\"";
}

// `const std::array<type, N> name{{rows}};`, which also compiles when there are no rows.
void write_array(std::ostream& out, const std::string& type, const std::string& name,
                 const std::vector<std::string>& rows) {
    out << "const std::array<" << type << ", " << rows.size() << "> " << name << "{{\n";
    for (const auto& row : rows) out << "    " << row << ",\n";
    out << "}};\n\n";
}

void write_table(std::ostream& out, const std::vector<Entry>& entries,
                 const std::vector<std::pair<int, std::string>>& icons) {
    out << "// Generated by tools/bundle/bundle_gen.cpp from web/. Do not edit.\n"
           "#include <array>\n\n"
           "#include \"bundle/asset_table.h\"\n\n"
           "namespace vt::bundle {\nnamespace {\n\n";

    std::string blob;
    std::vector<std::string> asset_rows, digests;
    for (const auto& e : entries) {
        asset_rows.push_back("{\"" + e.path + "\", {kBlob + " + std::to_string(blob.size()) + ", " +
                             std::to_string(e.brotli.size()) + "}, " + std::to_string(e.plain.size()) + "}");
        blob += e.brotli;
        if (e.path.ends_with(".js")) digests.push_back("\"" + script_digest(e.plain) + "\"");
    }
    std::sort(digests.begin(), digests.end());
    out << "const char kBlob[] =";
    write_literal(out, blob);
    out << ";\n\n";
    write_array(out, "Asset", "kAssets", asset_rows);
    write_array(out, "std::string_view", "kScriptDigests", digests);

    std::vector<std::string> icon_rows;
    for (size_t i = 0; i < icons.size(); ++i) {
        out << "const char kIcon" << i << "[] =";
        write_literal(out, icons[i].second);
        out << ";\n";
        icon_rows.push_back("{" + std::to_string(icons[i].first) + ", {kIcon" + std::to_string(i) + ", " +
                            std::to_string(icons[i].second.size()) + "}}");
    }
    write_array(out, "WindowIcon", "kWindowIcons", icon_rows);

    out << "}  // namespace\n\n"
           "std::span<const Asset> assets() { return kAssets; }\n"
           "std::span<const std::string_view> script_digests() { return kScriptDigests; }\n"
           "std::span<const WindowIcon> window_icons() { return kWindowIcons; }\n\n"
           "}  // namespace vt::bundle\n";
}

void write_if_changed(const fs::path& file, const std::string& text) {
    if (fs::exists(file) && read_file(file) == text) return;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");
        Options options = parse_options(argc, argv);
        auto listed = listed_paths(options.list);
        if (!same_paths(listed, paths_on_disk(options.web))) {
            std::cerr << "vt-bundle-gen: web/ and " << options.list.filename().string()
                      << " disagree; add or remove the files, or update the list\n";
            return 1;
        }
        auto entries = compress_all(listed, options.web);
        std::vector<std::pair<int, std::string>> icons;
        for (const auto& [size, png] : options.icons) icons.emplace_back(size, read_file(png));

        std::ostringstream text;
        write_table(text, entries, icons);
        write_if_changed(options.out, text.str());

        size_t plain = 0, stored = 0;
        for (const auto& e : entries) {
            plain += e.plain.size();
            stored += e.brotli.size();
        }
        std::cout << "vt-bundle-gen: " << entries.size() << " files, " << plain << " bytes stored in "
                  << stored << " bytes\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "vt-bundle-gen: " << e.what() << "\n";
        return 1;
    }
}
