/*
 * Exercises a table pager from the outside: the numbers and texts it draws, which clicks reach the
 * caller, and how it folds when narrow. A test builds a PagerState, hands it over through the
 * constructor or setState, clicks the buttons and reads what a Calls record collected. A click
 * asks the caller through a callback, and another page appears when the caller answers with
 * setState. The locale is set through a static call and outlasts a test, so the tests that switch
 * to Swahili put en_US back at the end.
 */
#include "foundation/i18n/translations.h"
#include "ui/widgets/unified_table_pagination.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Reads the numbers off the button texts, so it checks what the user sees. A text that is no
// number would turn up as 0.
QList<int> shownNumbers(const UnifiedTablePagination& p)
{
    QList<int> out;
    for (QPushButton* b : p.pageButtons())
        out << b->text().toInt();
    return out;
}

// Collects what the pager asked for. The callbacks made by state() hold a reference to it, so it
// has to outlive the clicks on any pager using them.
struct Calls {
    int previous = 0, next = 0;
    QList<int> pages, sizes;
};

// Page count and item count are passed separately, so a test can hand in figures that contradict
// each other. The page size is fixed at 10, and the callbacks record without moving the page.
PagerState state(int current, int pages, int items, Calls& calls, bool loading = false)
{
    PagerState s;
    s.currentPage = current;
    s.totalPages = pages;
    s.totalItems = items;
    s.pageSize = 10;
    s.isLoading = loading;
    s.onPrevious = [&calls] { ++calls.previous; };
    s.onNext = [&calls] { ++calls.next; };
    s.onPageChanged = [&calls](int p) { calls.pages << p; };
    s.onPageSizeChanged = [&calls](int size) { calls.sizes << size; };
    return s;
}
}

