/*
 * Drives a scrollable tab strip that stands in for a QTabWidget's own bar and shows a chevron band
 * at the edge where more tabs may lie. Scrolling the strip updates atEnd, which in turn moves the
 * band and turns its chevron. The tests set the scroll bar, resize the window or change tabs, then
 * read the flag, the band and the signal count.
 */
#include "support/test_app.h"
#include "ui/widgets/scroll_hint_tab_strip.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A shown window with six tabs above the strip. The layout hands both widgets to the window, so
// the unique_ptr frees them with it.
struct StripWindow {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QTabWidget* tabs = new QTabWidget();
    ScrollHintTabStrip* strip = nullptr;
    explicit StripWindow(int width)
    {
        auto* col = new QVBoxLayout(window.get());
        for (const char* t : {"Overview", "Leases", "Bills", "Payments", "Deposits", "Tenant Account"})
            tabs->addTab(new QWidget(), QString::fromLatin1(t));
        // The strip brings its own bar, so the built-in one would show the tabs twice.
        tabs->tabBar()->hide();
        col->addWidget(tabs, 1);
        strip = new ScrollHintTabStrip(tabs);
        col->addWidget(strip);
        window->resize(width, 600);
        window->show();
        // Runs the event loop briefly so the layout settles before a test reads sizes or scroll
        // ranges.
        spinFor(10);
    }
};

} // namespace

TEST(ScrollHintTabStrip, TheEndRuleLeavesFivePixels)
{
    // The end begins five pixels early: of 100, offset 95 counts and 94 does not. A range of five
    // or less is at its end from the start.
    for (const auto& [offset, largest, end] : {std::tuple{0, 100, false}, std::tuple{94, 100, false}, std::tuple{95, 100, true},
                                               std::tuple{100, 100, true}, std::tuple{0, 0, true}, std::tuple{0, 5, true}})
        EXPECT_EQ(ScrollHintTabStrip::isAtEnd(offset, largest), end) << offset << "/" << largest;
}

TEST(ScrollHintTabStrip, TheBandMovesToTheEdgeTheStripCanStillScrollTo)
{
    StripWindow w(320);
    QScrollBar* bar = w.strip->scrollArea()->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 10) << "six tabs overflow a narrow window";
    EXPECT_FALSE(w.strip->atEnd());
    QWidget* band = w.strip->hintBand();
    const QRect viewport = w.strip->scrollArea()->viewport()->geometry();
    EXPECT_EQ(band->geometry().right(), viewport.right()) << "at the right edge while not at the end";
    EXPECT_EQ(band->findChild<QLabel*>("tabStripChevron")->accessibleName(), "chevron-right");
    EXPECT_TRUE(band->testAttribute(Qt::WA_TransparentForMouseEvents));

    // Attached after the setup, so it counts just the flips made below: one on reaching maximum -
    // 5, none on going further, a second on returning to 0.
    QSignalSpy changes(w.strip, &ScrollHintTabStrip::atEndChanged);
    bar->setValue(bar->maximum() - 6);
    EXPECT_FALSE(w.strip->atEnd());
    bar->setValue(bar->maximum() - 5);
    EXPECT_TRUE(w.strip->atEnd());
    bar->setValue(bar->maximum());
    EXPECT_TRUE(w.strip->atEnd());
    EXPECT_EQ(changes.count(), 1) << "written only when it changes";
    EXPECT_EQ(band->geometry().left(), viewport.left());
    EXPECT_EQ(band->findChild<QLabel*>("tabStripChevron")->accessibleName(), "chevron-left");
    bar->setValue(0);
    EXPECT_FALSE(w.strip->atEnd());
    EXPECT_EQ(changes.count(), 2);
}

TEST(ScrollHintTabStrip, AStripNeverScrolledKeepsTheRightHandHint)
{
    for (const int width : {1000, 320}) {
        SCOPED_TRACE(width);
        StripWindow w(width);
        QScrollBar* bar = w.strip->scrollArea()->horizontalScrollBar();
        if (width == 1000) {
            EXPECT_EQ(bar->maximum(), 0) << "all six tabs fit";
        }
        // By the bare rule an offset of 0 with a maximum of 0 is the end, yet the flag stays false
        // until a scroll has taken place.
        EXPECT_FALSE(w.strip->atEnd());
        EXPECT_EQ(w.strip->hintBand()->findChild<QLabel*>("tabStripChevron")->accessibleName(), "chevron-right");
        const int before = w.strip->scrollArea()->viewport()->width();
        w.window->resize(width + 40, 600);
        // Waits until the resize has reached the viewport; checked earlier, the flag would prove
        // nothing.
        ASSERT_TRUE(spinUntil([&] { return w.strip->scrollArea()->viewport()->width() > before; }));
        EXPECT_FALSE(w.strip->atEnd()) << "a resize is no scroll";
        EXPECT_EQ(w.strip->hintBand()->geometry().right(), w.strip->scrollArea()->viewport()->geometry().right());
    }
}

TEST(ScrollHintTabStrip, TabsFollowEachOther)
{
    StripWindow w(320);
    QTabBar* bar = w.strip->bar();
    ASSERT_EQ(bar->count(), 6);
    EXPECT_EQ(bar->tabText(5), "Tenant Account");
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    EXPECT_EQ(w.tabs->currentIndex(), 2);
    // The other direction: a change made on the tab widget must select the strip's tab and scroll
    // to it.
    w.tabs->setCurrentIndex(5);
    EXPECT_EQ(bar->currentIndex(), 5);
    EXPECT_TRUE(w.strip->atEnd()) << "the last tab is scrolled into view";
}
