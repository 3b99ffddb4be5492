#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "account/product_server.h"
#include "account/result.h"

// The user's own designs: those kept in the backup document ("mine") followed by those saved from
// the web gallery ("gallery"), each as {"design", "id", "name", "src"}. The designs pass through
// unchanged.
namespace vt::account {

// A failed backup read only drops the "mine" entries; the gallery request failing to get any
// reply fails the whole with its "network: " text.
Result<nlohmann::json> load_my_designs(const ProductServer& server, const std::string& token);

}  // namespace vt::account
