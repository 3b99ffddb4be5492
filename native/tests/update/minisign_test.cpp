/*
 * Tests verify_minisign, which checks a data stream against a base64-encoded minisign signature
 * file and key and yields the trusted comment. It also tests the signed-version helpers that read
 * that comment. The helpers split a signature file into lines, decode and re-encode one line, and
 * rejoin the lines. This lets a test alter single bytes of a real fixture and feed it back.
 */
#include "update/minisign.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <sstream>
#include <vector>

#include "fixtures.h"
#include "update/signed_version.h"

namespace vt::update {
namespace {

using testing::fixture;
using testing::fixture_base64;
using testing::to_base64;

// The data as the updater gives it, a stream read to its end.
account::Result<std::string> verified(const std::string& data, std::string_view signature_base64,
                                      std::string_view key_base64) {
    // verify_minisign reads a stream, so each case's data is wrapped here and can stay a plain
    // string in the tables.
    std::istringstream stream(data);
    return verify_minisign(stream, signature_base64, key_base64);
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The buffer is sized to the text, which is never shorter than the bytes it decodes to, then cut
// to the length libsodium reports.
std::string from_base64(const std::string& text) {
    std::string bytes(text.size(), '\0');
    std::size_t length = 0;
    sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
                      nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL);
    bytes.resize(length);
    return bytes;
}

// The inverse of lines_of for text that ended in a newline, so an unaltered file comes back byte
// for byte.
std::string signature_file(const std::vector<std::string>& lines) {
    std::string file;
    for (const std::string& line : lines) file += line + "\n";
    return file;
}

// Both fixture forms of the same file must verify under one key and give the same trusted comment.
TEST(Minisign, BothSignatureFormsVerifyAndGiveTheTrustedComment) {
    for (const char* form : {"release.bin.ed.minisig", "release.bin.legacy.minisig"}) {
        SCOPED_TRACE(form);
        account::Result<std::string> comment =
            verified(fixture("release.bin"), fixture_base64(form), fixture_base64("signer.pub"));
        ASSERT_FALSE(account::failed(comment)) << account::failure_text(comment);
        EXPECT_EQ(std::get<std::string>(comment), "version:0.2.0 file:release.bin");
    }
}

TEST(Minisign, EachWrongSignatureOrKeyHasItsText) {
    const std::string data = fixture("release.bin");
    const std::string signature = fixture("release.bin.ed.minisig");
    const std::string key = fixture_base64("signer.pub");
    std::vector<std::string> unknown_algorithm = lines_of(signature);
    std::string bytes = from_base64(unknown_algorithm[1]);
    bytes[1] = 'X';
    unknown_algorithm[1] = to_base64(bytes);
    std::vector<std::string> unknown_key_algorithm = lines_of(fixture("signer.pub"));
    bytes = from_base64(unknown_key_algorithm[1]);
    bytes[1] = 'X';
    unknown_key_algorithm[1] = to_base64(bytes);

    struct Case {
        const char* name;
        std::string data, signature_base64, key_base64, text;
    };
    // A signature by another key and the wrong key both give kOtherKey, changed data gives
    // kVerificationFailed, text that is not base64 has its own message, and empty, truncated or
    // malformed files give kBadMinisignEncoding.
    const Case cases[] = {
        {"a second key", data, fixture_base64("release.bin.other.minisig"), key, kOtherKey},
        {"the other key given", data, fixture_base64("release.bin.ed.minisig"), fixture_base64("other.pub"),
         kOtherKey},
        {"other bytes", data + "x", to_base64(signature), key, kVerificationFailed},
        {"not base64", data, "not base64!", key,
         "the signature could not be decoded: it must be the contents of the signature file, as a string, in "
         "standard base64"},
        {"no signature at all", data, "", key, kBadMinisignEncoding},
        {"a short signature file", data, to_base64(signature.substr(0, 120)), key, kBadMinisignEncoding},
        {"a key that is no key", data, to_base64(signature), to_base64("untrusted comment: x\nRWQ=\n"),
         kBadMinisignEncoding},
        {"an empty key", data, to_base64(signature), "", kBadMinisignEncoding},
        {"an unknown signature algorithm", data, to_base64(signature_file(unknown_algorithm)), key,
         kUnexpectedAlgorithm},
        {"an unknown key algorithm", data, to_base64(signature),
         to_base64(signature_file(unknown_key_algorithm)), kUnsupportedAlgorithm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        account::Result<std::string> result = verified(c.data, c.signature_base64, c.key_base64);
        ASSERT_TRUE(account::failed(result));
        EXPECT_EQ(account::failure_text(result), c.text);
    }
}

// Every flipped byte of the archive, of the signature, of the trusted comment and of the global
// signature is refused, in both forms.
TEST(Minisign, EveryTamperedByteIsRefused) {
    const std::string key = fixture_base64("signer.pub");
    for (const char* form : {"release.bin.ed.minisig", "release.bin.legacy.minisig"}) {
        SCOPED_TRACE(form);
        const std::string data = fixture("release.bin");
        const std::vector<std::string> lines = lines_of(fixture(form));
        // The rebuilt but unaltered file must still verify at the end, which shows that splitting
        // and rejoining keep the file valid.
        const std::string good = to_base64(signature_file(lines));
        int tried = 0;
        const auto expect_refused = [&](const std::string& d, const std::vector<std::string>& l,
                                        std::string what) {
            ++tried;
            EXPECT_TRUE(account::failed(verified(d, to_base64(signature_file(l)), key))) << what;
        };

        // Every 37th data byte is flipped in its lowest and its highest bit, spreading changes
        // over the file while keeping the run short.
        for (std::size_t i = 0; i < data.size(); i += 37) {
            for (unsigned char mask : {0x01, 0x80}) {
                std::string tampered = data;
                tampered[i] = static_cast<char>(tampered[i] ^ mask);
                expect_refused(tampered, lines, "archive byte " + std::to_string(i));
            }
        }
        for (std::size_t line : {1u, 3u}) {
            const std::string bytes = from_base64(lines[line]);
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                std::string tampered = bytes;
                tampered[i] = static_cast<char>(tampered[i] ^ 0x01);
                std::vector<std::string> changed = lines;
                changed[line] = to_base64(tampered);
                expect_refused(data, changed, "line " + std::to_string(line) + " byte " + std::to_string(i));
            }
        }
        // Only the text after the "trusted comment: " prefix is flipped, the part the global
        // signature covers.
        for (std::size_t i = std::string("trusted comment: ").size(); i < lines[2].size(); ++i) {
            std::vector<std::string> changed = lines;
            changed[2][i] = static_cast<char>(changed[2][i] ^ 0x01);
            expect_refused(data, changed, "trusted comment byte " + std::to_string(i));
        }
        // More than 300 attempts shows the loops actually ran over fixtures of useful size.
        EXPECT_GT(tried, 300);
        EXPECT_FALSE(account::failed(verified(data, good, key)));
    }
}

// signed_version_mismatch gives nullopt when the comment's "version:" value matches the announced
// version and a text otherwise. A missing key and an empty value are both treated as unnamed.
// signed_version_of finds the value wherever "version:" sits among the words.
TEST(Minisign, TheSignedVersionMustBeTheAnnouncedOne) {
    account::Result<std::string> old = verified(
        fixture("release.bin"), fixture_base64("release.bin.old.minisig"), fixture_base64("signer.pub"));
    ASSERT_FALSE(account::failed(old));
    EXPECT_EQ(signed_version_mismatch(std::get<std::string>(old), "0.2.0"),
              "The update was signed for version 0.0.9 but the update endpoint announced version 0.2.0. The "
              "endpoint response may have been tampered with to force installing a different release.");
    EXPECT_EQ(signed_version_mismatch("version:0.2.0 file:release.bin", "0.2.0"), std::nullopt);
    for (const char* unnamed : {"timestamp:1 file:release.bin", "version: file:release.bin"}) {
        EXPECT_EQ(signed_version_mismatch(unnamed, "0.2.0"),
                  "The update's signature does not say which version it was signed for (its trusted comment "
                  "has no \"version:\"), so it cannot be checked against the announced version 0.2.0.");
    }
    EXPECT_EQ(signed_version_of("file:a version:1.2.3-rc.1 hashed"), "1.2.3-rc.1");
}

}  // namespace
}  // namespace vt::update
