/*
 * Shows notices through showCustomNotification() and follows them in the one
 * NotificationPopupQueue that the tests share. The queue holds a current popup and a number of
 * waiting ones, and moves on when the current one times out, is clicked or is swiped away. Two
 * animations add up to the popup's position: the queue's slide and the card's own entrance. Since
 * the queue outlives each test, a test has to leave it without a current popup, either through
 * PopupTimings or by calling closeCurrent() itself.
 */
#include "foundation/config/durations.h"
#include "shell/screens/custom_notification_popup.h"
#include "support/test_app.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QVariantAnimation>
#include <QWidget>
#include <climits>
#include <gtest/gtest.h>

namespace {

// Shortened notice timings while it lives (stay, transition, the card's entrance).
struct PopupTimings {
    explicit PopupTimings(std::chrono::milliseconds stay = std::chrono::milliseconds(300),
                          std::chrono::milliseconds transition = std::chrono::milliseconds(60),
                          std::chrono::milliseconds cardEntrance = std::chrono::milliseconds(40))
        : guard(Durations::overrideForTesting(shortened(stay, transition, cardEntrance)))
    {
    }
    // Runs before the guard is destroyed, so the closing still uses the short timings. It is also
    // reached when no notice is left.
    ~PopupTimings() { NotificationPopupQueue::instance().closeCurrent(); }

    static Durations shortened(std::chrono::milliseconds stay, std::chrono::milliseconds transition,
                               std::chrono::milliseconds cardEntrance)
    {
        Durations values = Durations::current();
        // Replaces the whole group of notice timings, while the other groups keep their current
        // values.
        values.of<NoticeTimings>() = {.stay = stay, .transition = transition, .cardEntrance = cardEntrance};
        return values;
    }
    Durations::TestOverride guard;
};

} // namespace

TEST(CustomNotificationPopup, TwoNoticesShowOneAfterTheOther)
{
    PopupTimings timings;
    QWidget window;
    window.resize(1200, 800);
    window.show();
    QStringList shownTitles;
    // Connected before the first notice, because that one is shown within the call. The window is
    // the context object, so the connection ends with it and the lambda cannot outlive the list it
    // writes to.
    QObject::connect(&NotificationPopupQueue::instance(), &NotificationPopupQueue::shown, &window,
                     [&](CustomNotificationPopup* p) { shownTitles << p->title(); });

    showCustomNotification("Ticket #12 replied", "The agent answered your ticket.", {}, {}, {}, &window);
    showCustomNotification("Ticket #13 replied", "Another answer.", {}, {}, {}, &window);

    auto& queue = NotificationPopupQueue::instance();
    ASSERT_NE(queue.current(), nullptr);
    EXPECT_EQ(queue.current()->title(), "Ticket #12 replied");
    EXPECT_EQ(queue.current()->parentWidget(), &window);
    EXPECT_EQ(queue.pendingCount(), 1);
    // The second waits while the first is on screen.
    spinFor(150);
    EXPECT_EQ(queue.current()->title(), "Ticket #12 replied");

    // There can be a moment with no current popup between the two notices, so the pointer is
    // checked before its title is read.
    ASSERT_TRUE(spinUntil([&] { return queue.current() && queue.current()->title() == "Ticket #13 replied"; }));
    EXPECT_EQ(queue.pendingCount(), 0);
    ASSERT_TRUE(spinUntil([&] { return queue.current() == nullptr; }));
    EXPECT_EQ(shownTitles, (QStringList{"Ticket #12 replied", "Ticket #13 replied"}));
}

TEST(CustomNotificationPopup, AClickClosesTheNoticeAndThenRunsTheAction)
{
    // A stay of five seconds rules out that the notice times out by itself, so only the click can
    // close it.
    PopupTimings timings(std::chrono::milliseconds(5000), std::chrono::milliseconds(20), std::chrono::milliseconds(20));
    QWidget window;
    window.resize(1200, 800);
    window.show();
    auto& queue = NotificationPopupQueue::instance();
    bool closedFirst = false;
    int taps = 0;
    showCustomNotification("Support reply", "Open the ticket", [&] {
        // Looks at the queue from inside the action, the only place where the order of closing and
        // acting can be seen.
        closedFirst = queue.current() == nullptr;
        ++taps;
    }, {}, {}, &window);
    ASSERT_NE(queue.current(), nullptr);
    // Lets the two animations of 20 ms end, so that the click meets a popup at rest.
    spinFor(60);
    QTest::mouseClick(queue.current(), Qt::LeftButton, {}, queue.current()->rect().center());
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(closedFirst);
    EXPECT_EQ(queue.current(), nullptr);
}

