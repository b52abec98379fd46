/*
 * Drives the property screens, dialogs and forms in a real window against a fixture HTTP server
 * and checks what they show and which requests they send. Each test that needs a window builds a
 * PropertyScreenFixture, which shortens the delays, registers the API services on the server's
 * address and fetches the controller. Tests then act on widgets or controller tasks, spin the
 * event loop until the list is idle or a dialog is on top, and compare the recorded requests, the
 * recorded messages and the widgets. Since work finishes in later turns of the event loop, a check
 * after an action needs such a wait first.
 */
#include "agent/api/agent_api_service.h"
#include "foundation/async.h"
#include "foundation/config/durations.h"
#include "foundation/registry.h"
#include "lookups/api/lookups_api_service.h"
#include "properties/api/property_api_service.h"
#include "properties/controllers/property_controller.h"
#include "properties/properties_timings.h"
#include "properties/screens/add_property_dialog.h"
#include "properties/screens/add_property_screen.h"
#include "properties/screens/landlord_picker_field.h"
#include "properties/screens/properties_screen.h"
#include "properties/screens/property_export_dialog.h"
#include "properties/screens/property_form.h"
#include "properties/screens/update_property_dialog.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_field.h"
#include "ui/forms/searchable_pick_list.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/list/register_bars.h"
#include "ui/widgets/back_guard.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/shimmer_cards.h"
#include "ui/widgets/unified_table_pagination.h"

#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include "ui/theme/theme_controller.h"
#include <QImage>
#include <gtest/gtest.h>

namespace {

// The rows follow from their ids, so tests can tell what a cell holds: id 1 is "Property 1",
// PRP-0001 and active, id 2 is inactive, and an id is also its unit count. The limit stays 5
// whatever page size was asked for.
QJsonObject propertyRows(int page, int totalPages, int total, const QList<int>& ids)
{
    QJsonArray rows;
    for (int id : ids)
        rows.append(QJsonObject{{"id", id}, {"property_name", QStringLiteral("Property %1").arg(id)},
                                {"property_code", QStringLiteral("PRP-%1").arg(id, 4, 10, QLatin1Char('0'))},
                                {"property_type", "mixed_use"}, {"status", id % 2 ? "active" : "inactive"},
                                {"city", "Kilimani"}, {"county", "Nairobi"}, {"total_units", id}});
    return {{"success", true},
            {"data", QJsonObject{{"properties", rows},
                                 {"pagination", QJsonObject{{"page", page}, {"limit", 5}, {"total", total}, {"totalPages", totalPages}}}}}};
}

// Serves both as the server's answer for property 1 and as the starting record of the edit forms.
// Its name differs from the "Property 1" of the list row, which lets a test see which of the two
// filled a dialog.
const QJsonObject kRecord{{"id", 1},
                          {"property_name", "Kilimani Heights"},
                          {"property_code", "PRP-0001"},
                          {"landlord_id", 4},
                          {"property_type", "residential"},
                          {"status", "active"},
                          {"city", "Kilimani"},
                          {"county", "Nairobi"},
                          {"gps_latitude", -1.2921},
                          {"gps_longitude", 36.7856}};

// A window with the shared dialogs, a fixture back end and the property services.
struct PropertyScreenFixture {
    // The services are registered before the controller is fetched, so that they are in place for
    // whatever it looks up. The root window is set before that too, so dialogs opened by the
    // controller have a window to sit on.
    PropertyScreenFixture(QSize size = QSize(1280, 800))
        : timings(Durations::overrideForTesting(shortTimings()))
    {
        Registry::instance().put(new PropertyApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new AgentApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new LookupsApiService(HttpHelper(server.baseUrl())));
        // Without a search both landlords come back, ids 4 and 7. With one, only the exact text
        // "Nje" finds id 4; anything else, stray blanks included, gets a successful empty list.
        server.on("GET", "/api/agent/landlords", [this](const RecordedRequest& r) {
            QJsonArray rows;
            if (!r.hasQueryKey("search") || r.queryValue("search") == "Nje")
                rows.append(QJsonObject{{"id", 4}, {"business_name", "Njeri Properties"}});
            if (!r.hasQueryKey("search"))
                rows.append(QJsonObject{{"id", 7}, {"business_name", "Kamau Holdings Ltd"}});
            return FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{{"data", rows}}}});
        });
        // Any search is answered with the single row 3. Otherwise page 2 starts with id 5 again,
        // the last row of page 1, so ten rows are sent but nine are distinct. Filters don't change
        // the rows, which is why the tests look at the query that was sent.
        server.on("GET", "/api/agent/properties", [this](const RecordedRequest& r) {
            const int page = r.queryValue("page").toInt();
            if (r.hasQueryKey("search"))
                return FixtureResponse::json(200, propertyRows(1, 1, 1, {3}));
            return FixtureResponse::json(200, page == 2 ? propertyRows(2, 2, 9, {5, 6, 7, 8, 9})
                                                         : propertyRows(1, 2, 9, {1, 2, 3, 4, 5}));
        });
        server.on("GET", "/api/agent/properties/1", FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", kRecord}}));
        window.resize(size);
        window.show();
        DialogUtils::setRootWindow(&window);
        Registry::instance().lazyPut<PropertyController>();
        controller = &Registry::instance().find<PropertyController>();
    }
    // Runs before the members are destroyed, so the shared dialogs let go of the window while it
    // still exists.
    ~PropertyScreenFixture() { DialogUtils::setRootWindow(nullptr); }
    // Static because the constructor's initialiser calls it before any member exists. It starts
    // from the current durations and changes just the three waits that the tests would otherwise
    // sit through.
    static Durations shortTimings()
    {
        Durations d = Durations::current();
        d.of<PropertyTimings>().refreshWait = std::chrono::milliseconds(1);
        d.of<PropertyTimings>().listSearchDelay = std::chrono::milliseconds(40);
        d.kit.pickListDebounce = std::chrono::milliseconds(60);
        return d;
    }
    // The list loads in the order the server recorded them, so tests can index them by step.
    // Requests with a "dropdown" key use the same path but don't load the screen's list, and are
    // left out.
    QList<RecordedRequest> lists() const
    {
        QList<RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.method == "GET" && r.path == "/api/agent/properties" && !r.hasQueryKey("dropdown"))
                out << r;
        return out;
    }
    int landlordSearches() const
    {
        int n = 0;
        for (const auto& r : server.requests())
            n += r.path == "/api/agent/landlords" && r.hasQueryKey("search");
        return n;
    }
    // Looks at the list's loading flag alone; an export or a create has its own flag and must be
    // waited for separately.
    bool idle() const { return !controller->isLoading(); }
    // Searches inside the top dialog's content first and then tries the content itself, since a
    // test may want either a part of a dialog or the dialog. Gives null when no dialog is open or
    // it holds no T, so it can serve as a wait condition.
    template <class T>
    T* topContent() const
    {
        ModalHost* h = ModalHost::topDialog(&window);
        return h ? h->content()->findChild<T*>() ? h->content()->findChild<T*>() : qobject_cast<T*>(h->content()) : nullptr;
    }
    // Matches the shown text, the object name or the accessible name, and gives the first hit in
    // the top dialog. It searches the whole host, not just its content. Null means no dialog or no
    // such button yet, so wait for it before clicking.
    QPushButton* topButton(const QString& text) const
    {
        ModalHost* h = ModalHost::topDialog(&window);
        if (!h)
            return nullptr;
        for (auto* b : h->findChildren<QPushButton*>())
            if (b->text() == text || b->objectName() == text || b->accessibleName() == text)
                return b;
        return nullptr;
    }
    // Adding the screen to the layout makes the window its parent, so the window deletes it and
    // the caller gets the pointer just for use. A second screen joins the first in the same
    // layout.
    template <class Screen>
    Screen* show(Screen* screen)
    {
        auto* col = window.layout() ? window.layout() : new QVBoxLayout(&window);
        col->addWidget(screen);
        return screen;
    }

    // Declared first, so the short delays are in force before the other members are built and are
    // released after those are gone.
    Durations::TestOverride timings;
    FixtureHttpServer server;
    RecordingUiBridge ui;
    QWidget window;
    PropertyController* controller = nullptr;
};

