#pragma once
// Checking a minisign signature of downloaded bytes against the configured public key.

#include <istream>
#include <string>
#include <string_view>

#include "account/result.h"

namespace vt::update {

inline constexpr const char* kBadMinisignEncoding = "Invalid encoding in minisign data";
inline constexpr const char* kVerificationFailed = "The signature verification failed";
inline constexpr const char* kOtherKey =
    "The signature was created with a different key than the one provided";
inline constexpr const char* kUnexpectedAlgorithm = "Unexpected signature algorithm";
inline constexpr const char* kUnreadableData = "the downloaded update cannot be read";
inline constexpr const char* kUnsupportedAlgorithm =
    "This signature algorithm is not supported by this implementation";

// Verifies `data` against `signature_file_base64` (standard base64 of a whole minisign signature
// file) with `public_key_base64` (standard base64 of a minisign public-key file). Both signature
// forms are accepted: "Ed" over the bytes themselves and "ED" over their BLAKE2b-512 hash. The
// global signature over the signature and its trusted comment must hold too. Gives the trusted
// comment, which is then authentic. The data is read once to its end; for "ED" it is never held whole.
account::Result<std::string> verify_minisign(std::istream& data, std::string_view signature_file_base64,
                                             std::string_view public_key_base64);

}  // namespace vt::update
