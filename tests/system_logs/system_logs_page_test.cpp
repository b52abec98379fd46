/*
 * Drives the system logs page as a user would, against a server that holds twelve entries in pages
 * of five. open() makes the page at a given size, shows it and waits until the opening load and
 * the entity types have arrived; the width decides between paged rows and appended cards. The
 * tests then type, click or scroll and check the recorded log requests together with what the page
 * shows. Since the loads run on the event loop, a result is awaited with spinUntil() before it is
 * checked.
 */
#include "foundation/config/durations.h"
#include "foundation/http/http_helper.h"
#include "foundation/i18n/translations.h"
#include "foundation/registry.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "system_logs/controllers/system_log_controller.h"
#include "system_logs/screens/system_logs_page.h"
#include "ui/forms/date_range_picker.h"
#include "ui/list/column_table_model.h"
#include "ui/list/list_views.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/widgets/unified_table_pagination.h"

#include "foundation/async.h"
#include "support/language_for_test.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QToolButton>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

namespace {

const QString kLogs = QStringLiteral("/api/agent/system-logs/get-system-logs");
const QString kTypes = QStringLiteral("/api/agent/system-logs/get-distinct-entity-types-for-dropdown");
// Twelve entries make pages of 5, 5 and 2, so the last page is a short one.
constexpr int kTotal = 12;

// Twelve entries, five a page; the query's filters are echoed in the actions.
FixtureResponse pageOf(const RecordedRequest& r)
{
    // A request without a page number gives 0 here and is answered as page 1. No other key of the
    // request is read, so a filtered list has the same twelve entries.
    const int page = std::max(1, r.queryValue("page").toInt());
    QJsonArray rows;
    // Page 2 runs from entry 5 to 9, and page 3 stops at 11 because of the total. The ids fall
    // from 100 to 89, so each is different.
    for (int i = (page - 1) * 5; i < std::min(kTotal, page * 5); ++i)
        rows.append(QJsonObject{{"id", 100 - i},
                                {"company_id", 1},
                                {"entity_type", i % 2 ? "bank-account" : "user"},
                                {"user_name", "Amina Wanjiru"},
                                {"severity_name", i % 3 ? "info" : "Warning"},
                                {"action", QStringLiteral("Entry %1").arg(i)},
                                {"created_at", "2025-03-05T09:07:00+03:00"}});
    return FixtureResponse::json(
        200, QJsonObject{{"success", true},
                         {"data", QJsonObject{{"data", rows},
                                              {"pagination", QJsonObject{{"total", kTotal}, {"totalPages", 3},
                                                                         {"page", page}, {"limit", 5}}}}}});
}

// Says only that no load is running now. It is true before the first load as well, which is why
// open() also asks for an answer.
bool idle(const SystemLogs& page)
{
    const PagedListState* s = page.list()->state();
    return !s->isLoading() && !s->isLoadingMore();
}

class SystemLogsPageTest : public ::testing::Test {
protected:
    SystemLogsPageTest()
    {
        // Must come before open(), since the page is given no address of its own.
        HttpHelper::setDefaultBaseUrlForTesting(server.baseUrl());
        server.on("GET", kLogs, [](const RecordedRequest& r) { return pageOf(r); });
        server.on("GET", kTypes, FixtureResponse::json(200, QJsonObject{{"success", true},
                                                                         {"data", QJsonObject{{"entity_types",
                                                                                               QJsonArray{"bank-account", "user"}}}}}));
    }

    // The page is really shown, because its layout depends on its size: at 1280 and 800 the
    // filters stand on the page, at 400 they sit behind a button.
    std::unique_ptr<SystemLogs> open(int width, int height = 800)
    {
        auto page = std::make_unique<SystemLogs>();
        page->resize(width, height);
        page->show();
        // EXPECT is used because ASSERT cannot stand in a function that returns a value. A page
        // that did not settle is still returned, and the test goes on with it.
        EXPECT_TRUE(spinUntil([&] {
            return idle(*page) && page->list()->state()->hasAnswer() && !page->controller()->entityTypes().isEmpty();
        }));
        return page;
    }
    // The request for the entity types is left out, so the differences in count below are fetches
    // of log entries.
    QList<RecordedRequest> logRequests() const
    {
        QList<RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.path == kLogs)
                out.append(r);
        return out;
    }

