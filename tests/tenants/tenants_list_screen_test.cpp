/*
 * Runs the real tenants screen against a local fixture server and checks what the user would see
 * and which requests go out. The fixture registers the services before a page is built; open()
 * then puts the page in a window and waits for its first load. Window width chooses the layout:
 * 1280 gives a table, 800 gives grouped cards, and both are expected to show the same row menu.
 * The search test compares recorded requests with the controller's state, while the menu tests
 * send synthetic events and compare each menu's entries as one line of text.
 */
#include "foundation/config/durations.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "lookups/api/lookups_api_service.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "services/tenants/agent_tenant_api_service.h"
#include "services/tenants/tenant_controller.h"
#include "tenants/screens/tenants_screen.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/list/column_table_model.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/grouped_cards.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/theme/material_colors.h"

#include "ui/ui_test_helpers.h"
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QJsonArray>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct TenantListWindow : PageWindow {
    explicit TenantListWindow(int width) : PageWindow(QStringLiteral("/agent/tenants"), width, 900, true) {}
};

QJsonObject tenantListRow(int id, const QString& first, const QString& status)
{
    return {{"id", id}, {"first_name", first}, {"last_name", "Achieng"}, {"status", status}};
}

class TenantsListScreenTest : public ::testing::Test {
protected:
    // The server is a member, so it is already constructed when this body asks for its base URL. A
    // test must not build a screen before the services are registered here.
    TenantsListScreenTest()
    {
        Registry::instance().put(new AgentTenantApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new LookupsApiService(HttpHelper(server.baseUrl())));
        // The reply ignores the query: both tenants come back whatever the search or status. Tests
        // of filtering must therefore look at the recorded request, not at the rows shown.
        server.on("GET", "/api/agent/tenants", [](const RecordedRequest&) {
            const QJsonArray rows{tenantListRow(1, "Grace", "active"), tenantListRow(2, "Brian", "prospect")};
            return FixtureResponse::json(
                200, QJsonObject{{"success", true},
                                 {"data", QJsonObject{{"data", rows},
                                                      {"pagination", QJsonObject{{"page", 1}, {"total", 2}, {"totalPages", 1}}}}}});
        });
    }
    TenantsScreen* open(TenantListWindow& w)
    {
        auto* page = new TenantsScreen();
        // The layout makes the page a child of the window, so callers must not delete the returned
        // pointer.
        w.window->layout()->addWidget(page);
        // The request count matters as well as the loading flag, since a page that has not yet
        // begun to load is also not loading. EXPECT is used because ASSERT cannot appear in a
        // function that returns a value.
        EXPECT_TRUE(spinUntil([&] { return server.requestCount() >= 1 && !page->controller()->isLoading(); }));
        return page;
    }
    bool idle(TenantsScreen* page) const { return !page->controller()->isLoading(); }

    FixtureHttpServer server;
    RecordingUiBridge ui;
};


// key, icon colour, text colour (invalid: the menu's own)
struct TenantEntryLook {
    QString key;
    QColor icon;
    QColor text;
};

// Lists the entries in menu order, skipping separators. An entry without the entryColor property
// yields an invalid colour, which stands for the menu's default text colour.
QList<TenantEntryLook> lookOf(QMenu* menu)
{
    QList<TenantEntryLook> out;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            out.append({a->objectName(), solidInkOf(a->icon()), a->property("entryColor").value<QColor>()});
    return out;
}

// Turns the looks into one string so that a failed comparison prints both menus readably. Each
// entry is key:icon:text, with "-" for default text, so a "view" entry ends in ":-" while
// "archive" ends in a colour.
QString describe(const QList<TenantEntryLook>& looks)
{
    QStringList parts;
    for (const auto& l : looks)
        parts << l.key + ":" + l.icon.name() + ":" + (l.text.isValid() ? l.text.name() : QStringLiteral("-"));
    return parts.join(' ');
}

// An active tenant's entries, each icon in its colour and only "Archive" in red text.
const QString kActiveLook = describe({{"view", Material::blue, {}},
                                      {"edit", Material::orange, {}},
                                      {"allocate", Material::green, {}},
                                      {"vacate", Material::orange, {}},
                                      {"reallocate", Material::blue, {}},
                                      {"archive", Material::red, Material::red}});

} // namespace

// ---- the search field ----

struct SearchLayoutCase {
    const char* name;
    int width;
    bool clearIconDropsStatus;
};

