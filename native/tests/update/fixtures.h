#pragma once
// The signed fixtures: release.bin signed with signer.pub's key in both minisign forms ("ed" is the
// prehashed default, "legacy" signs the bytes), with other.pub's key ("other"), and for another
// version ("old"). Made with Debian's minisign and a throw-away key pair whose secret halves were
// deleted:
//   minisign -G -W -p signer.pub -s signer.key
//   minisign -S [-l] -s signer.key -m release.bin -x release.bin.ed.minisig -t "version:0.2.0
//   file:release.bin"

#include <fstream>
#include <sstream>
#include <string>

namespace vt::update::testing {

inline std::string fixture(const std::string& name) {
    std::ifstream in(std::string(VT_TEST_DATA) + "/fixtures/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline std::string to_base64(const std::string& bytes) {
    static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) value |= static_cast<unsigned char>(bytes[i + 2]);
        text += kDigits[(value >> 18) & 63];
        text += kDigits[(value >> 12) & 63];
        text += i + 1 < bytes.size() ? kDigits[(value >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? kDigits[value & 63] : '=';
    }
    return text;
}

// What a manifest and the configuration carry: the files as base64.
inline std::string fixture_base64(const std::string& name) {
    return to_base64(fixture(name));
}

}  // namespace vt::update::testing
