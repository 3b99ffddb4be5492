#pragma once

#include <string>

// Where the product server is and who vouches for its certificate.
namespace vt::account {

struct ProductServer {
    std::string base = "https://vellumtide.com";  // every request goes to base + path
    std::string ca_file;  // a PEM bundle of trusted authorities; empty: the system's store
};

}  // namespace vt::account
