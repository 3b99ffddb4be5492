/*
 * Turns a parsed update manifest into a Release or a Failure with a message. read_manifest first
 * demands an object whose "version" is a string that parse_version accepts. It then asks
 * platform_entry for the object holding the download fields, and takes "url" and "signature" from
 * it only when both are strings. string_member treats a missing member and a member of another
 * JSON type alike, so either case gives the same failure.
 */
#include "update/manifest.h"

#include "update/version_order.h"

namespace vt::update {
namespace {

using account::Failure;

std::string joined(const std::vector<std::string>& keys) {
    std::string text;
    // Puts ", " only between keys, so {"a", "b"} gives "a, b" and one key gives just that key.
    for (const std::string& key : keys) text += (text.empty() ? "" : ", ") + key;
    return text;
}

const nlohmann::json* string_member(const nlohmann::json& object, const char* name) {
    const auto found = object.find(name);
    return found != object.end() && found->is_string() ? &*found : nullptr;
}

account::Result<const nlohmann::json*> platform_entry(const nlohmann::json& manifest,
                                                      const std::vector<std::string>& keys) {
    const auto platforms = manifest.find("platforms");
    // Without a "platforms" member, the manifest itself is the entry, so "url" and "signature" are
    // read from its top level.
    if (platforms == manifest.end()) return &manifest;
    if (platforms->is_object()) {
        // Keys are tried in order and the first one that names an object wins; a key whose value
        // is not an object is passed over. A "platforms" that is not an object matches no key.
        for (const std::string& key : keys) {
            const auto entry = platforms->find(key);
            if (entry != platforms->end() && entry->is_object()) return &*entry;
        }
    }
    // The wording of the failure depends on how many keys were tried.
    if (keys.size() == 1)
        return Failure{"the platform `" + keys.front() +
                       "` was not found in the response `platforms` object"};
    return Failure{"None of the fallback platforms `[" + joined(keys) +
                   "]` were found in the response `platforms` object"};
}

}  // namespace

account::Result<Release> read_manifest(const nlohmann::json& manifest, const std::vector<std::string>& keys) {
    if (!manifest.is_object()) return Failure{kNoValidManifest};
    const nlohmann::json* version_text = string_member(manifest, "version");
    if (version_text == nullptr) return Failure{kNoValidManifest};
    std::optional<bundle::Version> version = parse_version(version_text->get<std::string>());
    if (!version) return Failure{kNoValidManifest};

    account::Result<const nlohmann::json*> entry = platform_entry(manifest, keys);
    if (account::failed(entry)) return std::get<Failure>(entry);
    const nlohmann::json& chosen = *std::get<const nlohmann::json*>(entry);
    const nlohmann::json* url = string_member(chosen, "url");
    if (url == nullptr) return Failure{"the `url` field was not set on the updater response"};
    const nlohmann::json* signature = string_member(chosen, "signature");
    if (signature == nullptr) return Failure{"the `signature` field was not set on the updater response"};
    // The version is kept both parsed, for ordering, and as the manifest spelled it.
    return Release{*version, version_text->get<std::string>(), url->get<std::string>(),
                   signature->get<std::string>()};
}

}  // namespace vt::update
