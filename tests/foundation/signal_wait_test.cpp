#include "foundation/signal_wait.h"
#include "support/test_app.h"

#include <QObject>
#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <qcoro/qcorotask.h>

namespace {

class Emitter : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void ping();
    void text(const QString& value);
};

struct Progress {
    int resumed = 0;
    bool done = false;
    std::optional<QString> first;
    std::optional<QString> second;
};

// Two waits one after the other, each for its own emission.
QCoro::Task<void> waitTwice(Emitter* emitter, std::shared_ptr<Progress> progress)
{
    auto firstWait = nextSignal(emitter, &Emitter::text);
    progress->first = co_await firstWait;
    ++progress->resumed;
    auto secondWait = nextSignal(emitter, &Emitter::text);
    progress->second = co_await secondWait;
    ++progress->resumed;
    progress->done = true;
}

QCoro::Task<void> waitWithLimit(Emitter* emitter, std::chrono::milliseconds limit, std::shared_ptr<Progress> progress)
{
    auto wait = nextSignal(emitter, &Emitter::ping, limit);
    const auto answer = co_await wait;
    progress->first = answer ? QStringLiteral("signal") : QStringLiteral("none");
    ++progress->resumed;
    progress->done = true;
}

} // namespace

// A signal emitted twice in one turn settles the first wait once; the second
// wait, begun after both, waits for an emission of its own.
TEST(SignalWait, EmissionsBeforeAWaitBeganDoNotSettleIt)
{
    Emitter emitter;
    auto progress = std::make_shared<Progress>();
    auto running = waitTwice(&emitter, progress);
    Q_EMIT emitter.text(QStringLiteral("a"));
    Q_EMIT emitter.text(QStringLiteral("b"));
    // Resumed from the event loop, never inside the emitter's call.
    EXPECT_EQ(progress->resumed, 0);
    spinFor(20);
    EXPECT_EQ(progress->resumed, 1);
    EXPECT_EQ(progress->first, QStringLiteral("a"));
    EXPECT_FALSE(progress->done);
    Q_EMIT emitter.text(QStringLiteral("c"));
    ASSERT_TRUE(spinUntil([&] { return progress->done; }, 1000));
    EXPECT_EQ(progress->second, QStringLiteral("c"));
    EXPECT_EQ(progress->resumed, 2);
}

// The time limit and the signal race: whichever comes first settles the
// wait, and what comes after touches nothing of the finished coroutine.
TEST(SignalWait, ATimeOutAndALateSignalSettleOnce)
{
    struct Case {
        const char* name;
        int limitMs;
        bool emitBeforeLimit;
        const char* expected;
    };
    const Case cases[] = {
        {"signal first", 2000, true, "signal"},
        {"time-out first", 5, false, "none"},
    };
    for (const Case& c : cases) {
        Emitter emitter;
        auto progress = std::make_shared<Progress>();
        auto running = waitWithLimit(&emitter, std::chrono::milliseconds(c.limitMs), progress);
        if (c.emitBeforeLimit)
            Q_EMIT emitter.ping();
        ASSERT_TRUE(spinUntil([&] { return progress->done; }, 3000)) << c.name;
        // Emitted again, and twice in one turn, after the wait has settled.
        Q_EMIT emitter.ping();
        Q_EMIT emitter.ping();
        spinFor(20);
        EXPECT_EQ(progress->resumed, 1) << c.name;
        EXPECT_EQ(progress->first, QString::fromLatin1(c.expected)) << c.name;
    }
}

// A sender that goes while the coroutine waits settles the wait with none.
TEST(SignalWait, ASenderThatGoesSettlesTheWaitWithNone)
{
    auto emitter = std::make_unique<Emitter>();
    auto progress = std::make_shared<Progress>();
    auto running = waitWithLimit(emitter.get(), std::chrono::milliseconds(-1), progress);
    emitter.reset();
    ASSERT_TRUE(spinUntil([&] { return progress->done; }, 1000));
    EXPECT_EQ(progress->first, QStringLiteral("none"));
}

#include "signal_wait_test.moc"
