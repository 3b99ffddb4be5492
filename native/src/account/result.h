#pragma once

#include <string>
#include <utility>
#include <variant>

// What the server operations give: a value, or the error text the page commands pass on.
namespace vt::account {

struct Failure {
    std::string text;
    // The error of an "account.json" save that failed (0: none), for the shell to tell the user of.
    int unsaved_account = 0;
};

template <class T>
using Result = std::variant<T, Failure>;

template <class T>
bool failed(const Result<T>& result) {
    return std::holds_alternative<Failure>(result);
}

template <class T>
const std::string& failure_text(const Result<T>& result) {
    return std::get<Failure>(result).text;
}

}  // namespace vt::account