    FixtureHttpServer server;
    RecordingUiBridge ui;
};

TEST(SystemLogDisplay, SeverityEntityAndTimes)
{
    using namespace SystemLogDisplay;
    // Case does not matter, several words share a look ("Critical" and "error" are both red), and
    // an unknown word such as "notice" falls back to grey with the list icon.
    struct Case {
        const char* severity;
        QColor color;
        const char* icon;
    } cases[] = {{"info", QColor(0x21, 0x96, 0xF3), "info-circle"},   {"Information", QColor(0x21, 0x96, 0xF3), "info-circle"},
                 {"Warning", QColor(0xFF, 0x98, 0x00), "alert-triangle"}, {"Critical", QColor(0xF4, 0x43, 0x36), "alert-circle"},
                 {"error", QColor(0xF4, 0x43, 0x36), "alert-circle"},  {"success", QColor(0x4C, 0xAF, 0x50), "circle-check"},
                 {"notice", QColor(0x75, 0x75, 0x75), "list-details"}};
    for (const Case& c : cases) {
        EXPECT_EQ(severityColor(c.severity), c.color) << c.severity;
        EXPECT_EQ(severityIcon(c.severity), c.icon) << c.severity;
    }
    EXPECT_EQ(entityTypeShown("maintenance-request"), "maintenance request");
    // In the user's time zone (here UTC), whatever zone the server wrote.
    const QByteArray zone = qgetenv("TZ");
    // The zone is fixed so that the expected texts hold on any machine. 09:07 at +03:00 becomes
    // 06:07, and 23:30 at -02:00 passes midnight into the next year.
    qputenv("TZ", "UTC0");
    EXPECT_EQ(dateTimeShown(QDateTime::fromString("2025-03-05T09:07:00+03:00", Qt::ISODate)), "05/03/2025 06:07");
    EXPECT_EQ(dateTimeShown(QDateTime::fromString("2025-12-25T23:59:00Z", Qt::ISODate)), "25/12/2025 23:59");
    EXPECT_EQ(dateTimeShown(QDateTime::fromString("2025-12-31T23:30:00-02:00", Qt::ISODate)), "01/01/2026 01:30");
    // The variable belongs to the whole process, so it is put back for the tests that follow. If
    // it was unset before, it is removed instead of being left empty.
    if (zone.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
}

TEST_F(SystemLogsPageTest, SearchWaitsForTheDelayAndComparesWithTheAppliedFilter)
{
    Durations d = Durations::current();
    d.kit.quickListSearchDebounce = std::chrono::milliseconds(80);
    // The guard has to live as long as the test, and it is made before the page so that the page
    // opens with the short delay.
    auto guard = Durations::overrideForTesting(d);
    auto page = open(1280);
    const int before = logRequests().size();
    QTest::keyClicks(page->searchField(), "a+b&c=d");
    EXPECT_EQ(logRequests().size(), before); // nothing before the delay
    ASSERT_TRUE(spinUntil([&] { return logRequests().size() == before + 1; }));
    EXPECT_EQ(logRequests().last().queryValue("username"), "a+b&c=d");
    // The search must have ended before more is typed, so that the next checks compare with an
    // applied filter.
    ASSERT_TRUE(spinUntil([&] { return idle(*page); }));
    // Back to the applied text within the delay: no fetch.
    QTest::keyClicks(page->searchField(), "x");
    QTest::keyClick(page->searchField(), Qt::Key_Backspace);
    // Three times the delay of 80 ms, enough for an unwanted fetch to have been sent.
    spinFor(250);
    EXPECT_EQ(logRequests().size(), before + 1);
    // Moving the cursor is no change.
    QTest::keyClick(page->searchField(), Qt::Key_Left);
    spinFor(200);
    EXPECT_EQ(logRequests().size(), before + 1);
    // Surrounding blanks: page 1 again with the same search.
    QTest::keyClick(page->searchField(), Qt::Key_End);
    // The text with its blank differs from the applied one, so a fetch follows, but the blank is
    // trimmed before it is sent.
    QTest::keyClicks(page->searchField(), " ");
    ASSERT_TRUE(spinUntil([&] { return logRequests().size() == before + 2; }));
    EXPECT_EQ(logRequests().last().queryValue("username"), "a+b&c=d");
    ASSERT_TRUE(spinUntil([&] { return idle(*page); }));
    // Emptied: page 1 without a search.
    page->searchField()->clear();
    ASSERT_TRUE(spinUntil([&] { return logRequests().size() == before + 3; }));
    // An empty field removes the key instead of sending an empty search.
    EXPECT_FALSE(logRequests().last().hasQueryKey("username"));
}

TEST_F(SystemLogsPageTest, DateRangeAppliesOnlyWithBothDaysInOrderAndItsChipClearsIt)
{
    auto page = open(1280);
    // Not waited for, because the picker has to be operated by the test while this call is still
    // open.
    fireAndForget(page->showDateRangePicker(), "test");
    DateRangePicker* picker = nullptr;
    // The single = is meant: the lambda stores what it finds and is true once the picker exists.
    // The search starts at the window, as the picker need not be a child of the page.
    ASSERT_TRUE(spinUntil([&] { return (picker = page->window()->findChild<DateRangePicker*>("systemLogDateRange")); }));
    const QDate today = QDate::currentDate();
    EXPECT_EQ(picker->startCalendar()->minimumDate(), today.addDays(-365));
    EXPECT_EQ(picker->startCalendar()->maximumDate(), today);
    // Apply stays disabled with no day chosen and with the end alone; it takes both.
    EXPECT_FALSE(picker->applyButton()->isEnabled());
    picker->setEnd(today.addDays(-2));
    EXPECT_FALSE(picker->applyButton()->isEnabled());
    // The start cannot pass the end.
    EXPECT_EQ(picker->startCalendar()->maximumDate(), today.addDays(-2));
    picker->setStart(today.addDays(-5));
    // Each day limits the other calendar, so a range in the wrong order cannot be picked.
    EXPECT_EQ(picker->endCalendar()->minimumDate(), today.addDays(-5));
    EXPECT_TRUE(picker->applyButton()->isEnabled());
    const int before = logRequests().size();
    QTest::mouseClick(picker->applyButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return logRequests().size() == before + 1; }));
    // The query carries the days as yyyy-MM-dd, while the button shows them through dayShown().
    EXPECT_EQ(logRequests().last().queryValue("start_date"), today.addDays(-5).toString("yyyy-MM-dd"));
    EXPECT_EQ(logRequests().last().queryValue("end_date"), today.addDays(-2).toString("yyyy-MM-dd"));
    auto* chip = page->findChild<QWidget*>("dateChip");
    ASSERT_TRUE(chip);
    EXPECT_EQ(page->findChild<QPushButton*>("dateRangeButton")->text(),
              SystemLogDisplay::dayShown(today.addDays(-5)) + " - " + SystemLogDisplay::dayShown(today.addDays(-2)));
    // The load for the dates has to end first, so that the next request counted comes from
    // removing the chip.
    ASSERT_TRUE(spinUntil([&] { return idle(*page); }));
    QTest::mouseClick(chip->findChild<QAbstractButton*>("dateChipRemove"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return logRequests().size() == before + 2; }));
    EXPECT_FALSE(logRequests().last().hasQueryKey("start_date"));
    EXPECT_FALSE(page->findChild<QWidget*>("dateChip"));
}

