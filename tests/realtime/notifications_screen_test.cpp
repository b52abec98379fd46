/*
 * Opens the notifications screen in a test window on top of the real controller and a local server
 * that keeps its own read flags. Inbox sets this up: it loads the first page through the
 * controller and then opens the screen at a chosen width, which decides between table and cards.
 * Actions on the screen go through the controller to the server, change the flags there, and the
 * tests check the model, the widgets and the recorded requests.
 */
#include "../ui/ui_test_helpers.h"
#include "fake_session.h"

#include "foundation/async.h"
#include "foundation/registry.h"
#include "realtime/api/notification_api_service.h"
#include "realtime/controllers/notification_controller.h"
#include "realtime/screens/notifications_screen.h"
#include "support/fixture_http_server.h"
#include "support/test_app.h"
#include "ui/list/list_views.h"
#include "ui/widgets/unified_table_pagination.h"

#include <QComboBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// An inbox of `count` rows (ids count..1, newest first), the first `unread` of them unread.
struct Inbox {
    // Declared first and so destroyed last among the members: the window and its page go away
    // while the server is still there.
    FixtureHttpServer server;
    FakeSession* session = nullptr;
    // Index 0 is the newest row, and index i belongs to id size - i. With 12 rows, read[0] is id
    // 12 and read[11] is id 1.
    QList<bool> read;
    std::unique_ptr<PageWindow> window;
    // Deleted directly by some tests; it must not be used after that.
    NotificationsScreen* page = nullptr;

    Inbox(int count, int unread, int width)
    {
        session = &FakeSession::install();
        // With unread = 3, indexes 0 to 2 are false, which are ids 12, 11 and 10 of 12.
        for (int i = 0; i < count; ++i)
            read.append(i >= unread);
        Registry::instance().put(new NotificationApiService(HttpHelper(server.baseUrl())));
        server.on("GET", "/api/agent/notifications", [this](const RecordedRequest& r) { return list(r); });
        server.setFallback([this](const RecordedRequest& r) {
            if (r.method == "PATCH" && r.path == "/api/agent/notifications/read-all") {
                for (bool& b : read)
                    b = true;
            } else if (r.method == "PATCH" && r.path.endsWith("/read")) {
                // "/api/agent/notifications/12/read" starts with a slash, so part 0 is empty and
                // the id is part 4. For 12 rows, id 12 then sets read[0].
                const int id = r.path.section('/', 4, 4).toInt();
                read[int(read.size()) - id] = true;
            }
            return FixtureResponse::json(200, QByteArray(R"({"success":true})"));
        });
        Registry::instance().lazyPut<NotificationController>();
        auto& c = Registry::instance().find<NotificationController>();
        // An inbox that has not started loading is not busy either, so hasRequested is needed to
        // tell that from a finished load. The screen opens after this, over rows that are already
        // there.
        EXPECT_TRUE(spinUntil([&] { return !c.inbox()->state()->isBusy() && c.inbox()->state()->hasRequested(); }));
        window = std::make_unique<PageWindow>(QStringLiteral("/notifications"), width, 900, true);
        page = window->put(new NotificationsScreen());
    }

    NotificationController& controller() { return Registry::instance().find<NotificationController>(); }
    int unreadCount() const { return int(std::count(read.begin(), read.end(), false)); }
    FixtureResponse list(const RecordedRequest& r)
    {
        // A missing limit reads as 0 and would divide by zero in totalPages below; a missing page
        // would give a negative start index.
        const int limit = std::max(1, r.queryValue("limit").toInt());
        const int pageNo = std::max(1, r.queryValue("page").toInt());
        const bool unreadOnly = r.queryValue("unreadOnly") == "true";
        QJsonArray items;
        // The filter comes before the paging, so total and totalPages describe the filtered list,
        // not the whole inbox.
        QList<int> ids;
        for (int i = 0; i < read.size(); ++i)
            if (!unreadOnly || !read[i])
                ids.append(int(read.size()) - i);
        // 12 rows with limit 5: page 3 runs from index 10 up to 12 and holds ids 2 and 1.
        for (int i = (pageNo - 1) * limit; i < std::min<int>(int(ids.size()), pageNo * limit); ++i) {
            const int id = ids[i];
            items.append(QJsonObject{{"dispatchDetailId", id},
                                     {"eventType", "tenant_payment_received"},
                                     {"notification", QJsonObject{{"title", QStringLiteral("Payment %1").arg(id)},
                                                                  {"body", QStringLiteral("<b>KES %1</b> received").arg(id * 100)}}},
                                     {"createdAt", "2024-03-05T14:07:00.000Z"},
                                     {"isRead", read[int(read.size()) - id]}});
        }
        const int total = int(ids.size());
        // totalPages is rounded up: 12 rows at limit 5 give (12 + 4) / 5 = 3, and no rows give 0.
        // The unread count covers the whole inbox whatever the page or filter.
        const QJsonObject data{{"items", items},
                               {"pagination", QJsonObject{{"page", pageNo}, {"limit", limit}, {"total", total},
                                                          {"totalPages", (total + limit - 1) / limit}}},
                               {"metadata", QJsonObject{{"unreadCount", unreadCount()}}}};
        return FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", data}});
    }
    int listRequests(int pageNo) const
    {
        int n = 0;
        // Polls ask for page 1 as well, so without the unreadOnly test they would be counted as
        // list loads.
        for (const auto& r : server.requests())
            n += r.method == "GET" && r.queryValue("unreadOnly") == "false" && r.queryValue("page").toInt() == pageNo;
        return n;
    }
    void settle() { EXPECT_TRUE(spinUntil([&] { return !controller().inbox()->state()->isBusy(); })); }
};

} // namespace

