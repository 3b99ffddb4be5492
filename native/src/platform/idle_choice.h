#pragma once
// Choosing among the places a session keeps its idle time.

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "platform/idle.h"

namespace vt::platform {

// Reads the first source, in order of preference, that answers. The sources are made at the first
// reading, on the reader's thread, so that connecting to them never holds up the program's start. A
// source that stops answering (its service restarted or gone) gives way to the first that answers
// next; one whose maker gave nothing is never asked. With none answering, the reading is unknown.
class FirstAnsweringIdle final : public Idle {
public:
    explicit FirstAnsweringIdle(std::vector<IdleSourceMaker> makers);
    std::optional<double> seconds() override;

private:
    void make_sources();

    std::vector<IdleSourceMaker> makers_;
    std::vector<std::unique_ptr<IdleSource>> sources_;
    std::optional<std::size_t> answering_;
};

}  // namespace vt::platform