// The filters of a query, as a page applies them.
PropertyQuery screenFilter(std::optional<qint64> landlord, std::optional<QString> status, std::optional<QString> type)
{
    PropertyQuery q;
    q.landlordId = landlord;
    q.status = std::move(status);
    q.propertyType = std::move(type);
    return q;
}

TEST(PropertiesScreen, PicksTheLayoutByWidthAndKeepsTheState)
{
    // 1024 is the widest window that still gets the cards; one pixel more, below, must give the
    // table.
    PropertyScreenFixture f(QSize(1024, 800));
    auto* page = f.show(new PropertiesScreen());
    // The cards load the next page as soon as the end shows.
    ASSERT_TRUE(spinUntil([&] { return f.controller->list()->rows().size() == 9 && f.idle(); }));
    EXPECT_FALSE(page->isWide());
    EXPECT_TRUE(page->scaffold()->cards()->isVisible());
    EXPECT_TRUE(page->layoutToggle()->isVisible()); // "All Properties" and its toggle: narrow only
    f.controller->list()->storeFilters(screenFilter({}, {}, QString("land")));

    f.window.resize(1025, 800);
    ASSERT_TRUE(spinUntil([&] { return page->isWide(); }));
    ASSERT_TRUE(spinUntil([&] { return page->scaffold()->table()->isVisible(); }));
    EXPECT_FALSE(page->layoutToggle()->isVisible());
    EXPECT_EQ(page->model()->rowCount(), 9);
    // The filter and the nine rows were set before the resize; finding them after it shows that
    // the switch of layout keeps the controller's state.
    EXPECT_EQ(f.controller->list()->query().propertyType, QString("land"));
}

TEST(PropertiesScreen, CellsBadgesAndTheLoadingRing)
{
    PropertyScreenFixture f;
    auto* page = f.show(new PropertiesScreen());
    ASSERT_TRUE(spinUntil([&] { return page->model()->rowCount() == 5 && f.idle(); }));
    const auto* m = page->model();
    QStringList headers;
    // The model may hold more columns than the table shows, so hidden ones are skipped before the
    // headers are compared.
    for (int c = 0; c < m->columnCount(); ++c)
        if (!page->scaffold()->table()->isColumnHidden(c))
            headers << m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(headers, (QStringList{"PROPERTY NAME", "CODE", "TYPE", "STATUS", "LOCATION", "UNITS", "ACTIONS"}));
    EXPECT_EQ(m->data(m->index(0, 2), Qt::DisplayRole).toString(), "Mixed Use");
    EXPECT_EQ(m->data(m->index(0, 3), Qt::DisplayRole).toString(), "Active");
    // Row 0 is id 1 and active, row 1 is id 2 and inactive, so the two rows check one colour each.
    EXPECT_EQ(m->data(m->index(0, 3), Qt::ForegroundRole).value<QColor>(), QColor(0x2E7D32));
    EXPECT_EQ(m->data(m->index(1, 3), Qt::ForegroundRole).value<QColor>(), QColor(0xC62828));
    EXPECT_EQ(m->data(m->index(0, 4), Qt::DisplayRole).toString(), "Kilimani, Nairobi");
    EXPECT_FALSE(page->scaffold()->tableLoadingRing()->isVisible());
    EXPECT_TRUE(page->scaffold()->pager()->isVisible());
    // A reload keeps the rows with the ring under them.
    fireAndForget(f.controller->refreshProperties(), "test");
    EXPECT_TRUE(page->scaffold()->tableLoadingRing()->isVisible());
    EXPECT_EQ(page->model()->rowCount(), 5);
    ASSERT_TRUE(spinUntil([&] { return f.idle(); }));
}

