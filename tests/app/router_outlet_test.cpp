/*
 * Checks how RouterOutlet changes pages: the slide over a picture of the old page, the hand-back
 * of freed memory, and the scroll position of a page shown again. Most tests navigate to a
 * location that no route matches, which gives a plain text page and needs no server. The slide
 * tests pause the animation and set its time by hand, so positions don't depend on the machine's
 * speed. The scroll test uses the settings page with answers from a fixture server.
 */
#include "app/router_outlet.h"
#include "app/first_paint_exit.h"
#include "foundation/config/durations.h"
#include "foundation/freed_memory.h"
#include "foundation/router/router_delegate.h"
#include "support/fixture_answers.h"
#include "support/test_app.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QVariantAnimation>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Accepts a null page, and gives an empty string when there is no page or no label.
QString shownText(QWidget* page)
{
    auto* label = page ? page->findChild<QLabel*>(QStringLiteral("pageText")) : nullptr;
    return label ? label->text() : QString();
}

// The page sits inside a frame that moves, so its own position says nothing about the slide.
// Mapping to the outlet adds the frame's offset; the page must be a descendant of the outlet for
// this.
QRect placedIn(QWidget* outlet, QWidget* page) { return QRect(page->mapTo(outlet, QPoint(0, 0)), page->size()); }

// An outlet on screen, 800 wide, showing a plain text page (a location no route matches).
struct OutletOnScreen {
    RouterDelegate router;
    std::unique_ptr<RouterOutlet> outlet;

    OutletOnScreen()
    {
        // Navigating before the outlet exists makes this its first page, so a test starts with no
        // slide running.
        router.toNamed(QStringLiteral("/nowhere/at/all"));
        outlet = std::make_unique<RouterOutlet>(&router);
        outlet->resize(800, 600);
        outlet->show();
    }
    QWidget* page() const { return outlet->currentPage(); }
    // Where the page lies in the outlet (it scrolls inside a frame the slide moves).
    QRect placed() const { return placedIn(outlet.get(), page()); }
};

double residentMb() { return double(FirstPaintExit::residentKb()) / 1024; }

} // namespace

TEST(RouterOutletMemory, WhatTheLeftPagesFreedIsHandedBackOnceTheWindowIsIdle)
{
#if defined(__SANITIZE_ADDRESS__) || !defined(__GLIBC__)
    GTEST_SKIP() << "only the C library's own allocator keeps freed memory this way";
#endif
    Durations d = Durations::current();
    // Shortens the idle wait to 20 ms before the outlet is made, so that the outlet runs with the
    // short value from its start.
    d.kit.freedMemoryHandBack = std::chrono::milliseconds(20);
    auto guard = Durations::overrideForTesting(d);
    OutletOnScreen s;
    // What a day of pages leaves behind: 40 MB of small blocks freed between
    // blocks that stay, so none of it lies at the heap's end.
    std::vector<char*> kept;
    {
        // 100000 blocks of 400 bytes make 40 MB. They are written to, because memory that isn't
        // touched need not count as resident.
        std::vector<char*> blocks(100000);
        for (char*& b : blocks) {
            b = new char[400];
            std::fill_n(b, 400, 'x');
        }
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            // Keeps each hundredth block and the last one, 1001 in all. The last holds the heap's
            // end in place, and the gaps of about 40,000 bytes between the others are wide enough
            // to contain whole memory pages.
            if (i % 100 == 0 || i + 1 == blocks.size())
                kept.push_back(blocks[i]);
            else
                delete[] blocks[i];
        }
    }
    // Measured after the blocks were deleted, so it shows what the allocator still holds.
    const double held = residentMb();
    const int handedBack = FreedMemory::handedBack();

    s.router.toNamed(QStringLiteral("/nowhere/at/all"));
    EXPECT_EQ(FreedMemory::handedBack(), handedBack) << "not while the new page is being made";
    ASSERT_TRUE(spinUntil([&] { return FreedMemory::handedBack() > handedBack; }));
    // Asks for 20 MB of the nearly 40 freed, since the kept blocks hold on to some memory and the
    // new page takes some of its own.
    EXPECT_LT(residentMb(), held - 20) << "held " << held << " MB before";
    for (char* b : kept)
        delete[] b;
}

