#include "foundation/config/durations.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace std::chrono_literals;

namespace {
using Pick = std::chrono::milliseconds (*)(const Durations&);

struct DurationRow {
    const char* name;
    Pick pick;
    std::chrono::milliseconds value;
};

const std::vector<DurationRow>& durationRows()
{
    static const std::vector<DurationRow> rows{
        {"inbox poll", [](const Durations& d) { return d.notifications.pollBase; }, 30000ms},
        {"inbox poll spread", [](const Durations& d) { return d.notifications.pollSpreadUnit; }, 1000ms},
        {"bell rise", [](const Durations& d) { return d.notifications.riseReset; }, 4000ms},
        {"notice stay", [](const Durations& d) { return d.popups.stay; }, 4000ms},
        {"notice transition", [](const Durations& d) { return d.popups.transition; }, 1000ms},
        {"notice card entrance", [](const Durations& d) { return d.popups.cardEntrance; }, 400ms},
        {"upload base", [](const Durations& d) { return d.uploads.base; }, 30000ms},
        {"upload per MiB", [](const Durations& d) { return d.uploads.perStartedMiB; }, 10000ms},
        {"pick-list debounce", [](const Durations& d) { return d.kit.pickListDebounce; }, 350ms},
        {"snack bar", [](const Durations& d) { return d.kit.snackBar; }, 4000ms},
        {"panel slide", [](const Durations& d) { return d.kit.panelSlide; }, 250ms},
    };
    return rows;
}
} // namespace

TEST(Durations, DefaultsAndOneOverrideThatRestoresThem)
{
    for (const auto& row : durationRows())
        EXPECT_EQ(row.pick(Durations::current()), row.value) << row.name;
    {
        Durations shortened;
        shortened.kit.pickListDebounce = 5ms;
        shortened.popups.stay = 7ms;
        shortened.uploads.base = 9ms;
        auto outer = Durations::overrideForTesting(shortened);
        EXPECT_EQ(Durations::current().kit.pickListDebounce, 5ms);
        {
            Durations inner = Durations::current();
            inner.popups.stay = 1ms;
            auto moved = Durations::overrideForTesting(inner);
            auto guard = std::move(moved);
            EXPECT_EQ(Durations::current().popups.stay, 1ms);
        }
        EXPECT_EQ(Durations::current().popups.stay, 7ms);
        EXPECT_EQ(Durations::current().uploads.base, 9ms);
    }
    for (const auto& row : durationRows())
        EXPECT_EQ(row.pick(Durations::current()), row.value) << row.name;
}