// The base is already a ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class TenantsSearchFieldTest : public TenantsListScreenTest, public ::testing::WithParamInterface<SearchLayoutCase> {};

TEST_P(TenantsSearchFieldTest, DeletingTheTextKeepsTheStatusOnlyTheClearIconClearsFilters)
{
    // Copies the current durations and changes only the search pause. The override is set before
    // the page opens, and the guard must stay in scope for the whole test.
    Durations d = Durations::current();
    d.kit.listSearchDebounce = std::chrono::milliseconds(100);
    auto guard = Durations::overrideForTesting(d);
    TenantListWindow w(GetParam().width);
    TenantsScreen* page = open(w);
    TenantController* c = page->controller();
    // A status filter is applied first, so that there is something for the later steps to keep or
    // drop.
    TenantQuery active;
    active.status = QString("active");
    runTask(c->list()->applyFilters(active));
    DelayedSearchField* field = page->searchField();
    ASSERT_TRUE(field->isVisible());
    QAction* clear = field->findChild<QAction*>("searchClearAction");
    ASSERT_NE(clear, nullptr);
    EXPECT_FALSE(clear->isVisible());
    field->setFocus();

    // Typed, then deleted by hand: a search for nothing, the status kept.
    QTest::keyClicks(field, "G");
    ASSERT_TRUE(spinUntil([&] { return server.lastRequest().queryValue("search") == "G" && idle(page); }));
    EXPECT_TRUE(clear->isVisible());
    const int before = server.requestCount();
    // The spy is attached before the key press, so no emission can slip by unrecorded.
    QSignalSpy settled(field, &DelayedSearchField::searchRequested);
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_TRUE(field->text().isEmpty());
    // The count is taken only after the signal has fired and loading has ended. A duplicate
    // request from the delayed search would then show up as more than before + 1.
    ASSERT_TRUE(settled.wait(2000));
    ASSERT_TRUE(spinUntil([&] { return idle(page); }));
    EXPECT_EQ(server.requestCount(), before + 1) << "the pause adds nothing once the field matches the search";
    // Compared as an ordered list, so this also proves that no empty search parameter is sent.
    EXPECT_EQ(server.lastRequest().query, (QList<QPair<QString, QString>>{{"page", "1"}, {"limit", "5"}, {"status", "active"}}));
    // The "-" fallback makes a lost status fail the comparison instead of dereferencing an empty
    // optional.
    EXPECT_EQ(c->list()->query().status.value_or("-"), "active");
    EXPECT_TRUE(c->list()->searchText().isEmpty());
    EXPECT_FALSE(clear->isVisible());

    // The clear icon: the wide layout drops the status, the narrow one keeps it.
    QTest::keyClicks(field, "G");
    // The last request before this had no search, so the wait cannot be satisfied by the earlier
    // "G".
    ASSERT_TRUE(spinUntil([&] { return server.lastRequest().queryValue("search") == "G" && idle(page); }));
    QToolButton* icon = nullptr;
    // QLineEdit shows an added action through an inner tool button. Finding it by its default
    // action allows a real click, not just a trigger of the action.
    for (QToolButton* b : field->findChildren<QToolButton*>())
        if (b->defaultAction() == clear)
            icon = b;
    ASSERT_NE(icon, nullptr);
    const int beforeClear = server.requestCount();
    icon->click();
    EXPECT_TRUE(field->text().isEmpty());
    ASSERT_TRUE(spinUntil([&] { return server.requestCount() == beforeClear + 1 && idle(page); }));
    // No delayed search may be left waiting, or it could send a second request after the one just
    // counted.
    EXPECT_FALSE(field->isPending());
    EXPECT_TRUE(c->list()->searchText().isEmpty());
    if (GetParam().clearIconDropsStatus) {
        EXPECT_FALSE(c->list()->query().status);
        EXPECT_EQ(server.lastRequest().query, (QList<QPair<QString, QString>>{{"page", "1"}, {"limit", "5"}}));
    } else {
        EXPECT_EQ(c->list()->query().status.value_or("-"), "active");
        EXPECT_EQ(server.lastRequest().query,
                  (QList<QPair<QString, QString>>{{"page", "1"}, {"limit", "5"}, {"status", "active"}}));
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, TenantsSearchFieldTest,
                         ::testing::Values(SearchLayoutCase{"wide", 1280, true}, SearchLayoutCase{"narrow", 800, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- row menus ----

TEST_F(TenantsListScreenTest, TheWideRowMenuDrawsEachEntryInItsColour)
{
    TenantListWindow w(1280);
    TenantsScreen* page = open(w);
    ASSERT_TRUE(page->isWide());
    ListTableView* table = page->scaffold()->table();
    const QModelIndex cell = page->tableModel()->index(0, 0);
    // Confirms that the first row is Grace, the active tenant; a prospect's menu would not match
    // the expected look.
    ASSERT_EQ(page->tableModel()->row(0).id.value_or(-1), 1);
    table->setCurrentIndex(cell);
    table->setFocus();
    const QPoint at = table->visualRect(cell).center();
    // A keyboard request, sent to the table itself and not its viewport. The cell rectangle is in
    // viewport coordinates, so the global point is mapped from there.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, at, table->viewport()->mapToGlobal(at));
    QApplication::sendEvent(table, &event);
    QMenu* menu = shownRowMenu(table);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(describe(lookOf(menu)), kActiveLook);
    menu->close();
}

TEST_F(TenantsListScreenTest, AContextMenuOnTheCurrentCardOpensThatTenantsMenu)
{
    TenantListWindow w(800);
    TenantsScreen* page = open(w);
    ASSERT_FALSE(page->isWide());
    QListView* list = page->scaffold()->cards();
    GroupedRowsModel* groups = page->scaffold()->groupedRows();
    // "[B] Brian, [G] Grace": the current card is Grace's, not the first one.
    int graceRow = -1;
    // The grouped model mixes letter headings with tenants, and rowOf gives a negative number for
    // a heading. Here 0 is [B], 1 Brian, 2 [G] and 3 Grace, although the server sent Grace first.
    // The id check goes through the table model, using the mapped row.
    for (int r = 0; r < groups->rowCount(); ++r)
        if (const int row = groups->rowOf(r); row >= 0 && page->tableModel()->row(row).id.value_or(-1) == 1)
            graceRow = r;
    ASSERT_EQ(graceRow, 3);
    list->setCurrentIndex(groups->index(graceRow, 0));
    list->setFocus();
    ASSERT_TRUE(spinUntil([&] { return list->hasFocus(); }));

    // The menu key as the window hands it on: a keyboard request at the focus widget's cursor rectangle.
    const QPoint at = list->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, at, list->mapToGlobal(at));
    QApplication::sendEvent(list, &event);
    QMenu* menu = shownRowMenu(page);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->accessibleName(), "More actions");
    EXPECT_EQ(describe(lookOf(menu)), kActiveLook) << "Grace is active: Brian, a prospect, has no vacate entry";

    // Choosing an entry runs it for that tenant.
    QAction* view = menu->findChild<QAction*>("view");
    ASSERT_NE(view, nullptr);
    view->trigger();
    // The id in the path shows that the action was bound to Grace and not to the first card.
    EXPECT_EQ(w.router.currentLocation(), "/agent/tenants/1");
    menu->close();

    // The painted button names itself, and opens the same menu.
    auto* cards = dynamic_cast<PersonCardDelegate*>(list->itemDelegate());
    ASSERT_NE(cards, nullptr);
    // The button is painted by the delegate and is not a widget, so there is nothing to find or
    // click directly. The delegate supplies its rectangle for the card, and the mouse event goes
    // to the viewport at that spot.
    const QRect button = cards->menuRect(list->visualRect(groups->index(graceRow, 0)));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, button.center());
    QMenu* again = shownRowMenu(page);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->accessibleName(), "More actions");
    again->close();
    QHelpEvent help(QEvent::ToolTip, button.center(), list->viewport()->mapToGlobal(button.center()));
    QApplication::sendEvent(list->viewport(), &help);
    ASSERT_TRUE(spinUntil([] { return QToolTip::isVisible(); }));
    EXPECT_EQ(QToolTip::text(), "More actions");
    QToolTip::hideText();
    // The first tooltip must be gone before the next check, since hideText() may not take effect
    // at once and a lingering one would look like a tooltip for the name.
    ASSERT_TRUE(spinUntil([] { return !QToolTip::isVisible(); }));
    // Elsewhere on the card no tooltip.
    const QPoint name = list->visualRect(groups->index(graceRow, 0)).topLeft() + QPoint(80, 20);
    QHelpEvent plain(QEvent::ToolTip, name, list->viewport()->mapToGlobal(name));
    QApplication::sendEvent(list->viewport(), &plain);
    EXPECT_FALSE(QToolTip::isVisible());
}