TEST(CustomNotificationPopup, ASwipeUpwardsDismissesWithoutTheAction)
{
    PopupTimings timings(std::chrono::milliseconds(5000), std::chrono::milliseconds(20), std::chrono::milliseconds(20));
    QWidget window;
    window.resize(1200, 800);
    window.show();
    auto& queue = NotificationPopupQueue::instance();
    int taps = 0;
    showCustomNotification("Support reply", "Swipe me", [&] { ++taps; }, {}, {}, &window);
    spinFor(60);
    CustomNotificationPopup* popup = queue.current();
    ASSERT_NE(popup, nullptr);
    const QPoint start = popup->rect().center();
    QTest::mousePress(popup, Qt::LeftButton, {}, start);
    // The move is built by hand so that it reports the left button as held, which is what makes it
    // a drag. It goes 40 pixels up from the press, and the release follows at the same point.
    QMouseEvent move(QEvent::MouseMove, QPointF(start.x(), start.y() - 40), popup->mapToGlobal(QPointF(start.x(), start.y() - 40)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(popup, &move);
    QTest::mouseRelease(popup, Qt::LeftButton, {}, QPoint(start.x(), start.y() - 40));
    EXPECT_TRUE(spinUntil([&] { return queue.current() == nullptr; }));
    // The release after a swipe must not count as a click.
    EXPECT_EQ(taps, 0);
}

TEST(CustomNotificationPopup, DefaultsToTheBlueToPurpleGradient)
{
    CustomNotificationPopup popup("t", "m", {});
    EXPECT_EQ(CustomNotificationPopup::defaultGradient(),
              (QList<QColor>{QColor::fromRgba(0xFF667EEA), QColor::fromRgba(0xFF764BA2)}));
}

// A title from the server shows in the tooltip as written, never as markup.
TEST(CustomNotificationPopup, ItsTooltipShowsTheTitleAsPlainText)
{
    CustomNotificationPopup popup("<b>Rent</b> & <i>water</i>", "m", {});
    EXPECT_EQ(popup.toolTip(), Qt::convertFromPlainText("<b>Rent</b> & <i>water</i>", Qt::WhiteSpaceNormal));
    EXPECT_FALSE(popup.toolTip().contains("<b>"));
}

// Runs on the normal timings, without PopupTimings, because the durations themselves are checked:
// 1000 ms for the slide and 400 ms for the card.
TEST(CustomNotificationPopup, SpansTheWindowWithSixteenPixelMarginsAndSlidesDown)
{
    QWidget window;
    window.resize(1200, 800);
    window.show();
    auto& queue = NotificationPopupQueue::instance();
    showCustomNotification("Ticket #12 replied", "The agent answered your ticket.", {}, {}, {}, &window);
    CustomNotificationPopup* popup = queue.current();
    ASSERT_NE(popup, nullptr);
    QVariantAnimation* notice = queue.slide();
    QVariantAnimation* card = popup->entranceController();
    ASSERT_TRUE(notice && card);
    EXPECT_EQ(notice->duration(), 1000);
    EXPECT_EQ(card->duration(), 400);
    EXPECT_EQ(card->state(), QAbstractAnimation::Running) << "the card's entrance starts when it shows";
    // Driven by hand from here.
    notice->pause();
    card->pause();
    const int h = popup->height();
    ASSERT_GT(h, 0);
    EXPECT_EQ(queue.restingGeometry(), QRect(16, 8, 1200 - 32, h));

    // One moment of the two animations and the place expected then. INT_MIN in `y` means that no
    // exact value is given and the range from minY to maxY applies.
    struct Step {
        int noticeMs, cardMs;
        int y;       // exact, or
        int minY, maxY;
        qreal minOpacity, maxOpacity;
    };
    // With a height of 100 the popup starts at -200, is between -150 and -101 half way through the
    // card's entrance, reaches -100 when the card has arrived and rests at 8 after the slide.
    const Step steps[] = {
        // Above the window: the notice one height up, the card one more.
        {0, 0, -2 * h, 0, 0, 0.0, 0.0},
        // Half way through its 400 ms the card has come most of its way (ease-out).
        {0, 200, INT_MIN, -h - h / 2, -h - 1, 0.5, 0.99},
        {0, 400, -h, 0, 0, 1.0, 1.0},
        {1000, 400, 8, 0, 0, 1.0, 1.0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.noticeMs << " " << s.cardMs);
        notice->setCurrentTime(s.noticeMs);
        // Setting the time to the full 400 ms stops the animation, so the last step leaves it
        // alone and moves only the slide.
        if (card->state() != QAbstractAnimation::Stopped)
            card->setCurrentTime(s.cardMs);
        EXPECT_EQ(popup->x(), 16);
        EXPECT_EQ(popup->width(), 1200 - 32);
        if (s.y != INT_MIN) {
            EXPECT_EQ(popup->y(), s.y);
        } else {
            EXPECT_GE(popup->y(), s.minY);
            EXPECT_LE(popup->y(), s.maxY);
        }
        EXPECT_GE(popup->fadeOpacity(), s.minOpacity);
        EXPECT_LE(popup->fadeOpacity(), s.maxOpacity);
    }
    EXPECT_EQ(card->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(popup->slideOffset(), 0);
    EXPECT_EQ(popup->geometry(), QRect(16, 8, 1168, h));

    // A narrower window: the notice follows its width.
    window.resize(700, 800);
    EXPECT_TRUE(spinUntil([&] { return popup->geometry() == QRect(16, 8, 700 - 32, h); }))
        << popup->geometry().width();
    // No guard clears the queue here, so the notice is closed before its window goes.
    queue.closeCurrent();
}

TEST(CustomNotificationPopup, TheCardTakesFourHundredMillisecondsToArrive)
{
    QWidget window;
    window.resize(1200, 800);
    window.show();
    QElapsedTimer clock;
    // Started before the notice is shown, so the measured time can only be longer than the
    // entrance, apart from the tick allowed for below.
    clock.start();
    auto& queue = NotificationPopupQueue::instance();
    showCustomNotification("Support reply", "Open the ticket", {}, {}, {}, &window);
    // Events run while the test waits and could delete the popup, so the pointer is guarded and
    // checked on each turn.
    QPointer<CustomNotificationPopup> popup = queue.current();
    ASSERT_NE(popup, nullptr);
    EXPECT_LT(popup->slideOffset(), 0);
    ASSERT_TRUE(spinUntil([&] { return popup && popup->entranceController()->state() == QAbstractAnimation::Stopped; }, 10000));
    // The animation clock may count from the tick before it started.
    EXPECT_GE(clock.elapsed(), 400 - 20);
    EXPECT_EQ(popup->slideOffset(), 0);
    EXPECT_EQ(popup->fadeOpacity(), 1.0);
    queue.closeCurrent();
}
