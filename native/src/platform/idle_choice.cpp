/*
 * Reads idle seconds from a preference-ordered list of sources, building them on the first call
 * and remembering which index answered so that later calls ask it first.
 */
#include "platform/idle_choice.h"

#include <utility>

namespace vt::platform {

FirstAnsweringIdle::FirstAnsweringIdle(std::vector<IdleSourceMaker> makers) : makers_(std::move(makers)) {}

void FirstAnsweringIdle::make_sources() {
    for (IdleSourceMaker& make : makers_) sources_.push_back(make());
    makers_.clear();
}

std::optional<double> FirstAnsweringIdle::seconds() {
    if (!makers_.empty()) make_sources();
    if (answering_) {
        if (std::optional<double> idle = sources_[*answering_]->seconds()) return *idle;
        // Forgotten, so the scan below asks every source again from the first one, this one
        // included.
        answering_.reset();
    }
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        if (!sources_[i]) continue;
        if (std::optional<double> idle = sources_[i]->seconds()) {
            answering_ = i;
            return *idle;
        }
    }
    return std::nullopt;
}

}  // namespace vt::platform
