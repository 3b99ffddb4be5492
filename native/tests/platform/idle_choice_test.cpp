#include "platform/idle_choice.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace vt::platform {
namespace {

// What a test sets for one source, and what the source saw.
struct Scripted {
    bool exists = true;  // false: the maker gives nothing, as for a display without the extension
    std::optional<double> reading;
    int made = 0;
    int asked = 0;
};

class ScriptedSource final : public IdleSource {
public:
    explicit ScriptedSource(Scripted& script) : script_(script) {}
    std::optional<double> seconds() override {
        ++script_.asked;
        return script_.reading;
    }

private:
    Scripted& script_;
};

Scripted answering(double seconds) {
    Scripted script;
    script.reading = seconds;
    return script;
}

Scripted silent() {
    return Scripted{};
}

Scripted missing() {
    Scripted script;
    script.exists = false;
    return script;
}

std::vector<IdleSourceMaker> makers(std::vector<Scripted>& scripts) {
    std::vector<IdleSourceMaker> made;
    for (Scripted& script : scripts)
        made.push_back([&script]() -> std::unique_ptr<IdleSource> {
            ++script.made;
            return script.exists ? std::make_unique<ScriptedSource>(script) : nullptr;
        });
    return made;
}

TEST(FirstAnsweringIdle, reads_the_first_source_that_answers_and_then_only_that_one) {
    // The X extension missing, the compositor offering no notifier, GNOME's idle monitor answering.
    std::vector<Scripted> scripts{missing(), silent(), answering(42.5), answering(7)};
    FirstAnsweringIdle idle(makers(scripts));
    for (const Scripted& s : scripts) EXPECT_EQ(s.made, 0) << "nothing is made before the first reading";

    EXPECT_EQ(idle.seconds(), 42.5);
    scripts[2].reading = 43.5;
    EXPECT_EQ(idle.seconds(), 43.5);

    for (const Scripted& s : scripts) EXPECT_EQ(s.made, 1);
    EXPECT_EQ(scripts[1].asked, 1);
    EXPECT_EQ(scripts[2].asked, 2);
    EXPECT_EQ(scripts[3].asked, 0);
}

TEST(FirstAnsweringIdle, a_source_that_stops_answering_gives_way_and_none_is_unknown) {
    std::vector<Scripted> scripts{silent(), answering(90), answering(3)};
    FirstAnsweringIdle idle(makers(scripts));
    EXPECT_EQ(idle.seconds(), 90);

    // The idle monitor's owner restarts: the next that answers takes over at once.
    scripts[1].reading.reset();
    EXPECT_EQ(idle.seconds(), 3);

    // Nothing answers: no idle time, and each reading looks for a source again from the first.
    scripts[2].reading.reset();
    EXPECT_EQ(idle.seconds(), std::nullopt);
    scripts[0].reading = 12;
    EXPECT_EQ(idle.seconds(), 12);
    for (const Scripted& s : scripts) EXPECT_EQ(s.made, 1) << "sources are made once";
}

}  // namespace
}  // namespace vt::platform
