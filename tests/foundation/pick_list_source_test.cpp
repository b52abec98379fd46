/*
 * Drives a PickListSource with a scripted loader and checks which searches reach it, when the rows
 * are replaced and how a failure is shown. A shared PickSourceReads steers the loader through its
 * delay and failure switches and also records the searches it got, so the test changes it between
 * fetches and then compares the record.
 */
#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/list/pick_list_source.h"
#include "foundation/signal_wait.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"

#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct PickSourceReads {
    QStringList searches;
    int delayMs = 0;
    bool fail = false;
};

// Holds the state by shared_ptr, so a switch the test flips later applies to the next read. The
// search is noted before any wait, so a started read counts even while it is pending.
PickListSource::Loader pickSourceLoader(std::shared_ptr<PickSourceReads> reads)
{
    return [reads](QString search) -> QCoro::Task<QList<QJsonObject>> {
        reads->searches << search;
        if (reads->delayMs > 0) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(reads->delayMs);
            co_await nextTimeout(&timer);
        }
        if (reads->fail)
            throw AppException("Lookup down");
        co_return QList<QJsonObject>{QJsonObject{{"id", 1}, {"name", "Row " + search}}};
    };
}

// Held rows are not read again unless forced; a forced read during a read runs once after
// it with the latest text, and every caller completes when that has landed.
TEST(PickListSource, ReadsOnceUnlessForcedAndCoalescesToTheLatestSearch)
{
    RecordingUiBridge ui;
    auto reads = std::make_shared<PickSourceReads>();
    PickListSource source(pickSourceLoader(reads), "Failed to load rows: ", "test");
    runTask(source.fetch());
    runTask(source.fetch());
    EXPECT_EQ(reads->searches, QStringList({""}));
    reads->delayMs = 200;
    auto first = source.fetch(true, "a");
    EXPECT_TRUE(source.isLoading());
    // "a" is still waiting its 200 ms here, so "ab" and then "abc" only replace the pending text:
    // "ab" is never read.
    auto second = source.fetch(true, "ab");
    runTask(source.fetch(true, "abc"));
    EXPECT_FALSE(source.isLoading());
    runTask(std::move(second));
    runTask(std::move(first));
    EXPECT_EQ(reads->searches, QStringList({"", "a", "abc"}));
    EXPECT_EQ(source.rows().first().value("name").toString(), QString("Row abc"));

    // A failure keeps the rows and reports itself as it prints.
    reads->delayMs = 0;
    reads->fail = true;
    runTask(source.fetch(true, "x"));
    // The error is awaited separately, as the fetch may complete before the bridge has it.
    ASSERT_TRUE(spinUntil([&] { return ui.count("error") == 1; }));
    EXPECT_EQ(ui.messages("error").first(), QString("Failed to load rows: Exception: Lookup down"));
    EXPECT_EQ(source.rows().first().value("name").toString(), QString("Row abc"));
    source.clear();
    EXPECT_TRUE(source.rows().isEmpty());
    EXPECT_FALSE(source.isLoading());
}

} // namespace
