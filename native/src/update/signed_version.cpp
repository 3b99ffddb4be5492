/*
 * Finds the version a release was signed for in a signature's trusted comment and compares it, as
 * text, with the version the manifest announced. On a difference it gives the error text to show.
 */
#include "update/signed_version.h"

namespace vt::update {

std::string signed_version_of(std::string_view comment) {
    constexpr std::string_view kWord = "version:";
    while (!comment.empty()) {
        // Words end at a space or tab. Runs of them give empty words, which never match and are
        // skipped: "timestamp:1 version:1.2.3" gives "1.2.3".
        const std::size_t end = comment.find_first_of(" \t");
        const std::string_view word = comment.substr(0, end);
        if (word.starts_with(kWord)) return std::string(word.substr(kWord.size()));
        if (end == std::string_view::npos) break;
        comment.remove_prefix(end + 1);
    }
    return "";
}

std::optional<std::string> signed_version_mismatch(std::string_view comment, const std::string& announced) {
    const std::string signed_for = signed_version_of(comment);
    // The check is exact text equality, not version order, so "1.2.3" and "1.2.3+b" differ. A bare
    // "version:" yields empty and is handled by the next case.
    if (signed_for == announced) return std::nullopt;
    if (signed_for.empty())
        return "The update's signature does not say which version it was signed for (its trusted comment has "
               "no "
               "\"version:\"), so it cannot be checked against the announced version " +
               announced + ".";
    return "The update was signed for version " + signed_for + " but the update endpoint announced version " +
           announced +
           ". The endpoint response may have been tampered with to force installing a different release.";
}

}  // namespace vt::update
