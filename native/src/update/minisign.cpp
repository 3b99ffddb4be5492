/*
 * Checks a minisign signature with libsodium. The signature file and the public-key file both
 * arrive as base64 text, and the key line and signature lines inside them are base64 again.
 * read_public_key and read_signature split those into an algorithm tag, an 8-byte key id and the
 * raw Ed25519 bytes. verify_minisign then checks that the tags and key ids agree before the data
 * stream is touched. signed_message reads the stream, and two detached verifications follow: one
 * over the data and one over the signature plus its trusted comment.
 */
#include "update/minisign.h"

#include <sodium.h>

#include <array>
#include <optional>
#include <sstream>
#include <vector>

namespace vt::update {
namespace {

using account::Failure;

constexpr std::size_t kKeyIdSize = 8;
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

std::optional<std::string> from_base64(std::string_view text) {
    // A decoding never has more bytes than its base64 text has characters, so a buffer the size of
    // the input is enough; the decoded length then trims it.
    std::string bytes(text.size(), '\0');
    std::size_t length = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                          text.size(), nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    bytes.resize(length);
    return bytes;
}

std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    // Only a trailing '\r' is dropped, so CRLF files parse like LF ones: "a\r\nb\n" gives {"a",
    // "b"} with no empty last line. Empty lines in the middle are kept. The views point into
    // `text`, so it must outlive them.
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

struct PublicKey {
    std::string key_id;
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key{};
};

struct Signature {
    std::string algorithm;
    std::string key_id;
    std::array<unsigned char, crypto_sign_BYTES> signature{};
    std::string trusted_comment;
    std::array<unsigned char, crypto_sign_BYTES> global_signature{};
};

// A public-key file: an optional "untrusted comment:" line, then the base64 key line.
account::Result<PublicKey> read_public_key(std::string_view file_base64) {
    const std::optional<std::string> file = from_base64(file_base64);
    if (!file) return Failure{kBadMinisignEncoding};
    std::vector<std::string_view> lines = lines_of(*file);
    // A comment line is skipped only when it comes first; the line after it must then be the key.
    if (!lines.empty() && lines.front().starts_with("untrusted comment:")) lines.erase(lines.begin());
    const std::optional<std::string> bytes = lines.empty() ? std::nullopt : from_base64(lines.front());
    // The key line must decode to exactly 42 bytes: a 2-byte algorithm tag, the 8-byte key id and
    // the 32-byte Ed25519 key.
    if (!bytes || bytes->size() != 2 + kKeyIdSize + crypto_sign_PUBLICKEYBYTES)
        return Failure{kBadMinisignEncoding};
    // A well-formed key with any tag other than "Ed" is reported as an unsupported algorithm, not
    // as bad encoding.
    if (bytes->substr(0, 2) != "Ed") return Failure{kUnsupportedAlgorithm};
    PublicKey key;
    key.key_id = bytes->substr(2, kKeyIdSize);
    std::copy(bytes->begin() + 2 + kKeyIdSize, bytes->end(), key.key.begin());
    return key;
}

// A signature file: the untrusted comment, the signature line, the trusted comment, the global
// signature line.
account::Result<Signature> read_signature(const std::string& file) {
    const std::vector<std::string_view> lines = lines_of(file);
    // The four lines are taken by position, and anything after the fourth is ignored.
    if (lines.size() < 4 || !lines[0].starts_with("untrusted comment:") ||
        !lines[2].starts_with(kTrustedPrefix))
        return Failure{kBadMinisignEncoding};
    const std::optional<std::string> bytes = from_base64(lines[1]);
    const std::optional<std::string> global = from_base64(lines[3]);
    // The signature line must decode to 2 + 8 + 64 = 74 bytes, and the global signature line to
    // exactly 64.
    if (!bytes || bytes->size() != 2 + kKeyIdSize + crypto_sign_BYTES || !global ||
        global->size() != crypto_sign_BYTES)
        return Failure{kBadMinisignEncoding};
    Signature signature;
    signature.algorithm = bytes->substr(0, 2);
    signature.key_id = bytes->substr(2, kKeyIdSize);
    std::copy(bytes->begin() + 2 + kKeyIdSize, bytes->end(), signature.signature.begin());
    // The trusted comment is the rest of the line after the prefix, without any '\r'.
    signature.trusted_comment = lines[2].substr(kTrustedPrefix.size());
    std::copy(global->begin(), global->end(), signature.global_signature.begin());
    return signature;
}

bool signature_holds(const unsigned char* signature, std::string_view message, const PublicKey& key) {
    return crypto_sign_verify_detached(signature, reinterpret_cast<const unsigned char*>(message.data()),
                                       message.size(), key.key.data()) == 0;
}

// What the signature covers: for "ED" the BLAKE2b-512 of the data, read block by block so that a large
// download is never held whole; for the legacy "Ed" the data itself, which the download cap bounds.
std::optional<std::string> signed_message(std::istream& data, bool prehashed) {
    if (!prehashed) {
        std::ostringstream bytes;
        bytes << data.rdbuf();
        return data.bad() ? std::nullopt : std::optional<std::string>(std::move(bytes).str());
    }
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    std::vector<char> block(64 * 1024);
    // The last short read sets failbit, but gcount still gives the bytes it got, so the tail is
    // hashed before the loop ends.
    while (data) {
        data.read(block.data(), static_cast<std::streamsize>(block.size()));
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(block.data()),
                                  static_cast<unsigned long long>(data.gcount()));
    }
    // Only badbit counts as a read error, because reaching the end also sets failbit.
    if (data.bad()) return std::nullopt;
    std::string hash(crypto_generichash_BYTES_MAX, '\0');
    crypto_generichash_final(&state, reinterpret_cast<unsigned char*>(hash.data()), hash.size());
    return hash;
}

}  // namespace