TEST(Pager, PageWindowMovesWithTheCurrentPage)
{
    struct Case {
        int total, current;
        QList<int> expected;
    };
    // Up to five numbers, centred on the current page and pushed back inside 1..total: page 4 of 9
    // gives 2 to 6, while page 9 of 9 would run past the end and stays at 5 to 9.
    const QList<Case> cases = {
        {2, 1, {1, 2}},          {2, 2, {1, 2}},          {5, 4, {1, 2, 3, 4, 5}}, {9, 3, {1, 2, 3, 4, 5}},
        {9, 4, {2, 3, 4, 5, 6}}, {9, 6, {4, 5, 6, 7, 8}}, {9, 7, {5, 6, 7, 8, 9}}, {9, 9, {5, 6, 7, 8, 9}},
        {6, 4, {2, 3, 4, 5, 6}}, {1000, 500, {498, 499, 500, 501, 502}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnifiedTablePagination::pageWindow(c.total, c.current), c.expected) << c.total << "/" << c.current;
}

TEST(Pager, DrawsNothingForOnePageOrNone)
{
    Calls calls;
    // The 50 items stay the same in both rounds, so it is the page count that empties the pager.
    for (int pages : {0, 1}) {
        UnifiedTablePagination p(state(1, pages, 50, calls));
        EXPECT_TRUE(p.pageButtons().isEmpty());
        EXPECT_EQ(p.previousButton(), nullptr);
        EXPECT_EQ(p.sizeHint().height(), 0);
    }
}

TEST(Pager, LastPageSummaryAndArrows)
{
    Translations::setCurrentLocale(QStringLiteral("en_US"));
    Calls calls;
    // Page 3 at 10 rows a page starts at 2 * 10 + 1 = 21, and its end is cut from 30 to the 23
    // rows there are.
    UnifiedTablePagination p(state(3, 3, 23, calls));
    EXPECT_EQ(p.summaryText(), "Showing 21 to 23 of 23 entries");
    EXPECT_FALSE(p.nextEnabled());
    EXPECT_TRUE(p.previousEnabled());
    QTest::mouseClick(p.nextButton(), Qt::LeftButton);
    QTest::mouseClick(p.previousButton(), Qt::LeftButton);
    EXPECT_EQ(calls.next, 0);
    EXPECT_EQ(calls.previous, 1);
    EXPECT_EQ(p.previousButton()->toolTip(), "Previous Page");
    EXPECT_EQ(p.nextButton()->toolTip(), "Next Page");
}

TEST(Pager, FirstPageHighlightIsInertAndOtherNumbersAsk)
{
    Calls calls;
    UnifiedTablePagination p(state(1, 4, 40, calls));
    EXPECT_FALSE(p.previousEnabled());
    ASSERT_EQ(shownNumbers(p), (QList<int>{1, 2, 3, 4}));
    EXPECT_TRUE(p.pageButtons()[0]->property("current").toBool());
    // The click on page 1, already current, must leave no trace; index 2 is page 3, the one entry
    // expected in the record.
    QTest::mouseClick(p.pageButtons()[0], Qt::LeftButton);
    QTest::mouseClick(p.pageButtons()[2], Qt::LeftButton);
    EXPECT_EQ(calls.pages, (QList<int>{3}));
    QTest::mouseClick(p.nextButton(), Qt::LeftButton);
    EXPECT_EQ(calls.next, 1);
}

TEST(Pager, NoRowsReadsZeroAndInconsistentPagesHighlightNothing)
{
    Calls calls;
    UnifiedTablePagination p(state(1, 3, 0, calls));
    EXPECT_EQ(p.summaryText(), "Showing 0 to 0 of 0 entries");
    // Page 7 of 3 is outside the range: there is no next page to offer and no button that could
    // carry the highlight.
    p.setState(state(7, 3, 30, calls));
    EXPECT_FALSE(p.nextEnabled());
    for (QPushButton* b : p.pageButtons())
        EXPECT_FALSE(b->property("current").toBool());
}

TEST(Pager, AnOpenCountReadsAsAtLeastAndAPagePastTheRowsShowsNone)
{
    Translations::setCurrentLocale(QStringLiteral("en_US"));
    Calls calls;
    // An open total means at least this many rows, which the summary marks with a plus sign.
    PagerState open = state(1, 2, 10, calls);
    open.totalIsOpen = true;
    UnifiedTablePagination p(open);
    EXPECT_EQ(p.summaryText(), "Showing 1 to 10 of 10+ entries");
    // The page after a full one came back empty: no rows "11 to 10".
    p.setState(state(2, 2, 10, calls));
    // state() does not set totalIsOpen, so the plus sign is gone. Page 2 would start at row 11,
    // past the 10 rows, and reads as 0 to 0.
    EXPECT_EQ(p.summaryText(), "Showing 0 to 0 of 10 entries");
    EXPECT_EQ(UnifiedTablePagination::rowRange(3, 5, 10), (QPair<int, int>{0, 0}));
    EXPECT_EQ(UnifiedTablePagination::rowRange(2, 5, 10), (QPair<int, int>{6, 10}));
}

TEST(Pager, WhileLoadingNothingCallsOut)
{
    Calls calls;
    // Page 2 of 5 has neighbours on both sides, so it is the loading flag that silences the arrows
    // here and not the position.
    UnifiedTablePagination p(state(2, 5, 50, calls, true));
    QTest::mouseClick(p.previousButton(), Qt::LeftButton);
    QTest::mouseClick(p.nextButton(), Qt::LeftButton);
    QTest::mouseClick(p.pageButtons()[3], Qt::LeftButton);
    EXPECT_FALSE(p.pageSizeBox()->isEnabled());
    EXPECT_TRUE(p.pageButtons()[1]->property("current").toBool());
    EXPECT_EQ(calls.previous + calls.next + int(calls.pages.size()) + int(calls.sizes.size()), 0);
}

TEST(Pager, PageSizeChoiceAsksButKeepsShowingTheCallersSize)
{
    Calls calls;
    UnifiedTablePagination p(state(1, 5, 50, calls));
    QComboBox* box = p.pageSizeBox();
    ASSERT_NE(box, nullptr);
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    EXPECT_EQ(items, (QStringList{"5", "10", "20", "50"}));
    EXPECT_EQ(box->currentText(), "10");
    // Emitting the signal by hand runs the pager's handler without moving the box's own index.
    // Index 2 is the entry "20".
    Q_EMIT box->activated(2);
    EXPECT_EQ(calls.sizes, (QList<int>{20}));
    EXPECT_EQ(box->currentText(), "10");

    PagerState hidden = state(1, 5, 50, calls);
    hidden.showPageSizeSelector = false;
    p.setState(hidden);
    EXPECT_EQ(p.pageSizeBox(), nullptr);
    // The pager itself is never shown, so isVisible() would be false for any child; isVisibleTo
    // asks whether the label would appear along with the pager.
    for (QWidget* label : p.findChildren<QWidget*>("rowsPerPageLabel"))
        EXPECT_FALSE(label->isVisibleTo(&p));
    EXPECT_EQ(shownNumbers(p).size(), 5);
}

TEST(Pager, CallbackThatRedrawsThePagerIsSafe)
{
    UnifiedTablePagination p;
    Calls calls;
    // A std::function, because the callbacks call make again by name to build the state that
    // follows.
    std::function<PagerState(int)> make = [&](int page) {
        PagerState s = state(page, 9, 90, calls);
        s.onPageChanged = [&](int next) { p.setState(make(next)); };
        // The page is captured by value: make has long returned when the click comes, and a
        // reference to its parameter would dangle.
        s.onNext = [&, page] { p.setState(make(page + 1)); };
        return s;
    };
    p.setState(make(1));
    // The callback calls setState while the button's click is still being delivered, and a page
    // change replaces the buttons, so the old one must survive until its handler returns. Index 4
    // is page 5.
    QTest::mouseClick(p.pageButtons()[4], Qt::LeftButton);
    EXPECT_EQ(p.state().currentPage, 5);
    QTest::mouseClick(p.nextButton(), Qt::LeftButton);
    EXPECT_EQ(p.state().currentPage, 6);
    EXPECT_EQ(shownNumbers(p), (QList<int>{4, 5, 6, 7, 8}));
}

TEST(Pager, AbsentCallbacksLeaveArrowsInert)
{
    PagerState s;
    s.currentPage = 2;
    s.totalPages = 3;
    s.totalItems = 30;
    UnifiedTablePagination p(s);
    // The arrows follow the page numbers alone; having no callback does not disable them, so the
    // clicks below do get through to the missing callbacks.
    EXPECT_TRUE(p.previousEnabled());
    QTest::mouseClick(p.previousButton(), Qt::LeftButton); // must not crash
    QTest::mouseClick(p.nextButton(), Qt::LeftButton);
    QTest::mouseClick(p.pageButtons()[0], Qt::LeftButton);
    SUCCEED();
}

TEST(Pager, SwahiliTexts)
{
    // Set before the pager is built, since the texts are drawn from the locale current at that
    // moment.
    Translations::setCurrentLocale(QStringLiteral("sw_KE"));
    Calls calls;
    UnifiedTablePagination p(state(3, 3, 23, calls));
    EXPECT_EQ(p.summaryText(), "Inaonyesha 21 hadi 23 kati ya 23");
    EXPECT_EQ(p.previousButton()->toolTip(), "Ukurasa Uliopita");
    EXPECT_EQ(p.nextButton()->toolTip(), "Ukurasa Unaofuata");
    Translations::setCurrentLocale(QStringLiteral("en_US"));
}

// On a narrow page the summary goes above the controls, so the pager asks for
// no more than its wider part; on a wide one they share a row again.
TEST(Pager, NarrowPageStacksTheSummaryAboveTheControls)
{
    Calls calls;
    QWidget page;
    // The page has no layout, so the pager keeps whatever size the test gives it. The page owns it
    // and, being declared after calls, deletes it while the record is still alive.
    auto* pager = new UnifiedTablePagination(state(4, 9, 88, calls), &page);
    page.resize(1600, 300);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // The width wanted with summary and controls in one row, kept as the yardstick for the resizes
    // below.
    const int sideBySide = pager->sizeHint().width();
    EXPECT_LT(pager->minimumSizeHint().width(), sideBySide);
    pager->resize(pager->minimumSizeHint().width(), 200);
    EXPECT_TRUE(pager->isStacked());
    EXPECT_GT(pager->sizeHint().height(), 0);
    pager->resize(sideBySide + 40, 200);
    EXPECT_FALSE(pager->isStacked());
    // Redrawn for another page, it keeps the place the width asks for.
    pager->resize(pager->minimumSizeHint().width(), 200);
    // The width does not change here, so no resize helps: the redraw has to settle the stacking by
    // itself.
    pager->setState(state(5, 9, 88, calls));
    EXPECT_TRUE(pager->isStacked());
    EXPECT_EQ(shownNumbers(*pager).size(), pager->pageButtons().size());
}

// Five page buttons and the rows-per-page choice fit the content of a 600 px
// window: past the stacked summary the choice goes above the page buttons,
// each button still reachable and the pager no wider than its widest part.
TEST(Pager, FivePagesFitASixHundredPixelWindow)
{
    Calls calls;
    QWidget page;
    auto* pager = new UnifiedTablePagination(state(4, 40, 400, calls), &page);
    page.resize(1600, 300);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    ASSERT_EQ(pager->pageButtons().size(), 5);
    const int oneRow = pager->sizeHint().width();
    EXPECT_LE(pager->minimumSizeHint().width(), 480);
    pager->resize(pager->minimumSizeHint().width(), 300);
    EXPECT_TRUE(pager->isStacked());
    EXPECT_TRUE(pager->isSplit());
    // Lets pending layout work run, so the positions read below are those of the split
    // arrangement.
    QCoreApplication::processEvents();
    // Maps each widget's right edge into the pager's coordinates; one beyond the pager's width
    // would be cut off.
    for (QWidget* w : QList<QWidget*>{pager->pageSizeBox(), pager->previousButton(), pager->nextButton(), pager->pageButtons().last()})
        EXPECT_LE(w->mapTo(pager, QPoint(w->width(), 0)).x(), pager->width()) << w->objectName().toStdString();
    EXPECT_LT(pager->pageSizeBox()->mapTo(pager, QPoint()).y(), pager->previousButton()->mapTo(pager, QPoint()).y());
    // Without the choice, or with room, the controls stay on one row.
    pager->resize(oneRow + 40, 300);
    EXPECT_FALSE(pager->isSplit());
    UnifiedTablePagination::State bare = state(4, 40, 400, calls);
    bare.showPageSizeSelector = false;
    pager->setState(bare);
    // Even at its narrowest, a pager without the size choice has nothing to put above the page
    // buttons.
    pager->resize(pager->minimumSizeHint().width(), 300);
    EXPECT_FALSE(pager->isSplit());
}

// A redraw with what is already shown keeps the parts (and the taps reach the
// new state's callbacks); anything shown that changed draws them anew.
TEST(Pager, RedrawsOnlyWhatChanged)
{
    Calls before, after;
    struct Case {
        const char* name;
        std::function<PagerState()> next;
        bool redrawn;
    };
    // 88 and 89 items both make 9 pages, so the last case changes just the summary text and still
    // counts as a redraw.
    const QList<Case> cases{
        {"the same state", [&] { return state(2, 9, 88, after); }, false},
        {"another page", [&] { return state(3, 9, 88, after); }, true},
        {"a load under way", [&] { return state(2, 9, 88, after, true); }, true},
        {"another total", [&] { return state(2, 9, 89, after); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared in place, because the states refer to these two objects by reference.
        before = {};
        after = {};
        UnifiedTablePagination p(state(2, 9, 88, before));
        const QPushButton* shown = p.nextButton();
        p.setState(c.next());
        // The button's address serves as its identity: the same pointer means the parts were kept.
        EXPECT_EQ(p.nextButton() == shown, !c.redrawn);
        // Button 0 is page 1, which is not the current page in any of the cases, so the tap asks
        // unless the pager is loading.
        QTest::mouseClick(p.pageButtons()[0], Qt::LeftButton);
        EXPECT_EQ(before.pages, QList<int>{});
        // The tap goes to the state handed in last (none while it loads).
        EXPECT_EQ(after.pages, p.state().isLoading ? QList<int>{} : QList<int>{1});
    }

    // A language switch draws the same numbers in the new language.
    UnifiedTablePagination p(state(3, 3, 23, after));
    Translations::setCurrentLocale(QStringLiteral("sw_KE"));
    // The state's figures are the same as before, so the language has to count as part of what is
    // shown.
    p.setState(state(3, 3, 23, after));
    EXPECT_EQ(p.summaryText(), "Inaonyesha 21 hadi 23 kati ya 23");
    Translations::setCurrentLocale(QStringLiteral("en_US"));
}
