/*
 * Checks the default time values and the way a test can replace them for a while. One table of
 * rows is compared before and after a pair of nested overrides, so an override that outlives its
 * block shows up as a wrong default. Feature timings are reached by type through of<>(), the
 * upload and kit ones as plain members.
 */
#include "foundation/config/durations.h"
#include "properties/properties_timings.h"
#include "realtime/realtime_timings.h"
#include "shell/shell_timings.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace std::chrono_literals;

namespace {
using Pick = std::chrono::milliseconds (*)(const Durations&);

// The pick function takes the Durations to read as an argument, so one row can be checked against
// whatever is current at that moment.
struct DurationRow {
    const char* name;
    Pick pick;
    std::chrono::milliseconds value;
};

const std::vector<DurationRow>& durationRows()
{
    static const std::vector<DurationRow> rows{
        {"inbox poll", [](const Durations& d) { return d.of<NotificationTimings>().pollBase; }, 30000ms},
        {"inbox poll spread", [](const Durations& d) { return d.of<NotificationTimings>().pollSpreadUnit; }, 1000ms},
        {"bell rise", [](const Durations& d) { return d.of<NotificationTimings>().riseReset; }, 4000ms},
        {"notice stay", [](const Durations& d) { return d.of<NoticeTimings>().stay; }, 4000ms},
        {"notice transition", [](const Durations& d) { return d.of<NoticeTimings>().transition; }, 1000ms},
        {"notice card entrance", [](const Durations& d) { return d.of<NoticeTimings>().cardEntrance; }, 400ms},
        {"upload base", [](const Durations& d) { return d.uploads.base; }, 30000ms},
        {"upload per MiB", [](const Durations& d) { return d.uploads.perStartedMiB; }, 10000ms},
        {"pick-list debounce", [](const Durations& d) { return d.kit.pickListDebounce; }, 350ms},
        {"snack bar", [](const Durations& d) { return d.kit.snackBar; }, 4000ms},
        {"panel slide", [](const Durations& d) { return d.kit.panelSlide; }, 250ms},
        {"property refresh wait", [](const Durations& d) { return d.of<PropertyTimings>().refreshWait; }, 300ms},
        {"socket heartbeat", [](const Durations& d) { return d.of<SocketTimings>().heartbeatInterval; }, 30000ms},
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
        shortened.of<NoticeTimings>().stay = 7ms;
        shortened.uploads.base = 9ms;
        // The override lasts as long as the returned guard, so the guard has to be kept in a
        // variable until the end of the block.
        auto outer = Durations::overrideForTesting(shortened);
        EXPECT_EQ(Durations::current().kit.pickListDebounce, 5ms);
        {
            // The copy starts with the outer override's values, and NoticeTimings::current() goes
            // on answering 7ms until the copy itself is installed.
            Durations inner = Durations::current();
            inner.of<NoticeTimings>().stay = 1ms;
            EXPECT_EQ(NoticeTimings::current().stay, 7ms) << "a copy's change stays in the copy";
            auto moved = Durations::overrideForTesting(inner);
            // Moving the guard must not end the override: stay is still 1ms afterwards, and only
            // leaving the block undoes it.
            auto guard = std::move(moved);
            EXPECT_EQ(NoticeTimings::current().stay, 1ms);
            // A feature's timers a copy took over are its own to change.
            Durations again = Durations::current();
            again.of<NoticeTimings>().stay = 2ms;
            EXPECT_EQ(NoticeTimings::current().stay, 1ms);
            EXPECT_EQ(again.of<NoticeTimings>().transition, 1000ms) << "the rest of the struct comes with it";
        }
        // Ending the inner override brings back the outer one and not the defaults: stay returns
        // to 7ms, not 4000ms.
        EXPECT_EQ(Durations::current().of<NoticeTimings>().stay, 7ms);
        EXPECT_EQ(Durations::current().uploads.base, 9ms);
    }
    for (const auto& row : durationRows())
        EXPECT_EQ(row.pick(Durations::current()), row.value) << row.name;
}
