// Fuzzes what the update server's unsigned answer can put in front of the updater: the manifest, the
// version text in it, and the signature it names. Whatever the input, nothing crashes, a version that
// reads writes back unchanged, and no signature verifies the fixed bytes under the fixed key.
#include <sodium.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "state/json_document.h"
#include "update/manifest.h"
#include "update/minisign.h"
#include "update/version_order.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

// tests/update/fixtures/signer.pub as the configuration carries it.
constexpr const char* kKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgNzhCOTgxNEE0OUZEMTY5MwpSV1NURnYxSlNvRzVlQWJZRXZVSW00"
    "MERwSj"
    "RxRXcyNXVZeDhnamRRTm1aZjJxRnBsYWpaclcrTAo=";

std::string to_base64(std::string_view bytes) {
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1);  // the terminating zero
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (const auto version = vt::update::parse_version(text)) {
        require(vt::bundle::to_string(*version) == text);
        require(vt::update::compare_versions(*version, *version) == 0);
    }
    if (const auto manifest = vt::read_json_document(std::string(text)))
        (void)vt::update::read_manifest(*manifest);

    std::istringstream release("release");
    require(vt::account::failed(vt::update::verify_minisign(release, text, kKey)));
    release = std::istringstream("release");
    require(vt::account::failed(vt::update::verify_minisign(release, to_base64(text), kKey)));
    return 0;
}