TEST(PropertiesScreen, TypingSearchesAndTheRowsEndOnTheFieldsText)
{
    PropertyScreenFixture f;
    auto* page = f.show(new PropertiesScreen());
    ASSERT_TRUE(spinUntil([&] { return page->model()->rowCount() == 5 && f.idle(); }));
    // Forgets the requests of the first load, so an empty list below means that no search was sent
    // yet. The registered answers stay.
    f.server.clear();
    QTest::keyClicks(page->searchField(), "Kil");
    // Three keys may start more than one search, so the wait asks for the last request to carry
    // the full text and doesn't count them.
    ASSERT_TRUE(spinUntil([&] { return f.idle() && !f.lists().isEmpty() && f.lists().last().queryValue("search") == "Kil"; }));
    spinFor(80); // the one-second pause (shortened) searches once more, or joins the same search still running
    ASSERT_TRUE(spinUntil([&] { return f.idle(); }));
    EXPECT_EQ(f.lists().last().queryValue("search"), "Kil");
    EXPECT_EQ(page->model()->rowCount(), 1);
    EXPECT_EQ(f.controller->list()->state()->total(), 1);
}

TEST(PropertiesScreen, FiltersResetAndPageSizeSendTheirQueries)
{
    PropertyScreenFixture f;
    auto* page = f.show(new PropertiesScreen());
    ASSERT_TRUE(spinUntil([&] { return page->model()->rowCount() == 5 && f.idle(); }));

    f.server.clear();
    QComboBox* status = page->bars()->box("propertyStatus");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->itemText(0), "All Statuses");
    EXPECT_EQ(page->bars()->box("propertyType"), nullptr) << "the type filter is a chip only";
    status->setCurrentIndex(1);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
    // sends it itself. Without it the filter would look chosen while the signal of a user's choice
    // was missing.
    Q_EMIT status->activated(1);
    // The exact count also shows that one choice sends one request. The indexes below build on it:
    // status is 0, landlord 1, the search 2, Reset 3 and the page size 4.
    ASSERT_TRUE(spinUntil([&] { return f.lists().size() == 1 && f.idle(); }));
    EXPECT_EQ(f.lists()[0].queryValue("status"), "active");
    EXPECT_EQ(f.lists()[0].queryValue("page"), "1");

    // The landlord field's dialog: the full list first, then the choice.
    fireAndForget(page->landlordFilter()->pick(), "test");
    ASSERT_TRUE(spinUntil([&] { return f.topContent<SearchablePickList>() != nullptr; }));
    auto* pick = f.topContent<SearchablePickList>();
    ASSERT_EQ(pick->list()->count(), 3); // "All Landlords" and two landlords
    EXPECT_EQ(pick->list()->item(0)->text(), "All Landlords");
    // The items hold the landlords without the "All Landlords" entry that leads the visible list,
    // so item 0 is landlord 4, shown in row 1.
    Q_EMIT pick->chosen(pick->items().at(0));
    ASSERT_TRUE(spinUntil([&] { return f.lists().size() == 2 && f.idle(); }));
    EXPECT_EQ(f.lists()[1].queryValue("landlord_id"), "4");
    EXPECT_EQ(page->landlordFilter()->text(), "Njeri Properties");

    PropertyQuery withType = f.controller->list()->query();
    withType.propertyType = QString("land");
    // Storing filters sends nothing by itself; the search on the next line carries the type. Were
    // a request sent here, the indexes below would be off by one.
    f.controller->list()->storeFilters(withType);
    runTask(f.controller->list()->search("Kil"));
    page->findChild<QPushButton*>("resetFiltersButton")->click();
    ASSERT_TRUE(spinUntil([&] { return f.lists().size() == 4 && f.idle(); }));
    for (const char* key : {"status", "landlord_id", "property_type"})
        EXPECT_FALSE(f.lists()[3].hasQueryKey(key)) << key;
    EXPECT_EQ(f.lists()[3].queryValue("search"), "Kil") << "Reset leaves the search";
    EXPECT_EQ(status->currentText(), "All Statuses");
    EXPECT_EQ(page->landlordFilter()->text(), "Select");

    page->scaffold()->pager()->state().onPageSizeChanged(20);
    ASSERT_TRUE(spinUntil([&] { return f.lists().size() == 5 && f.idle(); }));
    EXPECT_EQ(f.lists()[4].queryValue("limit"), "20");
}