account::Result<std::string> verify_minisign(std::istream& data, std::string_view signature_file_base64,
                                             std::string_view public_key_base64) {
    // sodium_init returns 1 when libsodium is already set up, so only a negative result fails.
    if (sodium_init() < 0) return Failure{"the signature library cannot start"};
    const std::optional<std::string> signature_file = from_base64(signature_file_base64);
    if (!signature_file)
        return Failure{
            "the signature could not be decoded: it must be the contents of the signature file, as a string, "
            "in standard base64"};
    account::Result<PublicKey> key = read_public_key(public_key_base64);
    if (account::failed(key)) return std::get<Failure>(key);
    account::Result<Signature> read = read_signature(*signature_file);
    if (account::failed(read)) return std::get<Failure>(read);
    const PublicKey& public_key = std::get<PublicKey>(key);
    const Signature& signature = std::get<Signature>(read);

    if (signature.algorithm != "Ed" && signature.algorithm != "ED") return Failure{kUnexpectedAlgorithm};
    // Tag and key id are checked before signed_message, so a signature for another key fails
    // without reading the download.
    if (signature.key_id != public_key.key_id) return Failure{kOtherKey};
    // The tag decides what the signature covers: "ED" means the 64-byte BLAKE2b hash of the data,
    // and "Ed" means the raw bytes.
    const std::optional<std::string> message = signed_message(data, signature.algorithm == "ED");
    if (!message) return Failure{kUnreadableData};
    if (!signature_holds(signature.signature.data(), *message, public_key))
        return Failure{kVerificationFailed};
    // The global signature covers the 64 signature bytes followed by the trusted comment text.
    // This ties the comment to this particular signature.
    std::string signed_comment(reinterpret_cast<const char*>(signature.signature.data()), crypto_sign_BYTES);
    signed_comment += signature.trusted_comment;
    if (!signature_holds(signature.global_signature.data(), signed_comment, public_key))
        return Failure{kVerificationFailed};
    return signature.trusted_comment;
}

}  // namespace vt::update
