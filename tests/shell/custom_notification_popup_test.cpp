#include "shell/screens/custom_notification_popup.h"
#include "support/test_app.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

struct PopupTimings {
    PopupTimings()
    {
        NotificationPopupQueue::setTimingsForTesting(
            {std::chrono::milliseconds(300), std::chrono::milliseconds(60), std::chrono::milliseconds(40)});
    }
    ~PopupTimings()
    {
        NotificationPopupQueue::instance().closeCurrent();
        NotificationPopupQueue::resetTimingsForTesting();
    }
};

} // namespace

TEST(CustomNotificationPopup, TwoNoticesShowOneAfterTheOther)
{
    PopupTimings timings;
    QWidget window;
    window.resize(1200, 800);
    window.show();
    QStringList shownTitles;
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

    ASSERT_TRUE(spinUntil([&] { return queue.current() && queue.current()->title() == "Ticket #13 replied"; }));
    EXPECT_EQ(queue.pendingCount(), 0);
    ASSERT_TRUE(spinUntil([&] { return queue.current() == nullptr; }));
    EXPECT_EQ(shownTitles, (QStringList{"Ticket #12 replied", "Ticket #13 replied"}));
}

TEST(CustomNotificationPopup, AClickClosesTheNoticeAndThenRunsTheAction)
{
    PopupTimings timings;
    NotificationPopupQueue::setTimingsForTesting(
        {std::chrono::milliseconds(5000), std::chrono::milliseconds(20), std::chrono::milliseconds(20)});
    QWidget window;
    window.resize(1200, 800);
    window.show();
    auto& queue = NotificationPopupQueue::instance();
    bool closedFirst = false;
    int taps = 0;
    showCustomNotification("Support reply", "Open the ticket", [&] {
        closedFirst = queue.current() == nullptr;
        ++taps;
    }, {}, {}, &window);
    ASSERT_NE(queue.current(), nullptr);
    spinFor(60);
    QTest::mouseClick(queue.current(), Qt::LeftButton, {}, queue.current()->rect().center());
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(closedFirst);
    EXPECT_EQ(queue.current(), nullptr);
}

TEST(CustomNotificationPopup, ASwipeUpwardsDismissesWithoutTheAction)
{
    PopupTimings timings;
    NotificationPopupQueue::setTimingsForTesting(
        {std::chrono::milliseconds(5000), std::chrono::milliseconds(20), std::chrono::milliseconds(20)});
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
    QMouseEvent move(QEvent::MouseMove, QPointF(start.x(), start.y() - 40), popup->mapToGlobal(QPointF(start.x(), start.y() - 40)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(popup, &move);
    QTest::mouseRelease(popup, Qt::LeftButton, {}, QPoint(start.x(), start.y() - 40));
    EXPECT_TRUE(spinUntil([&] { return queue.current() == nullptr; }));
    EXPECT_EQ(taps, 0);
}

TEST(CustomNotificationPopup, DefaultsToTheBlueToPurpleGradient)
{
    CustomNotificationPopup popup("t", "m", {});
    EXPECT_EQ(CustomNotificationPopup::defaultGradient(),
              (QList<QColor>{QColor::fromRgba(0xFF667EEA), QColor::fromRgba(0xFF764BA2)}));
}
