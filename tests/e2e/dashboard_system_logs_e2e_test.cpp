/*
 * Follows an administrator from the dashboard to the system log and checks what is shown against
 * figures requested directly from the sandbox. Pages are looked up by visibility in the window,
 * and each step waits until the controller holds the new query and has finished loading before it
 * reads rows. The first test uses a wide window and goes on through sign-out to a second user, to
 * show that no figures, range or filter carry over. The second uses a narrow window, where the
 * date filter is reached through a sheet.
 */
#include "app/my_app.h"
#include "auth/controllers/auth_controller.h"
#include "dashboard/controllers/dashboard_controller.h"
#include "dashboard/screens/agent_dashboard.h"
#include "e2e/e2e_app.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "support/test_app.h"
#include "system_logs/controllers/system_log_controller.h"
#include "system_logs/screens/system_logs_page.h"
#include "ui/forms/date_range_picker.h"
#include "ui/widgets/animated_counter.h"
#include "ui/widgets/unified_table_pagination.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using e2e::E2eApp;
using e2e::text;

namespace {


// A page can exist in the window without being the one on show, so the search goes by visibility.
// isVisibleTo asks whether the page would show if the window did, which works even when the window
// itself is not on screen. Returns null while no dashboard is shown, and callers poll on that.
AgentDashboard* shownDashboard(E2eApp& app)
{
    for (auto* page : app.app().window()->findChildren<AgentDashboard*>())
        if (page->isVisibleTo(app.app().window()))
            return page;
    return nullptr;
}

// The log has an answer and nothing loads.
bool settled(const SystemLogController* c)
{
    // Not loading is not enough: before the first request nothing loads either, so an answer must
    // also have arrived. After a filter change callers also check the query, because the previous
    // answer would satisfy this on its own.
    const PagedListState* s = c->logs()->state();
    return s->hasAnswer() && !s->isLoading() && !s->isLoadingMore();
}

SystemLogs* shownLogs(E2eApp& app)
{
    for (auto* page : app.app().window()->findChildren<SystemLogs*>())
        if (page->isVisibleTo(app.app().window()))
            return page;
    return nullptr;
}

// Sends a new request with the current token, so the figure belongs to whoever is signed in at the
// call. A failed reply or an unknown key gives 0, which is why the test first checks that the
// figure is above 0.
qint64 sandboxFigure(E2eApp& app, const char* key)
{
    const auto reply = app.sandbox().request("GET", "/api/agent/dashboard/agent", {},
                                             app.auth().accessToken().value_or(QString()).toUtf8());
    return reply.body.value("data").toObject().value("summary").toObject().value(QLatin1String(key)).toInteger();
}

} // namespace

