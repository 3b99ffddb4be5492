// Fuzzes the reader of "settings.json" and "account.json" text and of the server's documents.
// Whatever the input, a read either fails with a message or gives a value that every writer form
// carries back unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "state/json_document.h"
#include "state/json_read.h"
#include "state/json_write.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const auto settings = vt::read_settings_json(text);
    if (settings.ok()) {
        const vt::Settings& value = settings.value();
        const auto pretty = vt::read_settings_json(vt::write_settings_pretty(value));
        require(pretty.ok() && pretty.value() == value);
        const auto compact = vt::read_settings_json(vt::write_settings_json(value));
        require(compact.ok() && compact.value() == value);
        const auto from_value = vt::read_settings_arg(vt::write_settings_value(value));
        require(from_value.ok() && from_value.value() == value);
    } else {
        require(!settings.message().empty());
    }

    const auto account = vt::read_account_json(text);
    if (account.ok()) {
        const auto again = vt::read_account_json(vt::write_account_json(account.value()));
        require(again.ok() && again.value() == account.value());
    }

    const auto document = vt::read_json_document(text);
    if (document) {
        const auto again = vt::read_json_document(document->dump());
        require(again && *again == *document);
    }
    const auto member = vt::read_settings_json_at(text, {"storage", "vellumtide-desktop"});
    require(!member || member->ok() || !member->message().empty());
    return 0;
}