TEST_F(SystemLogsPageTest, EntityChoiceShowsItsChipAndAllTypesRemovesIt)
{
    auto page = open(800);
    auto* box = page->findChild<QComboBox*>("entityTypeBox");
    ASSERT_TRUE(box);
    // The choice for all types comes first, followed by the two types the server named.
    ASSERT_EQ(box->count(), 3);
    // The text shown has a space where the value sent has a hyphen, so the text cannot be used as
    // the filter.
    EXPECT_EQ(box->itemText(1), "bank account");
    box->setCurrentIndex(1);
    // Setting the index from code does not emit activated(), which Qt keeps for choices made by
    // the user, so the signal is sent by hand.
    Q_EMIT box->activated(1);
    ASSERT_TRUE(spinUntil([&] { return logRequests().last().queryValue("entity_type") == "bank-account"; }));
    ASSERT_TRUE(page->findChild<QWidget*>("entityChip"));
    ASSERT_TRUE(spinUntil([&] { return idle(*page); }));
    // Looked up again, because the filter row may have been built anew when the filter changed.
    box = page->findChild<QComboBox*>("entityTypeBox");
    Q_EMIT box->activated(0);
    // The choice of all types takes the key out of the query.
    ASSERT_TRUE(spinUntil([&] { return !logRequests().last().hasQueryKey("entity_type"); }));
    EXPECT_FALSE(page->findChild<QWidget*>("entityChip"));
}