TEST(PropertiesScreen, EditOpensTheFilledDialogAndDeleteAsksToArchive)
{
    PropertyScreenFixture f;
    // The opener belongs to the controller class and not to this fixture's controller, so it
    // outlives the fixture unless it is emptied, as the last line of the test does.
    PropertyController::setEditDialogOpener([](Property p, PropertyUpdateSource s) -> QCoro::Task<bool> {
        co_return co_await UpdatePropertyDialog::open(std::move(p), s, DialogUtils::rootWindow());
    });
    auto* page = f.show(new PropertiesScreen());
    ASSERT_TRUE(spinUntil([&] { return page->model()->rowCount() == 5 && f.idle(); }));

    // Row 0 is id 1, the one property for which the fixture has a detail answer.
    page->model()->requestRowAction(0, "edit");
    ASSERT_TRUE(spinUntil([&] { return f.topContent<UpdatePropertyDialog>() != nullptr; }));
    auto* dialog = f.topContent<UpdatePropertyDialog>();
    // "Kilimani Heights" comes from the detail record; the list row says "Property 1". So the
    // dialog is filled from the fetched record.
    EXPECT_EQ(dialog->form().name->text(), "Kilimani Heights");
    EXPECT_EQ(dialog->form().cityText->text(), "Kilimani");
    EXPECT_EQ(dialog->form().latitude->text(), "-1.2921");
    EXPECT_EQ(dialog->form().statusBox->currentData().toString(), "active");
    EXPECT_TRUE(f.controller->isLoading()); // the list waits while the dialog is open
    dialog->cancelButton()->click();       // nothing changed: closes without asking
    ASSERT_TRUE(spinUntil([&] { return ModalHost::topDialog(&f.window) == nullptr && f.idle(); }));

    // The question is answered with no, so the archive is asked about but not carried out.
    f.ui.confirmAnswer = false;
    page->_handleMenuSelection("delete", PropertyListItem{.id = 2});
    ASSERT_TRUE(spinUntil([&] { return f.ui.count("confirm") == 1; }));
    EXPECT_EQ(f.ui.shown.last().title, "Archive Property");
    EXPECT_EQ(f.ui.shown.last().message, "Are you sure you want to archive this property? All associated units will also be archived.");

    // A row without an id does nothing: no dialog, no question, no request of
    // its own (the list may still be reloading from the dialog above).
    const int before = f.server.requestCount();
    const int asked = f.ui.count("confirm");
    page->_handleMenuSelection("edit", PropertyListItem{});
    page->_handleMenuSelection("delete", PropertyListItem{});
    spinFor(30);
    EXPECT_EQ(f.ui.count("confirm"), asked);
    EXPECT_EQ(ModalHost::topDialog(&f.window), nullptr);
    const QList<RecordedRequest> requests = f.server.requests();
    for (qsizetype i = before; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].method, "GET") << requests[i].path.toStdString();
        // The trailing slash tells the two apart: a list load goes to /api/agent/properties and
        // may still arrive, while a request for one property continues after the slash.
        EXPECT_FALSE(requests[i].path.startsWith("/api/agent/properties/")) << requests[i].path.toStdString();
    }
    // Empties the opener again, so that later tests in the same process don't open this dialog.
    PropertyController::setEditDialogOpener({});
}

TEST(PropertiesScreen, NarrowCardsLoadTheNextPageOnceAndSwitchToGrid)
{
    PropertyScreenFixture f(QSize(420, 800));
    auto* page = f.show(new PropertiesScreen());
    // Nothing scrolls here: the first cards don't fill the window, so page 2 is asked for without
    // any action of the test.
    ASSERT_TRUE(spinUntil([&] { return f.controller->list()->state()->page() == 2 && f.idle(); }, 8000));
    EXPECT_EQ(page->model()->rowCount(), 9); // row 5 came twice and is shown once
    // One request for each page. The end of the list still shows after page 2, but the page count
    // of 2 must stop further loads.
    EXPECT_EQ(f.lists().size(), 2);
    // The raw type loses its underscore and gets capitals, so "mixed_use" becomes "#MixedUse". The
    // second argument selects the grid form, which has a shorter gap before the bar. Missing
    // values read as "N/A" and "+0".
    EXPECT_EQ(PropertiesScreen::typeLine(PropertyListItem{.propertyType = QString("mixed_use"), .totalUnits = 12}, false),
              "#MixedUse        |  +12");
    EXPECT_TRUE(PropertiesScreen::typeLine(PropertyListItem{}, true).startsWith("#N/A"));
    EXPECT_TRUE(PropertiesScreen::typeLine(PropertyListItem{}, true).endsWith("| +0"));
    // Cards show the location only in grid mode, and the type line of their mode.
    const int location = 4;
    const QModelIndex type = page->model()->index(0, 2);
    EXPECT_FALSE(page->model()->index(0, location).data(ColumnModelBase::OnCardRole).toBool());
    EXPECT_TRUE(type.data(ColumnModelBase::CardTextRole).toString().contains("        |  +"));

    EXPECT_EQ(page->placeholders()->findChildren<QWidget*>("shimmerCard").size(), 4);
    // The switch must reach three places at once: the placeholders, the toggle's text and the
    // roles by which the model tells a card what to show. The rows stay loaded.
    page->setGrid(true);
    EXPECT_EQ(page->placeholders()->findChildren<QWidget*>("shimmerCard").size(), 3);
    EXPECT_EQ(page->layoutToggle()->text(), "Show List");
    EXPECT_EQ(page->model()->rowCount(), 9);
    EXPECT_TRUE(page->model()->index(0, location).data(ColumnModelBase::OnCardRole).toBool());
    // The index is fetched anew and not taken from "type", since a plain QModelIndex isn't meant
    // to be kept across changes of the model.
    EXPECT_TRUE(page->model()->index(0, 2).data(ColumnModelBase::CardTextRole).toString().contains("    | +"));
    EXPECT_EQ(page->placeholders()->shimmer()->duration(), 1300);

    // The type sheet: the chip shows the raw value once set.
    QPushButton* typeChip = page->bars()->chip("propertyType");
    ASSERT_NE(typeChip, nullptr);
    typeChip->click();
    // The sheet offers the readable label "Mixed Use", while the query and then the chip carry the
    // raw "mixed_use".
    ASSERT_TRUE(spinUntil([&] { return f.topButton("Mixed Use") != nullptr; }));
    f.topButton("Mixed Use")->click();
    ASSERT_TRUE(spinUntil([&] { return f.idle() && f.lists().last().queryValue("property_type") == "mixed_use"; }));
    ASSERT_TRUE(spinUntil([&] { return typeChip->text().startsWith("mixed_use"); }));
    EXPECT_TRUE(page->bars()->chip("propertyLandlord")->text().startsWith("Landlord"));
}