TEST(RouterOutletTransition, TheNewPageSlidesInFromTheRightOverAPictureOfTheOldOne)
{
    OutletOnScreen s;
    EXPECT_EQ(s.outlet->transition(), nullptr) << "the first page is simply there";
    EXPECT_EQ(s.placed(), QRect(0, 0, 800, 600));
    QPointer<QWidget> old = s.page();

    // Navigating to the same location again still makes a new page, and so a slide.
    s.router.toNamed(QStringLiteral("/nowhere/at/all"));
    QVariantAnimation* slide = s.outlet->transition();
    ASSERT_NE(slide, nullptr);
    EXPECT_EQ(slide->duration(), 300);
    EXPECT_EQ(shownText(s.page()), "Route not found");
    // The old page is gone at once; its picture lies under the sliding one.
    EXPECT_TRUE(spinUntil([&] { return old.isNull(); }));
    ASSERT_NE(s.outlet->outgoingSnapshot(), nullptr);
    EXPECT_EQ(s.outlet->outgoingSnapshot()->geometry(), QRect(0, 0, 800, 600));

    // Driven by hand from here: start, middle and end positions.
    slide->pause();
    // The bounds leave the easing curve open: exactly at the right edge at 0 ms, somewhere on the
    // way at 150, and within 20 pixels of its place at 299.
    struct Step {
        int ms;
        int minX, maxX;
    };
    for (const Step& step : {Step{0, 800, 800}, Step{150, 1, 799}, Step{299, 0, 20}}) {
        slide->setCurrentTime(step.ms);
        SCOPED_TRACE(step.ms);
        EXPECT_GE(s.placed().x(), step.minX);
        EXPECT_LE(s.placed().x(), step.maxX);
        EXPECT_EQ(s.page()->y(), 0);
        EXPECT_EQ(s.page()->size(), QSize(800, 600));
    }
    // Setting the time to the full duration ends the slide even though it was paused. The outlet
    // gives it up at once, so the slide pointer isn't used after this line, while the picture goes
    // a little later.
    slide->setCurrentTime(300);
    EXPECT_EQ(s.outlet->transition(), nullptr);
    EXPECT_EQ(s.placed(), QRect(0, 0, 800, 600)) << "the page ends in place";
    EXPECT_TRUE(spinUntil([&] { return s.outlet->outgoingSnapshot() == nullptr; }));
}

TEST(RouterOutletTransition, RunsForThreeHundredMillisecondsOnItsOwn)
{
    OutletOnScreen s;
    QElapsedTimer clock;
    // Started before the navigation, so the measured time covers the whole slide; 295 allows for a
    // few milliseconds of timer rounding.
    clock.start();
    s.router.toNamed(QStringLiteral("/nowhere/at/all"));
    ASSERT_NE(s.outlet->transition(), nullptr);
    ASSERT_TRUE(spinUntil([&] { return s.outlet->transition() == nullptr; }, 10000));
    EXPECT_GE(clock.elapsed(), 295);
    EXPECT_EQ(s.placed(), QRect(0, 0, 800, 600));
    EXPECT_EQ(s.outlet->outgoingSnapshot(), nullptr);
}

TEST(RouterOutletTransition, ASecondNavigationFinishesTheRunningSlideAtOnce)
{
    OutletOnScreen s;
    s.router.toNamed(QStringLiteral("/nowhere/at/all"));
    // The QPointers let the test see that the first animation and its page were really deleted and
    // not just replaced.
    QPointer<QVariantAnimation> first = s.outlet->transition();
    ASSERT_NE(first, nullptr);
    first->pause();
    first->setCurrentTime(100);
    QPointer<QWidget> sliding = s.page();
    ASSERT_GT(placedIn(s.outlet.get(), sliding).x(), 0);

    s.router.toNamed(QStringLiteral("/nowhere/at/all"));
    EXPECT_EQ(shownText(s.page()), "Route not found");
    EXPECT_TRUE(spinUntil([&] { return first.isNull() && sliding.isNull(); })) << "the first slide and its page are gone";
    QVariantAnimation* second = s.outlet->transition();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->currentTime(), 0);
    EXPECT_EQ(s.placed().x(), 800) << "the new page starts from the right edge";
    EXPECT_EQ(s.outlet->findChildren<QWidget*>(QStringLiteral("routerOutletSnapshot")).size(), 1)
        << "one picture, of the page that was sliding";
    second->setCurrentTime(300);
    EXPECT_EQ(s.placed(), QRect(0, 0, 800, 600));
}