// Each heading is its key translated, in capitals; a key the tables lack shows as itself in capitals.
TEST_F(SystemLogsPageTest, HeadingsAreTheirKeysInCapitalsInSwahiliToo)
{
    auto page = open(1280);
    // The language changes after the page was opened, so the headings must follow a change and not
    // just the language at the start. The object keeps it in force until the test ends.
    const LanguageForTest swahili(QStringLiteral("sw_KE"));
    const char* keys[] = {"entity", "severity", "action", "date", "user"};
    // The keys stand in column order; the loop below relies on both having the same length.
    ASSERT_EQ(page->model()->columnCount(), int(std::size(keys)));
    for (int column = 0; column < page->model()->columnCount(); ++column)
        EXPECT_EQ(page->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(),
                  trKey(keys[column]).toUpper())
            << keys[column];
    // The date heading is the one the Swahili table words differently.
    EXPECT_NE(page->model()->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), "DATE");
}

TEST_F(SystemLogsPageTest, WideNextReplacesTheRows)
{
    auto page = open(1280);
    // The count is the total the server states, not the five rows on show.
    EXPECT_EQ(page->findChild<QLabel*>("entriesCount")->text(), "12 entries");
    auto* pager = page->findChild<UnifiedTablePagination*>("logsPager");
    ASSERT_TRUE(pager && pager->isVisible());
    // The page size is fixed, so a box for it may be missing or hidden, but not visible.
    EXPECT_FALSE(pager->pageSizeBox() && pager->pageSizeBox()->isVisible());
    ASSERT_EQ(page->model()->rowCount(), 5);
    QTest::mouseClick(pager->nextButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return page->list()->state()->page() == 2 && idle(*page); }));
    EXPECT_EQ(page->model()->rowCount(), 5);
    // Entries are numbered from 0, so page 2 begins with entry 5. Finding it in row 0 shows that
    // the first page was replaced.
    EXPECT_EQ(page->model()->row(0).action, "Entry 5");
    // The last numbered button leads to page 3, which holds the two entries left over.
    pager->pageButtons().last()->click();
    ASSERT_TRUE(spinUntil([&] { return page->list()->state()->page() == 3 && idle(*page); }));
    EXPECT_EQ(page->model()->rowCount(), 2);
}

TEST_F(SystemLogsPageTest, NarrowCardsAppendWhileTheyDoNotFillTheViewAndAtTheEnd)
{
    auto page = open(400, 2000);
    // A tall window: the cards never fill it, so pages keep coming until the last.
    ASSERT_TRUE(spinUntil([&] { return page->model()->rowCount() == kTotal && idle(*page); }));
    QList<qint64> ids;
    for (const auto& l : page->model()->rows())
        ids.append(l.id);
    // The row count alone would not notice an entry appended twice; putting the ids in a set does.
    EXPECT_EQ(QSet<qint64>(ids.begin(), ids.end()).size(), kTotal);
    EXPECT_TRUE(page->findChild<QToolButton*>("filtersButton"));
    // At this width the entity types are chosen in the sheet behind the button, so the box must be
    // absent.
    EXPECT_FALSE(page->findChild<QComboBox*>("entityTypeBox"));
}