TEST(NotificationsScreen, TheWideTableShowsTheInboxInShareWideColumns)
{
    // 1025 is the narrowest width for the table; the card test below opens at 1024.
    Inbox f(12, 3, 1025);
    ASSERT_TRUE(f.page->isWideLayout());
    ColumnModelBase* m = f.page->model();
    QStringList headers;
    for (int c = 0; c < m->columnCount(); ++c)
        headers << m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(headers, (QStringList{"TYPE", "TITLE", "MESSAGE", "DATE", "STATUS", "ACTION"}));
    // One page of five, although the inbox holds 12; the label checked below shows the full total.
    ASSERT_EQ(m->rowCount(), 5);
    const auto cell = [&](int row, int column, int role = Qt::DisplayRole) { return m->index(row, column).data(role); };
    EXPECT_EQ(cell(0, 0).toString(), "Tenant Payment Received");
    EXPECT_EQ(cell(0, 1).toString(), "Payment 12");
    EXPECT_EQ(cell(0, 2).toString(), "<b>KES 1200</b> received"); // as written, never markup
    EXPECT_EQ(cell(0, 4).toString(), "Unread");
    EXPECT_EQ(cell(0, 5).toString(), "Mark read");
    EXPECT_EQ(cell(0, 1, Qt::FontRole).value<QFont>().weight(), QFont::Bold);
    EXPECT_TRUE(cell(0, 0, Qt::BackgroundRole).isValid());
    // The first three rows are unread, so row 3 is the first read one: no action text and no
    // background.
    EXPECT_EQ(cell(3, 4).toString(), "Read");
    EXPECT_EQ(cell(3, 5).toString(), "");
    EXPECT_FALSE(cell(3, 0, Qt::BackgroundRole).isValid());
    EXPECT_EQ(f.page->findChild<QLabel*>("notificationsTotal")->text(), "12 notifications");
    // The kit's one rule: the columns fill the table and the short ones (type, date, status) are whole.
    ListTableView* table = f.page->table();
    // sizeHintForColumn is public in QAbstractItemView but protected in QTableView, so it is
    // called through the base class.
    const QAbstractItemView* view = table;
    int widths = 0;
    for (int c = 0; c < table->model()->columnCount(); ++c)
        widths += table->columnWidth(c);
    EXPECT_EQ(widths, table->viewport()->width());
    for (int c : {0, 3, 4})
        EXPECT_GE(table->columnWidth(c), view->sizeHintForColumn(c)) << c;
    // 14:07 UTC is 17:07 at three hours ahead. The zone is passed in, so the result does not
    // depend on the machine.
    EXPECT_EQ(NotificationsScreen::dateText(QDateTime::fromString("2024-03-05T14:07:00.000Z", Qt::ISODateWithMs),
                                            QTimeZone(3 * 3600)),
              "05/03/2024 17:07");

    // "Mark read" on a row, then "Mark all read": the button goes with the last unread row.
    EXPECT_TRUE(f.page->markAllButton()->isVisible());
    // Emitted straight from the model in place of a click on the action cell. Row 0 is unread, so
    // the count goes from 3 to 2.
    Q_EMIT m->rowActionRequested(0, "read");
    ASSERT_TRUE(spinUntil([&] { return f.controller().unreadCount() == 2; }));
    EXPECT_EQ(m->index(0, 4).data().toString(), "Read");
    QTest::mouseClick(f.page->markAllButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return f.controller().unreadCount() == 0; }));
    EXPECT_FALSE(f.page->markAllButton()->isVisible());
}

TEST(NotificationsScreen, ThePagerMovesThroughThePagesAndASizeGoesBackToPageOne)
{
    // 12 rows at five a page make three pages, the last with two rows.
    Inbox f(12, 0, 1280);
    UnifiedTablePagination* pager = f.page->pager();
    EXPECT_FALSE(pager->previousEnabled());
    EXPECT_TRUE(pager->nextEnabled());
    pager->nextButton()->click();
    // Waits for the load to end as well, because the controller ignores a pager move while one is
    // running.
    ASSERT_TRUE(spinUntil([&] { return f.controller().inbox()->state()->page() == 2 && !f.controller().inbox()->state()->isBusy(); }));
    pager->nextButton()->click();
    ASSERT_TRUE(spinUntil([&] { return f.controller().inbox()->state()->page() == 3 && !f.controller().inbox()->state()->isBusy(); }));
    EXPECT_FALSE(pager->nextEnabled());
    EXPECT_TRUE(pager->previousEnabled());
    EXPECT_EQ(f.page->model()->rowCount(), 2);
    QComboBox* sizes = pager->pageSizeBox();
    ASSERT_NE(sizes, nullptr);
    sizes->setCurrentIndex(sizes->findText("10"));
    // Setting the index in code does not emit activated, which Qt keeps for a choice made by the
    // user.
    Q_EMIT sizes->activated(sizes->currentIndex());
    ASSERT_TRUE(spinUntil([&] { return f.controller().inbox()->state()->page() == 1 && f.page->model()->rowCount() == 10; }));
    EXPECT_EQ(f.server.lastRequest().queryValue("limit"), "10");
}