TEST(RouterOutletTransition, AResizeDuringTheSlideKeepsThePageTheOutletsSize)
{
    OutletOnScreen s;
    s.router.toNamed(QStringLiteral("/nowhere/at/all"));
    QVariantAnimation* slide = s.outlet->transition();
    ASSERT_NE(slide, nullptr);
    slide->pause();
    slide->setCurrentTime(150);
    s.outlet->resize(1000, 500);
    // Page and picture must follow the resize at once, while the slide stands still at its middle.
    EXPECT_EQ(s.page()->size(), QSize(1000, 500));
    EXPECT_EQ(s.outlet->outgoingSnapshot()->size(), QSize(1000, 500));
    slide->setCurrentTime(300);
    EXPECT_EQ(s.placed(), QRect(0, 0, 1000, 500));
}

TEST(RouterOutletTransition, AnOutletOffScreenChangesPagesWithoutASlide)
{
    // The outlet is built but not shown, which is the one difference from the other slide tests.
    RouterDelegate router;
    RouterOutlet outlet(&router);
    router.toNamed(QStringLiteral("/nowhere/at/all"));
    EXPECT_EQ(outlet.transition(), nullptr);
    EXPECT_EQ(outlet.outgoingSnapshot(), nullptr);
    // The page's frame lies in place, not to the right.
    ASSERT_NE(outlet.findChild<QWidget*>(QStringLiteral("routerOutletPage")), nullptr);
    EXPECT_EQ(outlet.findChild<QWidget*>(QStringLiteral("routerOutletPage"))->pos(), QPoint(0, 0));
}

// A section left and shown again (the host made anew for its location) opens
// where it was left, as its rows do; another location opens at its top.
TEST(RouterOutletScroll, APageShownAgainOpensWhereItWasLeft)
{
    FixtureHttpServer server;
    DefaultBaseUrlAt backEnd(server);
    fixture::answerPortalSettings(server);
    RouterDelegate router;
    router.toNamed(QStringLiteral("/settings"));
    RouterOutlet outlet(&router);
    // A height of 240 makes the settings content overflow, without which there would be no scroll
    // position to keep.
    outlet.resize(800, 240);
    outlet.show();
    // Looks the scroll bar up anew on each call, because every return to the settings makes a new
    // page. It gives null while nothing visible can scroll, as before the content has loaded.
    auto scrolled = [&]() -> QScrollBar* {
        for (QAbstractScrollArea* area : outlet.currentPage()->findChildren<QAbstractScrollArea*>())
            if (area->isVisibleTo(outlet.currentPage()) && area->verticalScrollBar()->maximum() > 0)
                return area->verticalScrollBar();
        return nullptr;
    };
    ASSERT_TRUE(spinUntil([&] { return scrolled() != nullptr; }));
    // Limited to the bar's maximum, because setValue would cut a larger value down and the
    // comparison below would then fail.
    const int left = std::min(60, scrolled()->maximum());
    scrolled()->setValue(left);

    router.toNamed(QStringLiteral("/nowhere/at/all"));
    router.toNamed(QStringLiteral("/settings"));
    ASSERT_TRUE(spinUntil([&] { return scrolled() && scrolled()->value() == left; }));

    // Leaves the page at its top this time. Coming back to 0 shows that the earlier position was
    // replaced and doesn't return.
    scrolled()->setValue(0);
    router.toNamed(QStringLiteral("/nowhere/at/all"));
    router.toNamed(QStringLiteral("/settings"));
    ASSERT_TRUE(spinUntil([&] { return scrolled() != nullptr; }));
    EXPECT_EQ(scrolled()->value(), 0);
}