// The administrator lands on the dashboard with the sandbox's figures,
// changes a chart's range, follows "See all" to the system log and filters,
// searches and pages it; after signing out the manager gets a fresh dashboard.
TEST(DashboardSystemLogsE2e, FromTheDashboardToTheSystemLogAndBack)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << text(app.startError());
    // The width is set before signing in, so the pages are built for the wide layout from the
    // start.
    app.app().window()->resize(1280, 900);
    ASSERT_EQ(app.signIn(e2e::primaryAdmin()), QString());

    AgentDashboard* page = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (page = shownDashboard(app)) && !page->controller()->isLoading()
                                       && page->controller()->dashboard(); }, 10000))
        << text(app.shownRoutes());
    DashboardController* dashboard = page->controller();
    const qint64 properties = sandboxFigure(app, "total_properties");
    EXPECT_GT(properties, 0);
    EXPECT_EQ(dashboard->summary()->totalProperties, properties);
    auto* counter = page->findChild<QWidget*>("statTotalProperties")->findChild<AnimatedCounter*>();
    // The target is the number the counter ends on, so the check need not wait for the counting to
    // finish.
    EXPECT_EQ(counter->target(), properties);
    EXPECT_LE(page->findChildren<QWidget*>("activitiesTable").size(), 1);

    // The collections pill's menu: the request carries the new range.
    QPushButton* pill = page->findChild<QWidget*>("collectionsCard")->findChild<QPushButton*>("rangePill");
    ASSERT_TRUE(pill);
    QTest::mouseClick(pill, Qt::LeftButton);
    QMenu* menu = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (menu = pill->findChild<QMenu*>("rangeMenu")); }));
    menu->findChild<QAction*>("weekly")->trigger();
    // The chart's series (the "weekly" list) is then seven weeks.
    ASSERT_TRUE(spinUntil([&] { return !dashboard->isLoading() && dashboard->collectionRange() == "weekly"
                                       && dashboard->collectionTrend() && dashboard->collectionTrend()->weekly
                                       && dashboard->collectionTrend()->weekly->size() == 7; }, 10000));
    EXPECT_EQ(app.shownErrors(), QString());

    // "See all" opens the system log.
    page = shownDashboard(app);
    ASSERT_TRUE(page);
    QTest::mouseClick(page->findChild<QPushButton*>("seeAllButton"), Qt::LeftButton);
    SystemLogs* logs = nullptr;
    // The entity types are awaited besides the rows, because the type box can offer "payment" only
    // once they are known.
    ASSERT_TRUE(spinUntil([&] { return (logs = shownLogs(app)) && settled(logs->controller())
                                       && !logs->controller()->entityTypes().isEmpty(); }, 10000))
        << text(app.shownRoutes());
    EXPECT_EQ(RouterDelegate::root()->currentLocation(), "/agent/system-logs");
    SystemLogController* c = logs->controller();

    auto* box = logs->findChild<QComboBox*>("entityTypeBox");
    ASSERT_TRUE(box);
    const int payment = box->findData(QStringLiteral("payment"));
    ASSERT_GE(payment, 0);
    box->setCurrentIndex(payment);
    // Setting the index does not emit activated, so the signal is sent by hand as if the user had
    // chosen the entry.
    Q_EMIT box->activated(payment);
    ASSERT_TRUE(spinUntil([&] { return c->logs()->query().entityType == QStringLiteral("payment") && settled(c); }, 10000));
    for (const auto& entry : c->logs()->rows())
        EXPECT_EQ(entry.entityType, "payment");

    QTest::keyClicks(logs->searchField(), "Ruaka");
    // The typed text may reach the query later than the key presses; waiting for it keeps the test
    // from reading the rows of the unsearched list.
    ASSERT_TRUE(spinUntil([&] { return c->logs()->searchText() == "Ruaka" && settled(c); }, 10000));
    // At least two pages are required, or the click on the next button below would have nowhere to
    // go.
    ASSERT_GE(c->logs()->state()->totalPages(), 2);
    const qint64 firstId = c->logs()->rows().first().id;

    auto* pager = logs->findChild<UnifiedTablePagination*>("logsPager");
    QTest::mouseClick(pager->nextButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return settled(c) && c->logs()->state()->page() == 2; }, 10000));
    EXPECT_EQ(c->logs()->rows().size(), 5);
    EXPECT_NE(c->logs()->rows().first().id, firstId);
    // The rows of page 2 must still match the search, which shows that paging keeps the query; the
    // different first id shows that the page really changed.
    for (const auto& entry : c->logs()->rows())
        EXPECT_TRUE(entry.action.contains("Ruaka", Qt::CaseInsensitive));
    EXPECT_EQ(app.shownErrors(), QString());

    // Sign out; the manager gets a fresh dashboard and an empty log state.
    runTask(app.auth().logout());
    ASSERT_TRUE(spinUntil([&] { return app.showsLoginPage(); }, 5000));
    // The controller is fetched from the registry again after signing out. Whether it was reset or
    // made anew, it must hold no dashboard and the default range, not the weekly range chosen
    // above.
    EXPECT_FALSE(Registry::instance().find<DashboardController>().dashboard().has_value());
    EXPECT_EQ(Registry::instance().find<DashboardController>().collectionRange(), "this_year");
    // The log controller need not be registered at this point, so tryFind is used; if it is there,
    // the payment filter must be gone from it.
    if (auto* kept = Registry::instance().tryFind<SystemLogController>()) {
        EXPECT_FALSE(kept->logs()->query().entityType.has_value());
    }

    ASSERT_EQ(app.signIn(e2e::managerWithCode()), QString());
    ASSERT_TRUE(spinUntil([&] { return (page = shownDashboard(app)) && !page->controller()->isLoading()
                                       && page->controller()->dashboard(); }, 10000))
        << text(app.shownRoutes());
    EXPECT_EQ(page->controller()->collectionRange(), "this_year");
    // The expected figure is requested again with the manager's token, since the administrator's
    // number need not apply to this user.
    EXPECT_EQ(page->controller()->summary()->totalProperties, sandboxFigure(app, "total_properties"));
}

// On a narrow window the system log is cards: the filter sheet leads to the
// date range, and the entries shown lie in it.
TEST(DashboardSystemLogsE2e, NarrowSystemLogFiltersByDateRange)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << text(app.startError());
    // At 420 pixels the log must switch to cards, and the filters are opened by a button.
    app.app().window()->resize(420, 900);
    ASSERT_EQ(app.signIn(e2e::primaryAdmin()), QString());
    RouterDelegate::root()->toNamed(QStringLiteral("/agent/system-logs"));
    SystemLogs* logs = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (logs = shownLogs(app)) && settled(logs->controller()); }, 10000))
        << text(app.shownRoutes());
    SystemLogController* c = logs->controller();
    EXPECT_TRUE(logs->findChild<QWidget*>("logCards")->isVisible());

    QTest::mouseClick(logs->findChild<QToolButton*>("filtersButton"), Qt::LeftButton);
    QPushButton* dates = nullptr;
    // The button is awaited until it is visible as well as present, because a click on a hidden
    // widget would not act like a user's.
    ASSERT_TRUE(spinUntil([&] { return (dates = app.app().window()->findChild<QPushButton*>("sheetDateRangeButton"))
                                       && dates->isVisible(); }));
    QTest::mouseClick(dates, Qt::LeftButton);
    DateRangePicker* picker = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (picker = app.app().window()->findChild<DateRangePicker*>("systemLogDateRange")); }));
    const QDate today = QDate::currentDate();
    picker->setStart(today.addDays(-30));
    picker->setEnd(today);
    // Both ends are set before the click, so the range is applied as a whole.
    QTest::mouseClick(picker->applyButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return c->logs()->query().startDate && settled(c); }, 10000));
    ASSERT_FALSE(c->logs()->rows().isEmpty());
    for (const auto& entry : c->logs()->rows()) {
        // The range starts 30 days back, and one more day is allowed because today comes from the
        // machine's time zone while the entries carry their own offset; the same moment can fall
        // on neighbouring calendar days.
        EXPECT_GE(entry.createdAt.date(), today.addDays(-31));
        // Entries must carry an offset of 3 * 3600 = 10800 seconds, three hours ahead of UTC,
        // whatever zone the test machine uses.
        EXPECT_EQ(entry.createdAt.offsetFromUtc(), 3 * 3600);
    }
    EXPECT_TRUE(logs->findChild<QWidget*>("dateChip"));
    EXPECT_EQ(app.shownErrors(), QString());
}