TEST(NotificationsScreen, AnEmptyInboxSaysSoInTheTitleColumn)
{
    Inbox f(0, 0, 1280);
    // The model gives one row instead of none, to carry the message; its other cells stay empty.
    ASSERT_EQ(f.page->model()->rowCount(), 1);
    EXPECT_EQ(f.page->model()->index(0, 1).data().toString(), "No notifications yet");
    EXPECT_EQ(f.page->model()->index(0, 0).data().toString(), "");
    EXPECT_FALSE(f.page->markAllButton()->isVisible());
}

TEST(NotificationsScreen, TheBannerCountsWhatArrivedSinceOpening)
{
    // One row is unread from the start, so a banner fed by the unread count would already be
    // showing.
    Inbox f(3, 1, 1280);
    // Counted before the page opened: not shown.
    EXPECT_EQ(f.controller().newSinceOpen(), 0);
    EXPECT_FALSE(f.page->banner()->isVisible());
    const QJsonObject pushed{{"dispatchDetailId", 40}, {"eventType", "system_broadcast"},
                             {"notification", QJsonObject{{"title", "Broadcast"}, {"body", "Hi"}}},
                             {"createdAt", "2024-03-05T14:07:00.000Z"}, {"isRead", false}};
    f.controller().onSocketNotification(pushed);
    EXPECT_TRUE(f.page->banner()->isVisible());
    EXPECT_EQ(f.page->banner()->text(), "1 new notification(s). Tap to refresh.");
    // The same id again: the banner counts arrivals, not different notifications.
    f.controller().onSocketNotification(pushed);
    EXPECT_EQ(f.page->banner()->text(), "2 new notification(s). Tap to refresh.");
    // While open, arrivals are counted, not inserted.
    EXPECT_EQ(f.page->model()->rowCount(), 3);
    // The click has to set the count back as well as refresh, since the banner is hidden again.
    QTest::mouseClick(f.page->banner(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !f.page->banner()->isVisible(); }));
    f.settle();
    // Leaving the page stops the counting.
    NotificationController& c = f.controller();
    delete f.page;
    EXPECT_FALSE(c.isPageActive());
}

TEST(NotificationsScreen, AnInboxEmptiedAtSignOutIsLoadedForTheNextUser)
{
    Inbox f(4, 1, 1280);
    // The page goes first, so the inbox is emptied with no screen open that could load it again.
    delete f.page;
    f.controller().clear();
    const int before = f.listRequests(1);
    auto* page = f.window->put(new NotificationsScreen());
    // Exactly one load of page 1: the new screen finds an inbox that has been cleared and asks for
    // it itself.
    ASSERT_TRUE(spinUntil([&] { return f.listRequests(1) == before + 1 && page->model()->rowCount() == 4; }));
    // A page opened over a loaded inbox loads nothing.
    delete page;
    // No load may be running when the next screen opens, or the check for an already loaded inbox
    // would not be what is tested.
    f.settle();
    f.window->put(new NotificationsScreen());
    spinFor(0);
    EXPECT_EQ(f.listRequests(1), before + 1);
}

TEST(NotificationsScreen, NarrowCardsAppendTheNextPageOnceAtTheirEnd)
{
    // Eight rows make two pages, five and three.
    Inbox f(8, 2, 1024);
    ASSERT_FALSE(f.page->isWideLayout());
    ListCardView* cards = f.page->cards();
    // All eight rows in the model means page 2 was added behind page 1 and did not replace it.
    ASSERT_TRUE(spinUntil([&] { return f.page->model()->rowCount() == 8 && !f.controller().inbox()->state()->isBusy(); }));
    // Five cards fit the window: their end was in view, so page 2 was appended once; no third page exists.
    EXPECT_EQ(f.listRequests(2), 1);
    EXPECT_EQ(f.controller().inbox()->state()->page(), 2);
    cards->verticalScrollBar()->setValue(cards->verticalScrollBar()->maximum());
    spinFor(0);
    // Reaching the end on the last page asks for nothing more.
    EXPECT_EQ(f.listRequests(3), 0);
    // A click on an unread card marks it read.
    const QRect first = cards->visualRect(f.page->model()->index(0, 0));
    QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, first.center());
    ASSERT_TRUE(spinUntil([&] { return f.controller().unreadCount() == 1; }));
}