TEST(PropertyExportDialog, ListsTheFiltersInOrder)
{
    PropertyScreenFixture f;
    // Loads the landlords first, because the dialog's options turn a landlord id into a name from
    // that list.
    runTask(f.controller->loadFilterData());
    struct Case {
        std::optional<qint64> landlord;
        std::optional<QString> status, type;
        QList<QPair<QString, QString>> lines;
    };
    // Lines appear for set filters only, in the order landlord, status, type. Landlord 99 isn't
    // among those loaded, so its line stays but with an empty name.
    for (const auto& c : {Case{{}, {}, {}, {}},
                          Case{{}, QString("active"), {}, {{"• Status:", "active"}}},
                          Case{99, {}, {}, {{"• Landlord:", ""}}},
                          Case{4, QString("inactive"), QString("mixed_use"),
                               {{"• Landlord:", "Njeri Properties"}, {"• Status:", "inactive"}, {"• Property Type:", "mixed_use"}}}}) {
        f.controller->list()->storeFilters(screenFilter(c.landlord, c.status, c.type));
        const auto o = PropertyExportDialog::options(*f.controller);
        EXPECT_EQ(o.appliedFilters, c.lines);
        EXPECT_EQ(o.noFiltersText, "• No filters applied (all properties)");
        EXPECT_EQ(o.formats.first().label, "Excel (.xlsx)");
    }
}

TEST(PropertyExportDialog, CsvIsRequestedNamedLocallyAndSaved)
{
    PropertyScreenFixture f;
    QTemporaryDir dir;
    // Stands for the folder a user would pick in the save dialog; the file really is written
    // there, and the temporary folder goes with the test.
    f.ui.saveFolder = dir.path();
    f.server.on("GET", "/api/agent/properties/export", [](const RecordedRequest&) {
        auto r = FixtureResponse::text(200, "Property Code,Unit\r\nPRP-0001,A1\r\n", "text/csv");
        // The answer proposes a name with folder parts. The checks below expect the app's own
        // "property-units-" name instead, so nothing of this header may show up in the saved
        // file's name.
        r.headers.append(qMakePair(QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"../../evil.sh\"")));
        // Keeps the answer back long enough for the exporting state and the disabled button to be
        // seen.
        r.delayMs = 100;
        return r;
    });
    auto* screen = f.show(new PropertiesScreen());
    ASSERT_TRUE(spinUntil([&] { return f.idle(); }));
    // Puts a search on the list before the export; the exact query compared below shows that the
    // search isn't passed on to it.
    fireAndForget(f.controller->list()->search("Kil"), "test");
    ASSERT_TRUE(spinUntil([&] { return f.idle(); }));

    screen->downloadButton()->click();
    ASSERT_TRUE(spinUntil([&] { return f.topButton("downloadNowButton") != nullptr; }));
    auto* formats = ModalHost::topDialog(&f.window)->findChild<QComboBox*>("exportFormatField");
    ASSERT_NE(formats, nullptr);
    EXPECT_EQ(formats->currentText(), "Excel (.xlsx)");
    // Chosen by its data and not by its label, since the data is what the request sends as format.
    formats->setCurrentIndex(formats->findData("csv"));
    f.topButton("downloadNowButton")->click();
    ASSERT_TRUE(spinUntil([&] { return f.controller->isExporting(); }));
    EXPECT_FALSE(screen->downloadButton()->isEnabled());
    ASSERT_TRUE(spinUntil([&] { return !f.controller->isExporting(); }));
    EXPECT_TRUE(screen->downloadButton()->isEnabled());

    const RecordedRequest sent = f.server.lastRequest();
    EXPECT_EQ(sent.path, "/api/agent/properties/export");
    EXPECT_EQ(sent.query, (QList<QPair<QString, QString>>{{"download", "true"}, {"format", "csv"}}));
    ASSERT_EQ(f.ui.messages("save").size(), 1);
    const QString proposed = f.ui.messages("save")[0];
    EXPECT_TRUE(proposed.startsWith("property-units-" + QDate::currentDate().toString("yyyy-MM-dd") + "-")) << proposed.toStdString();
    // The proposed name has no ending; ".csv" is added when saving, following the chosen format.
    QFile saved(dir.filePath(proposed + ".csv"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().startsWith("Property Code"));
    EXPECT_TRUE(f.ui.messages("success").first().startsWith("Downloaded property-units-"));
}

TEST(PropertyExportDialog, FailuresShowTheirTexts)
{
    PropertyScreenFixture f;
    struct Case {
        FixtureResponse answer;
        QString title, text;
    };
    // The error text depends on the body. A message text from the server is shown as it is, a JSON
    // body without one gives the plain "Download failed", and an empty body or a message that
    // isn't text falls back to the status number.
    for (const auto& c : {Case{FixtureResponse::json(422, QByteArray(R"({"message": "format must be one of: excel"})")), "Error",
                               "format must be one of: excel"},
                          Case{FixtureResponse::json(500, QByteArray(R"({"success": false})")), "Error", "Download failed"},
                          Case{FixtureResponse::text(404, ""), "Error", "Download failed with status 404"},
                          Case{FixtureResponse::json(400, QByteArray(R"({"message": 5})")), "Error", "Download failed with status 400"}}) {
        f.server.on("GET", "/api/agent/properties/export", c.answer);
        // The same recorder serves all the cases, so it is cleared before each one; otherwise the
        // count of one error would fail from the second case on.
        f.ui.shown.clear();
        EXPECT_FALSE(runTask(f.controller->downloadProperties("pdf")));
        ASSERT_EQ(f.ui.count("error"), 1);
        // Other calls, such as hiding the loading layer, may be recorded next to the error, so the
        // entry is found by its kind and not by its position.
        const auto shown = std::find_if(f.ui.shown.begin(), f.ui.shown.end(), [](auto& s) { return s.kind == "error"; });
        EXPECT_EQ(shown->title, c.title);
        EXPECT_EQ(shown->message, c.text);
        EXPECT_FALSE(f.controller->isExporting());
        EXPECT_GE(f.ui.count("hideLoading"), 1);
    }
    // A cancelled save shows nothing; a failed write is an error, never "Downloaded".
    f.server.on("GET", "/api/agent/properties/export", FixtureResponse::text(200, "a,b\r\n", "text/csv"));
    f.ui.shown.clear();
    // With no folder set, the save counts as cancelled by the user: the download fails quietly,
    // with neither an error nor a success.
    f.ui.saveFolder.reset();
    EXPECT_FALSE(runTask(f.controller->downloadProperties("csv")));
    EXPECT_EQ(f.ui.count("error") + f.ui.count("success"), 0);
    // The request succeeds but the folder doesn't exist, so the failure comes from writing the
    // file.
    f.ui.saveFolder = QStringLiteral("/nonexistent-folder/x");
    EXPECT_FALSE(runTask(f.controller->downloadProperties("csv")));
    ASSERT_EQ(f.ui.count("error"), 1);
    EXPECT_TRUE(f.ui.messages("error")[0].startsWith("Failed to download properties: "));
    EXPECT_EQ(f.ui.count("success"), 0);
}