TEST_F(SystemLogsPageTest, NarrowScrollingToTheEndAppends)
{
    // Low enough that the cards overflow the view, so that loading stops before the last page and
    // scrolling has something left to fetch.
    auto page = open(400, 420);
    ASSERT_TRUE(page->findChild<ListCardView*>("logCards"));
    ASSERT_TRUE(spinUntil([&] { return idle(*page); }));
    const int shown = page->model()->rowCount();
    // Guards the premise of the test: with all twelve on show, scrolling could append nothing.
    ASSERT_LT(shown, kTotal);
    // The filters scroll away with the cards: the page is one scroll.
    QScrollBar* bar = page->scrollArea()->verticalScrollBar();
    // The cards take their heights in a later layout pass: there is something to scroll once it ran.
    ASSERT_TRUE(spinUntil([&] { return bar->maximum() > 0; }));
    auto* search = page->searchField();
    // Measured relative to the page, so the value gets smaller when the field moves up with the
    // scrolled content.
    const int searchTop = search->mapTo(page.get(), QPoint()).y();
    // Reaching the end is what asks for the next page.
    bar->setValue(bar->maximum());
    ASSERT_TRUE(spinUntil([&] { return search->mapTo(page.get(), QPoint()).y() < searchTop; }));
    ASSERT_TRUE(spinUntil([&] { return page->model()->rowCount() > shown && idle(*page); }));
    EXPECT_TRUE(logRequests().last().queryValue("page").toInt() >= 2);
}

TEST_F(SystemLogsPageTest, APageReopenedOnAKeptControllerShowsItsFilters)
{
    {
        // The inner block destroys the first page and leaves its controller behind. The second
        // page must take its fields and chips from that controller's query.
        auto first = open(1280);
        SystemLogQuery q;
        q.entityType = QStringLiteral("user");
        q.startDate = QStringLiteral("2025-03-01");
        q.endDate = QStringLiteral("2025-03-07");
        fireAndForget(first->list()->applyFilters(q), "test");
        // Started right after the filters without waiting for them. Neither call may undo the
        // other, since the second page shows the search, the type and the dates together.
        fireAndForget(first->list()->search(QStringLiteral("amina")), "test");
        ASSERT_TRUE(spinUntil([&] { return idle(*first); }));
    }
    auto again = open(1280);
    EXPECT_EQ(again->searchField()->text(), "amina");
    ASSERT_TRUE(again->findChild<QWidget*>("entityChip"));
    auto* dateChipText = again->findChild<QLabel*>("dateChipText");
    ASSERT_TRUE(dateChipText);
    // The chip shows day/month/year, although the query holds the dates as 2025-03-01.
    EXPECT_EQ(dateChipText->text(), "01/03/2025 - 07/03/2025");
    // The box keeps the raw type as its data, and that is compared here instead of the translated
    // text.
    EXPECT_EQ(again->findChild<QComboBox*>("entityTypeBox")->currentData().toString(), "user");
}

TEST_F(SystemLogsPageTest, FilterSheetClearAll)
{
    // Tall enough for every page, so no load-more runs beside the clearing.
    auto page = open(400, 3000);
    // Once the twelve entries are there, the cards have no further page to ask for, and the
    // request counts below stay clear of paging.
    ASSERT_TRUE(spinUntil([&] { return page->model()->rowCount() == kTotal && idle(*page); }));
    SystemLogQuery q;
    q.entityType = QStringLiteral("user");
    fireAndForget(page->list()->applyFilters(q), "test");
    ASSERT_TRUE(spinUntil([&] { return idle(*page); }));
    // The old page must be gone before the new one opens, so that the filter comes from the kept
    // controller.
    page.reset();
    page = open(400, 3000);
    ASSERT_TRUE(spinUntil([&] { return page->model()->rowCount() == kTotal && idle(*page); }));
    auto* filters = page->findChild<QToolButton*>("filtersButton");
    ASSERT_TRUE(filters);
    // With the entity box hidden, the button and its dot are what tells the user that a filter is
    // set.
    EXPECT_TRUE(filters->property("active").toBool());
    EXPECT_TRUE(page->findChild<QWidget*>("filtersDot"));
    fireAndForget(page->showMobileFilterSheet(), "test");
    QPushButton* clear = nullptr;
    // Searched from the window, since the sheet is not necessarily a child of the page.
    ASSERT_TRUE(spinUntil([&] { return (clear = page->window()->findChild<QPushButton*>("clearAllButton")); }));
    const int before = logRequests().size();
    QTest::mouseClick(clear, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return logRequests().size() > before && idle(*page); }));
    // The chip goes in a step of its own, so it is waited for separately from the fetch.
    ASSERT_TRUE(spinUntil([&] { return !page->findChild<QWidget*>("entityChip"); }));
    // One fetch of page 1 without the filter (later pages only as the cards ask for them).
    const QList<RecordedRequest> after = logRequests().mid(before);
    EXPECT_EQ(after.first().queryValue("page"), "1");
    for (const auto& r : after)
        EXPECT_FALSE(r.hasQueryKey("entity_type"));
    int firstPages = 0;
    for (const auto& r : after)
        firstPages += r.queryValue("page") == "1";
    EXPECT_EQ(firstPages, 1);
}

} // namespace

