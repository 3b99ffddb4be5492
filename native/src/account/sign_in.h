#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "account/product_server.h"
#include "account/result.h"
#include "state/app.h"

// Signing in with a code sent by e-mail, the nickname and signing out. App.account and
// "account.json" change together, under the account lock, and only once a sign-in has the
// replies it needs: a sign-in or sign-out the file cannot keep changes neither.
namespace vt::account {

// Asks the server to mail a code in `lang` ("ko" or "en"); null on status 200.
Result<nlohmann::json> auth_send(const ProductServer& server, const std::string& email,
                                 const std::string& lang);

// Exchanges the code for a session, stores it with the account's e-mail and nickname, and gives
// {"email", "nick", "remote"}: "remote" is the `changed` time of the backed-up settings, or null.
// When "account.json" cannot be written, fails with "account_unsaved" and the save's error in
// `unsaved_account`: the account stays as it was, the new session is dropped.
Result<nlohmann::json> auth_verify(App& app, const ProductServer& server, const std::string& email,
                                   const std::string& code, bool agree);

// Sets the nickname; gives the one the server stored.
Result<std::string> auth_nick(App& app, const ProductServer& server, const std::string& nick);

// Removes "account.json", then tells the server, whatever it answers: signed out, 0. When the file
// cannot be removed, its error: the user stays signed in, in memory, in the file and on the server,
// as the next start would find.
int auth_logout(App& app, const ProductServer& server);

}  // namespace vt::account