// ---- forms ----

struct CheckCase {
    const char* name;
    // A short key that the test maps to a field of the form. Any key it doesn't list ends up at
    // the longitude.
    const char* field;
    QString text;
    QString message;
};

class PropertyFormCheckTest : public ::testing::TestWithParam<CheckCase> {};

// Sets the text and validates by hand, then compares the message; an empty message means the value
// passed.
TEST_P(PropertyFormCheckTest, AtTheBoundaries)
{
    const auto& c = GetParam();
    PropertyScreenFixture f;
    PropertyForm form(PropertyForm::Kind::createDialog, f.controller);
    TextField* field = QString(c.field) == "name" ? form.name
                       : QString(c.field) == "code" ? form.code
                       : QString(c.field) == "postal" ? form.postalCode
                       : QString(c.field) == "lat" ? form.latitude
                                                    : form.longitude;
    field->setText(c.text);
    field->validate();
    EXPECT_EQ(field->message(), c.message);
}

// Each limit is tried on its last good and first bad value. Lengths count after trimming: 190
// letters with two blanks on each side are 194 characters and still pass, while blanks alone count
// as a missing name. Degrees include both ends, 90 and -90, and the coordinate fields may stay
// empty.
INSTANTIATE_TEST_SUITE_P(
    Dialog, PropertyFormCheckTest,
    ::testing::Values(CheckCase{"name190", "name", QString(190, 'a'), ""},
                      CheckCase{"name191", "name", QString(191, 'a'), "Must not exceed 190 characters"},
                      CheckCase{"nameSpaces", "name", "  " + QString(190, 'a') + "  ", ""},
                      CheckCase{"nameBlank", "name", "   ", "Property name is required"},
                      CheckCase{"code64", "code", QString(64, 'c'), ""},
                      CheckCase{"code65", "code", QString(65, 'c'), "Must not exceed 64 characters"},
                      CheckCase{"postal20", "postal", QString(20, '1'), ""},
                      CheckCase{"postal21", "postal", QString(21, '1'), "Must not exceed 20 characters"},
                      CheckCase{"lat90", "lat", "90", ""},
                      CheckCase{"latMinus90", "lat", "-90", ""},
                      CheckCase{"lat90point5", "lat", "90.5", "Must be between -90 and 90"},
                      CheckCase{"latNineDecimals", "lat", "1.123456789", "Must not exceed 8 decimal places"},
                      CheckCase{"latEightDecimals", "lat", "1.12345678", ""},
                      CheckCase{"latLetters", "lat", "abc", "Must be a valid decimal number"},
                      CheckCase{"latEmpty", "lat", "", ""},
                      CheckCase{"lngMinus180", "lng", "-180", ""},
                      CheckCase{"lng180point1", "lng", "180.1", "Must be between -180 and 180"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PropertyForms, CountyChangeClearsTheCityAndBodiesCarryEveryKey)
{
    PropertyScreenFixture f;
    PropertyForm form(PropertyForm::Kind::createDialog, f.controller);
    EXPECT_FALSE(form.cityBox->isEnabled());
    EXPECT_EQ(form.cityBox->placeholderText(), "Select county first");
    EXPECT_EQ(form.countyBox->count(), 47);
    form.countyBox->setCurrentIndex(form.countyBox->findData("Nairobi"));
    EXPECT_EQ(form.cityBox->count(), 50);
    form.cityBox->setCurrentIndex(form.cityBox->findData("Kilimani"));
    form.countyBox->setCurrentIndex(form.countyBox->findData("Kiambu"));
    // "Kilimani" belongs to Nairobi, so the change to Kiambu must drop it. Otherwise the form
    // could send a city that doesn't lie in its county.
    EXPECT_EQ(form.cityBox->currentIndex(), -1);
    form.city->validate();
    EXPECT_EQ(form.city->message(), "City is required");

    form.name->setText("  Ruaka Gardens ");
    form.latitude->setText("");
    const QJsonObject body = form.body();
    // Eleven keys are null below; with the name, the county and the country that makes 14. Unset
    // values are sent as null and not left out.
    EXPECT_EQ(body.size(), 14);
    EXPECT_EQ(body["property_name"], "Ruaka Gardens");
    for (const char* key : {"property_code", "description", "landlord_id", "property_type", "status", "address_line1",
                            "address_line2", "city", "postal_code", "gps_latitude", "gps_longitude"})
        EXPECT_TRUE(body[key].isNull()) << key;
    EXPECT_EQ(body["county"], "Kiambu");
    EXPECT_EQ(body["country"], "Kenya");

    // The page form adds the unit count to the same body, hence 15 keys. Its text is trimmed
    // before it is read, so " 0 " is the number 0, and zero is allowed, while a negative number, a
    // fraction and an empty field are not.
    PropertyForm page(PropertyForm::Kind::createPage, f.controller);
    page.totalUnits->setText(" 0 ");
    EXPECT_TRUE(page.totalUnits->validate());
    EXPECT_EQ(page.body()["total_units"], 0);
    EXPECT_EQ(page.body().size(), 15);
    for (const char* bad : {"-1", "2.5", ""}) {
        page.totalUnits->setText(bad);
        page.totalUnits->validate();
        EXPECT_FALSE(page.totalUnits->message().isEmpty()) << bad;
    }
    page.name->setText(QString(300, 'n'));
    EXPECT_TRUE(page.name->validate()); // the page has no length limit

    PropertyForm edit(PropertyForm::Kind::editDialog, f.controller, Property::fromJson(kRecord));
    edit.cityText->setText("  ");
    edit.postalCode->setText("");
    const QJsonObject edited = edit.body();
    EXPECT_EQ(edited.size(), 14);
    // In the edit form a city of blanks is trimmed to an empty text and sent as such, while an
    // emptied postal code is sent as null.
    EXPECT_EQ(edited["city"], "");
    EXPECT_TRUE(edited["postal_code"].isNull());
    EXPECT_EQ(edited["landlord_id"], 4);
    EXPECT_EQ(edited["gps_latitude"].toDouble(), -1.2921);
}

TEST(AddPropertyDialog, CancelAsksOnlyWhenSomethingWasEntered)
{
    PropertyScreenFixture f;
    struct Case {
        QString typed;
        bool asks;
    };
    // Blanks alone don't count as input, so the dialog closes at once for them as it does for
    // nothing typed.
    for (const auto& c : {Case{"", false}, Case{"   ", false}, Case{"x", true}}) {
        auto* dialog = new AddPropertyDialog(f.controller, &f.window);
        fireAndForget(FormDialog::open(dialog, &f.window), "test");
        ASSERT_TRUE(spinUntil([&] { return f.topContent<AddPropertyDialog>() == dialog; }));
        dialog->form().description->setText(c.typed);
        dialog->cancelButton()->click();
        if (c.asks) {
            ASSERT_TRUE(spinUntil([&] { return f.topButton("Discard") != nullptr; }));
            // Goes through both answers: keeping must bring back the same dialog with its text,
            // and then a second close, this time with the close button, is answered with Discard.
            f.topButton("Keep Editing")->click();
            ASSERT_TRUE(spinUntil([&] { return f.topContent<AddPropertyDialog>() == dialog; }));
            EXPECT_EQ(dialog->form().description->text(), "x");
            ASSERT_TRUE(spinUntil([&] { return ModalHost::openHosts(&f.window).size() == 1; }));
            // The answer reaches the dialog a turn after the question's layer went.
            ASSERT_TRUE(spinUntil([&] {
                // Presses close again on each check until the question appears, because an early
                // press may come before the dialog has its first answer. Once the question is open
                // there are two hosts, and the pressing stops.
                if (ModalHost::openHosts(&f.window).size() == 1)
                    dialog->closeButton()->click();
                return f.topButton("Discard") != nullptr;
            }));
            f.topButton("Discard")->click();
        }
        ASSERT_TRUE(spinUntil([&] { return ModalHost::topDialog(&f.window) == nullptr; })) << c.typed.toStdString();
    }
}

TEST(AddPropertyScreen, TheBackRequestAsksBeforeTheTypedInputGoes)
{
    PropertyScreenFixture f;
    EXPECT_FALSE(BackGuard::active());
    auto* page = f.show(new AddPropertyScreen(&f.window));
    page->show();
    // Takes the handler the way a back request would find it and calls it directly, so no key or
    // gesture of the platform has to be imitated.
    const BackGuard::Handler held = BackGuard::active();
    ASSERT_TRUE(held);
    page->form().description->setText("Two blocks by the road");
    fireAndForget(held(), "test");
    ASSERT_TRUE(spinUntil([&] { return f.topButton("Keep Editing") != nullptr; }));
    f.topButton("Keep Editing")->click();
    ASSERT_TRUE(spinUntil([&] { return ModalHost::topDialog(&f.window) == nullptr; }));
    EXPECT_EQ(page->form().description->text(), "Two blocks by the road");
    // Deleting the page must also take its guard away; a handler left behind would act on a page
    // that no longer exists.
    delete page;
    EXPECT_FALSE(BackGuard::active());
}

TEST(AddPropertyDialog, OnePressSendsOneRequestAndARefusalKeepsEveryValue)
{
    PropertyScreenFixture f;
    f.server.on("POST", "/api/agent/properties", [](const RecordedRequest&) {
        auto r = FixtureResponse::json(422, QByteArray(R"({"success": false, "message": "Property code is already in use"})"));
        // Holds the first request open while the second press arrives; with an instant answer the
        // test could not show that the press is ignored during the sending.
        r.delayMs = 100;
        return r;
    });
    auto* dialog = new AddPropertyDialog(f.controller, &f.window);
    fireAndForget(FormDialog::open(dialog, &f.window), "test");
    ASSERT_TRUE(spinUntil([&] { return f.topContent<AddPropertyDialog>() == dialog; }));
    PropertyForm& form = dialog->form();
    form.name->setText("Test Gardens");
    form.code->setText("PRP-0001");
    form.typeBox->setCurrentIndex(0);
    form.statusBox->setCurrentIndex(0);
    // The county comes first, since the city box has no "Kilimani" to find until Nairobi's cities
    // are loaded into it.
    form.countyBox->setCurrentIndex(form.countyBox->findData("Nairobi"));
    form.cityBox->setCurrentIndex(form.cityBox->findData("Kilimani"));
    dialog->submitButton()->click();
    dialog->submitButton()->click();
    // Waits for both the end of the sending and the error message, as one may come before the
    // other.
    ASSERT_TRUE(spinUntil([&] { return !f.controller->isCreating() && f.ui.count("error") == 1; }));
    int posts = 0;
    for (const auto& r : f.server.requests())
        posts += r.method == "POST";
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(f.ui.messages("error")[0], "An error occurred while creating property: Property code is already in use");
    // The refused dialog must still be the same object on top, not a new one filled with the old
    // values.
    EXPECT_EQ(f.topContent<AddPropertyDialog>(), dialog);
    EXPECT_EQ(form.name->text(), "Test Gardens");
    EXPECT_EQ(form.cityBox->currentData().toString(), "Kilimani");
    const QJsonObject sent = f.server.lastRequest().jsonBody();
    EXPECT_EQ(sent["city"], "Kilimani");
    EXPECT_TRUE(sent["landlord_id"].isNull());
}

TEST(UpdatePropertyDialog, AnEditPutBackUnchangedClosesWithoutAsking)
{
    PropertyScreenFixture f;
    auto* dialog = new UpdatePropertyDialog(f.controller, Property::fromJson(kRecord), PropertyUpdateSource::table, &f.window);
    fireAndForget(FormDialog::open(dialog, &f.window), "test");
    ASSERT_TRUE(spinUntil([&] { return f.topContent<UpdatePropertyDialog>() == dialog; }));
    // One letter more is a real change. Taking it back must clear the state, so the form is
    // compared with the record it started from and doesn't just remember that something was typed.
    dialog->form().name->setText("Kilimani Heightsx");
    EXPECT_TRUE(dialog->_hasUnsavedChanges());
    // The added blanks are trimmed before the comparison, so they don't count as a change.
    dialog->form().name->setText(" Kilimani Heights  ");
    dialog->form().latitude->setText("-1.2921");
    EXPECT_FALSE(dialog->_hasUnsavedChanges());
    dialog->cancelButton()->click();
    ASSERT_TRUE(spinUntil([&] { return ModalHost::topDialog(&f.window) == nullptr; }));
}

TEST(LandlordPicker, SearchesOnceTrimmedKeepsTheChosenNameAndCancelsOnClose)
{
    PropertyScreenFixture f;
    // Loads the landlords first: the field is given just the id 7 and takes the name to show from
    // that list.
    runTask(f.controller->loadFilterData());
    auto& field = *f.show(new LandlordPickerField(LandlordPickerField::Host::editDialog, f.controller));
    field.setLandlordId(7);
    EXPECT_EQ(field.text(), "Kamau Holdings Ltd");
    {
        // The chosen name reads dark, also under the window's sheet, which gives buttons white text.
        field.window()->setStyleSheet(ThemeController::current().styleSheet());
        field.setLandlordId(7);
        spinFor(10);
        // Draws the field on white and counts the pixels with a grey value below 70. White letters
        // would leave next to none, so more than 40 means that the name stands out.
        QImage shot(field.size(), QImage::Format_RGB32);
        shot.fill(Qt::white);
        field.render(&shot);
        int dark = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                dark += qGray(shot.pixel(x, y)) < 70 ? 1 : 0;
        EXPECT_GT(dark, 40) << "the chosen landlord cannot be read";
        // Takes the sheet off again, so the steps below run in a plain window.
        field.window()->setStyleSheet(QString());
    }

    fireAndForget(field.pick(), "test");
    ASSERT_TRUE(spinUntil([&] { return f.topContent<SearchablePickList>() != nullptr; }));
    auto* pick = f.topContent<SearchablePickList>();
    // Two entries and not three: the edit dialog's picker has no "All Landlords" entry, unlike the
    // filter on the list screen.
    EXPECT_EQ(pick->list()->count(), 2);
    // The keys come faster than the 60 ms delay, so " Nje " with its outer blanks must end in one
    // search for "Nje".
    QTest::keyClicks(pick->searchField(), " Nj");
    QTest::keyClick(pick->searchField(), Qt::Key_E);
    QTest::keyClick(pick->searchField(), Qt::Key_Space);
    ASSERT_TRUE(spinUntil([&] { return f.landlordSearches() == 1 && !pick->isLoading(); }));
    // Twice the delay, so a second search started by the last blank would have been sent by now.
    spinFor(120);
    EXPECT_EQ(f.landlordSearches(), 1);
    RecordedRequest search;
    for (const auto& r : f.server.requests())
        if (r.hasQueryKey("search"))
            search = r;
    EXPECT_EQ(search.queryValue("search"), "Nje");
    EXPECT_EQ(field.text(), "Kamau Holdings Ltd"); // results stay in the dialog

    QTest::keyClicks(pick->searchField(), "zz");
    ModalHost::topDialog(&f.window)->finish(ModalHost::Dismissed); // closed before the delay ran out
    ASSERT_TRUE(spinUntil([&] { return ModalHost::topDialog(&f.window) == nullptr; }));
    // Longer than the 60 ms delay, so the search for the added "zz" would show up if closing the
    // dialog hadn't cancelled it.
    spinFor(150);
    EXPECT_EQ(f.landlordSearches(), 1);
    EXPECT_EQ(field.landlordId(), 7);
    // The search found one landlord, but the controller still holds both, so results of the dialog
    // don't replace its list.
    EXPECT_EQ(f.controller->landlords().size(), 2);

    // The create forms' no-landlord state, once their own load found none.
    f.server.on("GET", "/api/agent/landlords",
                FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{{"data", QJsonArray{}}}}}));
    runTask(f.controller->loadFilterData());
    LandlordPickerField create(LandlordPickerField::Host::createDialog, f.controller);
    // An empty list alone isn't taken as "none": until the form reports its load as finished, the
    // field keeps inviting a choice.
    EXPECT_EQ(create.text(), "Select landlord");
    create.setLandlordsLoaded(true);
    EXPECT_EQ(create.text(), "No landlords available");
    EXPECT_FALSE(create.isEnabled());

    // In a create form the state is the error line under the field, which a submit's checks keep and do not block on.
    PropertyForm form(PropertyForm::Kind::createDialog, f.controller);
    EXPECT_EQ(form.landlord->message(), "");
    form.landlordPicker->setLandlordsLoaded(true);
    EXPECT_EQ(form.landlord->message(), "Please create at least one landlord first");
    // The message stays although validate() says yes, since the landlord may be left out and a
    // submit must go through without one.
    EXPECT_TRUE(form.landlord->validate());
    EXPECT_EQ(form.landlord->message(), "Please create at least one landlord first");
}

} // namespace