TEST_F(SystemLogsPageTest, TheRefreshButtonTurnsUntilTheRefreshEnds)
{
    auto page = open(1280);
    auto* refresh = page->findChild<QToolButton*>("refreshButton");
    ASSERT_TRUE(refresh);
    // The cache key identifies the icon as it was set, so comparing keys tells a turned icon from
    // the one at rest without looking at pixels.
    const qint64 still = refresh->icon().cacheKey();
    // An empty request has no page, which pageOf() answers with page 1.
    FixtureResponse slow = pageOf(RecordedRequest{});
    slow.delayMs = 600;
    // Replaced after open(), so the opening load is not slowed, and 600 ms is long enough to watch
    // the icon turn.
    server.on("GET", kLogs, slow);
    const int before = int(logRequests().size());
    refresh->click();
    // Set by the click itself, before the event loop runs again.
    EXPECT_TRUE(refresh->property("spinning").toBool());
    // The icon is drawn turned while the answer is awaited.
    ASSERT_TRUE(spinUntil([&] { return refresh->icon().cacheKey() != still; }));
    EXPECT_TRUE(page->list()->state()->isLoading());
    ASSERT_TRUE(spinUntil([&] { return !refresh->property("spinning").toBool(); }));
    EXPECT_FALSE(page->list()->state()->isLoading());
    // The same key again means the resting icon was put back, not one drawn at an angle close to
    // it.
    EXPECT_EQ(refresh->icon().cacheKey(), still);
    // The turning icon stands for one fetch; it must not cause more.
    EXPECT_EQ(int(logRequests().size()), before + 1);

    // A failed refresh stops it too.
    server.on("GET", kLogs, FixtureResponse::json(500, QByteArray(R"({"message":"down"})")));
    refresh->click();
    ASSERT_TRUE(spinUntil([&] { return !refresh->property("spinning").toBool(); }));
    EXPECT_EQ(refresh->icon().cacheKey(), still);
}

TEST_F(SystemLogsPageTest, EveryEntryEndsInAMoreMarkThatDoesNothing)
{
    for (int width : {1280, 400}) {
        // Tall enough for every page, so the narrow list loads no more beside the click.
        auto page = open(width, 3000);
        // The wide page stays at its five rows however tall it is, because it moves by the pager.
        // The narrow one appends until it has twelve.
        ASSERT_TRUE(spinUntil([&] { return page->model()->rowCount() == (width == 1280 ? 5 : kTotal) && idle(*page); }));
        auto* cards = page->findChild<ListCardView*>("logCards");
        ASSERT_TRUE(cards && cards->isVisible());
        const QRect row = cards->visualRect(page->model()->index(0, 0));
        // The point lies 28 pixels in from the right edge, at mid height of the first row, where
        // the mark is drawn. It must follow if the mark is moved.
        const QPoint more(row.right() - 28, row.center().y());
        // The tooltip event is sent directly, which spares the wait for a resting mouse. It needs
        // the point in both viewport and screen coordinates.
        QHelpEvent tip(QEvent::ToolTip, more, cards->viewport()->mapToGlobal(more));
        QApplication::sendEvent(cards->viewport(), &tip);
        ASSERT_TRUE(spinUntil([] { return QToolTip::isVisible(); })) << width;
        EXPECT_EQ(QToolTip::text(), "More");
        // Hidden before the next width, or the wait there could be met by this tooltip.
        QToolTip::hideText();
        // Counts requests of every path, so a click that loaded something other than log entries
        // would be noticed too.
        const int before = int(server.requestCount());
        QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, more);
        // A load or a dialog would start at the click itself.
        EXPECT_TRUE(idle(*page)) << width;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << width;
        EXPECT_EQ(int(server.requestCount()), before) << width;
        EXPECT_EQ(page->window(), page.get()); // nothing opened
    }
}
