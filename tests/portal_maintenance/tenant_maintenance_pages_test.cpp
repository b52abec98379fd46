/*
 * Runs the tenant's maintenance screens and the form for a new request in a real window, with a
 * local HTTP server behind them and a recorder for the messages. TenantPagesFixture sets up the
 * service, the list route and a short search pause; TenantFormFixture adds the property list and
 * opens the form. The tests act through widgets and the controller, let the event loop run until a
 * condition holds, then compare texts, visibility and requests. The dialogs' root window, the
 * router's root and the file picker are shared state, so the code that sets one also resets it.
 */
#include "foundation/async.h"
#include "foundation/config/durations.h"
#include "foundation/list/detail_state.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "maintenance/api/maintenance_attachments.h"
#include "portal_maintenance/controllers/tenant_maintenance_controller.h"
#include "portal_maintenance/screens/tenant_add_maintenance_request_dialog.h"
#include "portal_maintenance/screens/tenant_maintenance_details_screen.h"
#include "portal_maintenance/screens/tenant_maintenance_screen.h"
#include "portal_maintenance/tenant_maintenance_timings.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "tenant_portal/api/tenant_api_service.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_field.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/unified_table_pagination.h"

#include <QAction>
#include <QComboBox>
#include <QJsonArray>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

QJsonObject tpRow(int id)
{
    return {{"id", id}, {"title", QStringLiteral("Request %1").arg(id)}, {"property_name", "Westlands Court"},
            {"status", "pending"}, {"priority", "medium"}, {"requested_at", "2026-03-05T10:00:00Z"}};
}

// Pages of `total` rows, five a page; a search finds one row.
FixtureResponse tpAnswer(const RecordedRequest& r, int total)
{
    // A request without a page gives 0 here and is read as page 1. The test of the back button
    // relies on it when it passes an empty RecordedRequest.
    const int page = std::max(1, r.queryValue("page").toInt());
    QJsonArray rows;
    if (r.hasQueryKey("search")) {
        rows.append(tpRow(99));
        total = 1;
    } else {
        for (int i = (page - 1) * 5; i < std::min(total, page * 5); ++i)
            rows.append(tpRow(i + 1));
    }
    const QJsonObject pagination{{"page", page}, {"limit", 5}, {"total", total}, {"totalPages", std::max(1, (total + 4) / 5)}};
    return FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{{"data", rows}, {"pagination", pagination}}}});
}

// A load of the request list runs.
bool tpLoading(const TenantMaintenanceController& c) { return c.requests()->state()->isBusy(); }

// Members are destroyed in reverse order, so the window and the screens in it go before the bridge
// and the server they talk to. The duration override is built first, before any screen can start a
// pause, and is given up last.
struct TenantPagesFixture {
    explicit TenantPagesFixture(QSize size = QSize(1280, 900)) : timings(Durations::overrideForTesting(shortTimings()))
    {
        Registry::instance().put(new TenantApiService(HttpHelper(server.baseUrl())));
        // total is read when a request comes in, so a test may set it between building the fixture
        // and showing the list.
        server.on("GET", "/api/tenant/maintenance", [this](const RecordedRequest& r) { return tpAnswer(r, total); });
        window.resize(size);
        // The window is really shown, because isVisible() is false for a child of a hidden window.
        window.show();
        DialogUtils::setRootWindow(&window);
    }
    ~TenantPagesFixture() { DialogUtils::setRootWindow(nullptr); }
    static Durations shortTimings()
    {
        // Starts from the durations in force and shortens just the pause of the search field to 60
        // ms; the waits of 150 ms below are measured against it.
        Durations d = Durations::current();
        d.of<TenantMaintenanceTimings>().searchPause = std::chrono::milliseconds(60);
        return d;
    }
    TenantMaintenanceScreen* showList()
    {
        auto* col = window.layout() ? window.layout() : new QVBoxLayout(&window);
        auto* page = new TenantMaintenanceScreen();
        col->addWidget(page);
        // Waits for rows as well as for an idle state, as the state could be idle before the load
        // starts. A list with no rows would run into the time limit here.
        spinUntil([&] { return !tpLoading(*page->controller()) && page->model()->rowCount() > 0; });
        return page;
    }
    // GET alone is counted, because a create is a POST to the same path.
    QList<RecordedRequest> lists() const
    {
        QList<RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.method == "GET" && r.path == "/api/tenant/maintenance")
                out << r;
        return out;
    }

    Durations::TestOverride timings;
    FixtureHttpServer server;
    RecordingUiBridge ui;
    QWidget window;
    int total = 23;
};

} // namespace

TEST(TenantMaintenanceList, WideFrom1025WithPagerNarrowBelowWithTheFloatingButton)
{
    TenantPagesFixture f(QSize(1025, 900));
    TenantMaintenanceScreen* page = f.showList();
    // The count is the rows shown, without a singular form, beside the list's total.
    EXPECT_EQ(page->countLabel()->text(), "5 of 23 requests");
    EXPECT_EQ(page->pager()->summaryText(), "Showing 1 to 5 of 23 entries");
    runTask(page->controller()->goToPage(5));
    EXPECT_EQ(page->pager()->summaryText(), "Showing 21 to 23 of 23 entries");
    EXPECT_EQ(page->countLabel()->text(), "3 of 23 requests");
    // Going from 1025 to 1024 crosses the limit, so the one screen must swap table and pager for
    // cards and button while it is open.
    for (const auto& [width, wide] : QList<QPair<int, bool>>{{1025, true}, {1024, false}}) {
        SCOPED_TRACE(width);
        f.window.resize(width, 900);
        ASSERT_TRUE(spinUntil([&] { return page->isWide() == wide; }));
        EXPECT_EQ(page->table()->isVisible(), wide);
        EXPECT_EQ(page->pager()->isVisible(), wide);
        EXPECT_EQ(page->cards()->isVisible(), !wide);
        EXPECT_EQ(page->addButton()->isVisible(), !wide);
    }
}

TEST(TenantMaintenanceList, OnePageShowsNoPagerAndOneRowReadsOneRequests)
{
    TenantPagesFixture f;
    f.total = 1;
    TenantMaintenanceScreen* page = f.showList();
    EXPECT_EQ(page->countLabel()->text(), "1 requests");
    EXPECT_FALSE(page->pager()->isVisible());
}

TEST(TenantMaintenanceList, CellsFallBackToNAAndUrgentShowsRed)
{
    TenantMaintenanceTableModel model(TenantMaintenanceScreen::columns());
    EXPECT_EQ(model.columnCount(), 7);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "REQUEST ID");
    // A record with just a priority and a status. Capitals and underscores in the stored words
    // don't reach the reader: URGENT becomes Urgent and in_progress becomes In Progress.
    model.setRows({MaintenanceListItem::fromJson(QJsonObject{{"priority", "URGENT"}, {"status", "in_progress"}})});
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), "#N/A");
    EXPECT_EQ(model.data(model.index(0, 1), Qt::DisplayRole).toString(), "N/A");
    EXPECT_EQ(model.data(model.index(0, 2), Qt::DisplayRole).toString(), "N/A");
    EXPECT_EQ(model.data(model.index(0, 3), Qt::DisplayRole).toString(), "Urgent");
    EXPECT_EQ(model.data(model.index(0, 4), Qt::DisplayRole).toString(), "In Progress");
    EXPECT_EQ(model.data(model.index(0, 5), Qt::DisplayRole).toString(), "N/A");
    const QColor urgent = model.data(model.index(0, 3), Qt::ForegroundRole).value<QColor>();
    // Compares red with green by a margin of 60, so the test holds for various reds and fails for
    // grey.
    EXPECT_GT(urgent.red(), urgent.green() + 60);
    // A card handles gaps in another way than the table: a missing title reads N/A, but a missing
    // property or date stays empty.
    const QVariantMap card = TenantMaintenanceScreen::cardValues(MaintenanceListItem::fromJson(QJsonObject{{"id", 4}}));
    EXPECT_EQ(card.value("title").toString(), "N/A");
    EXPECT_TRUE(card.value("property").toString().isEmpty());
    EXPECT_TRUE(card.value("requested").toString().isEmpty());
}

TEST(TenantMaintenanceList, OneSearchPerPauseAndTheClearIconReloadsOnceWithoutFilters)
{
    TenantPagesFixture f;
    TenantMaintenanceScreen* page = f.showList();
    page->controller()->setSelectedStatus(QStringLiteral("pending"));
    runTask(page->controller()->applyFilters());
    const int before = f.lists().size();
    page->wideSearch()->setFocus();
    // The three keys are meant to come faster than the 60 ms pause, so they end in one request for
    // the whole word.
    QTest::keyClicks(page->wideSearch(), "tap");
    // Moving the caret restarts nothing.
    QTest::keyClick(page->wideSearch(), Qt::Key_Left);
    ASSERT_TRUE(spinUntil([&] { return f.lists().size() == before + 1 && !tpLoading(*page->controller()); }));
    // Well over the 60 ms pause, so a second request would have been sent by now.
    spinFor(150);
    EXPECT_EQ(f.lists().size(), before + 1);
    EXPECT_EQ(f.lists().last().queryValue("search"), "tap");
    EXPECT_EQ(page->countLabel()->text(), "1 requests");

    QAction* clear = page->wideSearch()->findChild<QAction*>("searchClearAction");
    ASSERT_NE(clear, nullptr);
    clear->trigger();
    ASSERT_TRUE(spinUntil([&] { return f.lists().size() == before + 2 && !tpLoading(*page->controller()); }));
    spinFor(150);
    EXPECT_EQ(f.lists().size(), before + 2);
    EXPECT_FALSE(f.lists().last().hasQueryKey("search"));
    EXPECT_FALSE(f.lists().last().hasQueryKey("status"));
    EXPECT_FALSE(page->controller()->selectedStatus());
}

TEST(TenantMaintenanceList, NarrowCardsAppendTheNextPageAndTheFilterDotFollowsTheFilters)
{
    TenantPagesFixture f(QSize(800, 900));
    TenantMaintenanceScreen* page = f.showList();
    ASSERT_FALSE(page->isWide());
    // The cards load the next pages while they do not fill the view.
    Q_EMIT page->cards()->nearEnd();
    // At least 10, not exactly 10, as the cards may have asked for further pages by themselves.
    ASSERT_TRUE(spinUntil([&] { return page->model()->rowCount() >= 10 && !tpLoading(*page->controller()); }))
        << page->model()->rowCount();
    EXPECT_GE(page->controller()->requests()->state()->page(), 2);
    EXPECT_EQ(page->model()->index(9, 0).data(Qt::AccessibleDescriptionRole).toString(), "maintenance-card-10");

    EXPECT_FALSE(page->scaffold()->filtersActive());
    // The task ends when the sheet closes, so awaiting it here would block the steps below. It is
    // kept and run after the click on clear all.
    QCoro::Task<void> sheet = page->openFilterSheet();
    QComboBox* status = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (status = page->window()->findChild<QComboBox*>("tenantMaintenanceSheetStatus")) != nullptr; }));
    auto* clearAll = page->window()->findChild<QPushButton*>("tenantMaintenanceClearAll");
    ASSERT_NE(clearAll, nullptr);
    // isHidden() reads the button's own flag, whereas isVisible() would also be false while a
    // parent isn't shown.
    EXPECT_TRUE(clearAll->isHidden());
    // setCurrentIndex() doesn't emit activated, which Qt keeps for a choice by the user, so the
    // test emits it itself.
    status->setCurrentIndex(status->findData("in_progress"));
    Q_EMIT status->activated(status->currentIndex());
    EXPECT_TRUE(page->scaffold()->filtersActive());
    EXPECT_FALSE(clearAll->isHidden());
    ASSERT_TRUE(spinUntil([&] { return f.lists().last().queryValue("status") == "in_progress" && !tpLoading(*page->controller()); }));
    clearAll->click();
    runTask(std::move(sheet));
    EXPECT_FALSE(page->scaffold()->filtersActive());
    ASSERT_TRUE(spinUntil([&] { return !f.lists().last().hasQueryKey("status") && !tpLoading(*page->controller()); }));
}

TEST(TenantMaintenanceDetails, DisplayRules)
{
    using TDS = TenantMaintenanceDetailsScreen;
    EXPECT_EQ(TDS::textOrNA(std::nullopt), "N/A");
    EXPECT_EQ(TDS::textOrNA(QString("  ")), "N/A");
    EXPECT_EQ(TDS::textOrNA(QString(" tap ")), "tap");
    EXPECT_EQ(TDS::numOrNA(12), "12");
    EXPECT_EQ(TDS::currencyOrNA(Money::parse("12500.40")), "KSh 12,500.40");
    EXPECT_EQ(TDS::currencyOrNA(std::nullopt), "N/A");
    EXPECT_EQ(TDS::listCountOrNA(QList<QJsonObject>{}), "0");
    EXPECT_EQ(TDS::listCountOrNA(std::nullopt), "N/A");
    EXPECT_EQ(TDS::yesNo(false), "No");
    EXPECT_EQ(TDS::yesNo(std::nullopt), "N/A");
    // A timestamp keeps its own day whatever the machine's zone.
    const Maintenance m = Maintenance::fromJson(QJsonObject{{"requested_at", "2026-03-05T23:30:00+03:00"}});
    // The instant is 20:30 in UTC and already 6 March in a zone at +09:00, so turning it into
    // local time would move the day.
    EXPECT_EQ(TDS::dateOrNA(m.requestedAt), "05/03/2026");
    // The request type: the source when there is one (an empty one too), else the requester.
    EXPECT_EQ(TDS::requestType(Maintenance::fromJson({{"request_source", "tenant_portal"}, {"requested_by", "tenant"}})),
              QString("tenant_portal"));
    EXPECT_EQ(TDS::requestType(Maintenance::fromJson({{"requested_by", "tenant"}})), QString("tenant"));
}

TEST(TenantMaintenanceDetails, ABareRecordShowsNAAndAnIdThatIsNoNumberSendsNothing)
{
    TenantPagesFixture f;
    f.server.on("GET", "/api/tenant/maintenance/7",
                FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"id":7,"title":"Tap","documents":[]}})")));
    auto* col = new QVBoxLayout(&f.window);
    auto* page = new TenantMaintenanceDetailsScreen(QStringLiteral("7"));
    col->addWidget(page);
    ASSERT_TRUE(spinUntil([&] { return page->shown().has_value(); }));
    EXPECT_EQ(page->titleLabel()->text(), "Tap");
    QStringList values;
    // Two rows are left out, since this record does fill them: the id is 7 and the empty document
    // list counts 0.
    for (auto* l : page->findChildren<PlainLabel*>("rowValue"))
        if (l->accessibleName() != "Request ID" && l->accessibleName() != "Documents Count")
            values << l->text();
    // Without this check the next one would pass when no row was found at all, as 0 equals 0.
    EXPECT_FALSE(values.isEmpty());
    EXPECT_EQ(values.count("N/A"), values.size()) << values.join(",").toStdString();
    // A tenant reads the request's own number and no other record's id.
    QStringList ids;
    for (auto* l : page->findChildren<PlainLabel*>("rowValue"))
        if (l->accessibleName().endsWith(" ID"))
            ids << l->accessibleName();
    EXPECT_EQ(ids, QStringList{"Request ID"});
    EXPECT_TRUE(page->findChild<PlainLabel*>("noAttachments"));
    EXPECT_EQ(page->findChild<PlainLabel*>("statusChip")->text(), QStringLiteral("\u25CF N/A"));

    const int before = f.server.requestCount();
    auto* wrong = new TenantMaintenanceDetailsScreen(QStringLiteral("abc"));
    col->addWidget(wrong);
    // There is no event to wait for when nothing should happen, so the screen gets 50 ms in which
    // a request would show.
    spinFor(50);
    EXPECT_EQ(f.server.requestCount(), before);
    EXPECT_FALSE(wrong->shown());
    EXPECT_TRUE(wrong->state()->isNotFound());
}

namespace {

// Climbs from a control to the FormField around it, which holds the label and the error message.
// The control itself is tried first, and null comes back when no ancestor fits.
FormField* tfFieldOf(QWidget* control)
{
    for (QWidget* w = control; w; w = w->parentWidget())
        if (auto* f = qobject_cast<FormField*>(w))
            return f;
    return nullptr;
}

// The base fixture runs first and registers the service. The property route follows before the
// dialog exists, so the dialog's load finds its answer.
struct TenantFormFixture : TenantPagesFixture {
    explicit TenantFormFixture(const QByteArray& properties, int delayMs = 0)
    {
        FixtureResponse answer = FixtureResponse::json(200, properties);
        answer.delayMs = delayMs;
        server.on("GET", "/api/tenant/tenants/get-my/properties-units", answer);
        Registry::instance().lazyPut<TenantMaintenanceController>();
        dialog = new tenant::AddMaintenanceRequestDialog(&window);
        // The dialog and the window are passed as parameters because a coroutine copies its
        // parameters into its frame. Captures would stay in the lambda, a temporary that is gone
        // after this statement while the coroutine may still be waiting for the dialog.
        fireAndForget([](FormDialog* d, QWidget* w) -> QCoro::Task<void> { co_await FormDialog::open(d, w); }(dialog, &window),
                      "test");
    }
    // A plain pointer that isn't cleared when the dialog is deleted; the test that closes the form
    // holds a QPointer instead.
    tenant::AddMaintenanceRequestDialog* dialog;
};

// Four entries, of which three can be chosen. The id "12" is text but a whole number and counts;
// "abc" is dropped. The third has a blank name and so shows its code, and its first unit has no
// numeric id. The fourth has no name, no code and no unit list.
const QByteArray kTwoProperties = R"({"success":true,"data":[
  {"id":"12","property_name":"Westlands Court","units":[{"id":37,"unit_label":"C7"},{"id":38,"unit_code":"U-2-014"}]},
  {"id":"abc","property_name":"Nowhere","units":[]},
  {"id":9,"property_name":" ","property_code":"KC-09","units":[{"id":"x"},{"id":5,"unit_label":""}]},
  {"id":4,"units":"none"}]})";

} // namespace

TEST(TenantMaintenanceForm, PicksTheFirstPropertyAndUnitAndLabelsFallBack)
{
    TenantFormFixture f(kTwoProperties, 150);
    EXPECT_TRUE(f.dialog->isLoadingProperties());
    EXPECT_FALSE(f.dialog->submitButton()->isEnabled());
    ASSERT_TRUE(spinUntil([&] { return !f.dialog->isLoadingProperties(); }));
    EXPECT_TRUE(f.dialog->submitButton()->isEnabled());
    QStringList labels;
    for (int i = 0; i < f.dialog->propertyBox()->count(); ++i)
        labels << f.dialog->propertyBox()->itemText(i);
    // The label is the name, then the code, then "Property" with the id. The entry with id "abc"
    // isn't in the box, so index 1 below is KC-09 and index 2 is Property 4.
    EXPECT_EQ(labels, QStringList({"Westlands Court", "KC-09", "Property 4"}));
    EXPECT_EQ(f.dialog->selectedPropertyId(), 12);
    EXPECT_EQ(f.dialog->selectedUnitId(), 37);
    EXPECT_EQ(f.dialog->unitBox()->itemText(1), "U-2-014");
    f.dialog->chooseProperty(1);
    EXPECT_EQ(f.dialog->selectedPropertyId(), 9);
    EXPECT_FALSE(f.dialog->selectedUnitId()); // its first unit's id is no number
    // The unit "x" is dropped from the box, and Unit 5, though listed, isn't picked in its place.
    EXPECT_EQ(f.dialog->unitBox()->count(), 1);
    EXPECT_EQ(f.dialog->unitBox()->itemText(0), "Unit 5");
    // The units of this property are the text "none", which is read as no units at all.
    f.dialog->chooseProperty(2);
    EXPECT_FALSE(f.dialog->unitBox()->isEnabled());
    f.dialog->titleField()->setText("Tap");
    EXPECT_FALSE(f.dialog->validate());
    ASSERT_NE(tfFieldOf(f.dialog->unitBox()), nullptr);
    EXPECT_EQ(tfFieldOf(f.dialog->unitBox())->message(), "Unit is required");
}

TEST(TenantMaintenanceForm, NoPropertiesKeepsSubmitOff)
{
    TenantFormFixture f(R"({"success":true,"data":[]})");
    ASSERT_TRUE(spinUntil([&] { return !f.dialog->isLoadingProperties(); }));
    EXPECT_FALSE(f.dialog->submitButton()->isEnabled());
    EXPECT_EQ(f.dialog->propertyBox()->count(), 0);
    EXPECT_FALSE(f.dialog->unitBox()->isEnabled());
}

TEST(TenantMaintenanceForm, TitleLimitBlankDescriptionAndNoDocumentsWithoutFiles)
{
    TenantFormFixture f(kTwoProperties);
    ASSERT_TRUE(spinUntil([&] { return !f.dialog->isLoadingProperties(); }));
    // 189 letters and an emoji (two code units) make 191.
    f.dialog->titleField()->setText(QString(189, 'a') + QStringLiteral("\U0001F6BF"));
    EXPECT_FALSE(f.dialog->validate());
    // The length is counted in UTF-16 code units, as QString does, so 190 visible characters are
    // one over the limit here.
    EXPECT_EQ(f.dialog->titleField()->message(), "Must not exceed 190 characters");
    // 194 characters as typed, but the outer spaces are trimmed before the check, which leaves
    // exactly the 190 allowed.
    f.dialog->titleField()->setText(QStringLiteral("  ") + QString(190, 'a') + QStringLiteral("  "));
    EXPECT_TRUE(f.dialog->validate());
    const QJsonObject body = f.dialog->requestBody();
    EXPECT_EQ(body.value("title").toString().size(), 190);
    // A blank description is sent as an explicit null; the key itself stays in the body.
    EXPECT_TRUE(body.value("description").isNull());
    EXPECT_TRUE(body.contains("description"));
    EXPECT_EQ(body.value("status").toString(), "pending");
    EXPECT_EQ(body.value("priority").toString(), "medium");

    f.server.on("POST", "/api/tenant/maintenance", FixtureResponse::json(201, QByteArray(R"({"success":true})")));
    f.dialog->titleField()->setText("Tap");
    f.dialog->submit();
    f.dialog->submit(); // a second press while busy sends nothing more
    ASSERT_TRUE(spinUntil([&] {
        for (const auto& r : f.server.requests())
            if (r.method == "POST")
                return true;
        return false;
    }));
    spinUntil([&] { return f.ui.count("success") > 0; });
    int posts = 0;
    QJsonObject sent;
    for (const auto& r : f.server.requests())
        if (r.method == "POST") {
            ++posts;
            sent = r.jsonBody();
        }
    EXPECT_EQ(posts, 1);
    EXPECT_FALSE(sent.contains("documents"));
    // The property id came as the text "12" and goes out as a number, like the unit's.
    EXPECT_EQ(sent.value("property_id").toInteger(), 12);
    EXPECT_EQ(sent.value("unit_id").toInteger(), 37);
}

TEST(TenantMaintenanceForm, FilesNeedAVisibilityAndAFailedUploadKeepsEverything)
{
    TenantFormFixture f(kTwoProperties);
    ASSERT_TRUE(spinUntil([&] { return !f.dialog->isLoadingProperties(); }));
    // The picker is shared by the whole process. This one returns a file of 2048 bytes without
    // opening a file dialog, and the end of the test clears it for the tests that follow.
    MaintenanceAttachments::setPicker([](QWidget*) -> QCoro::Task<QList<MaintenancePickedFile>> {
        co_return QList<MaintenancePickedFile>{{"tap.png", 2048, QByteArray(2048, 'x'), true}};
    });
    runTask(f.dialog->_pickAttachments());
    EXPECT_EQ(f.dialog->uploadButton()->text(), "Upload More Files");
    ASSERT_TRUE(spinUntil([&] { return f.dialog->findChild<PlainLabel*>("attachmentSize") != nullptr; }));
    EXPECT_EQ(f.dialog->findChild<PlainLabel*>("attachmentSize")->text(), "2.0 KB");
    f.dialog->titleField()->setText("Tap");
    EXPECT_FALSE(f.dialog->validate());
    ASSERT_NE(tfFieldOf(f.dialog->visibilityBox()), nullptr);
    EXPECT_EQ(tfFieldOf(f.dialog->visibilityBox())->message(), "Please select attachment visibility.");
    f.dialog->visibilityBox()->setCurrentIndex(2);
    // The answer reports success but holds no URL. The upload must stop there and name the file,
    // before any create is sent.
    f.server.on("POST", "/api/tenant/maintenance/generate-upload-url", FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{}})")));
    f.dialog->submit();
    ASSERT_TRUE(spinUntil([&] { return f.ui.count("error") > 0 && !f.dialog->isSubmitting(); }));
    EXPECT_EQ(f.ui.messages("error"), QStringList{"Upload URL was not returned for tap.png."});
    // The file, the title and the visibility survive the failure, so the user can press submit
    // again without filling in the form anew.
    EXPECT_EQ(f.dialog->pickedFiles().size(), 1);
    EXPECT_EQ(f.dialog->titleField()->text(), "Tap");
    EXPECT_EQ(f.dialog->visibilityBox()->currentIndex(), 2);
    for (const auto& r : f.server.requests())
        EXPECT_FALSE(r.method == "POST" && r.path == "/api/tenant/maintenance");
    // Removing the last file forgets the visibility.
    f.dialog->_removeAttachment(0);
    EXPECT_EQ(f.dialog->visibilityBox()->currentIndex(), -1);
    EXPECT_EQ(f.dialog->uploadButton()->text(), "Upload Files");
    MaintenanceAttachments::setPicker({});
}

TEST(TenantMaintenanceDetails, BackReloadsPageOneOnceThenOpensTheList)
{
    TenantPagesFixture f;
    RouterDelegate router;
    RouterDelegate::setRoot(&router);
    router.toNamed(QStringLiteral("/tenant/maintenance/7"));
    f.server.on("GET", "/api/tenant/maintenance/7",
                FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"id":7,"title":"Tap"}})")));
    auto* col = new QVBoxLayout(&f.window);
    auto* page = new TenantMaintenanceDetailsScreen(QStringLiteral("7"));
    col->addWidget(page);
    // Two loads may be under way at the start, the record's and the list's. Both must be over
    // before the list requests are counted, or a late one would be taken for the reload.
    ASSERT_TRUE(spinUntil([&] { return page->shown().has_value() && !tpLoading(Registry::instance().find<TenantMaintenanceController>()); }));
    // The reload answers slowly: the list opens only after it.
    FixtureResponse slow = tpAnswer(RecordedRequest{}, 23);
    slow.delayMs = 250;
    f.server.on("GET", "/api/tenant/maintenance", slow);
    const int before = f.lists().size();
    page->backButton()->click();
    page->backButton()->click(); // a second press while it waits does nothing
    ASSERT_TRUE(spinUntil([&] { return f.lists().size() == before + 1; }));
    EXPECT_EQ(router.currentLocation(), "/tenant/maintenance/7");
    ASSERT_TRUE(spinUntil([&] { return router.currentLocation() == "/tenant/maintenance"; }));
    spinFor(100);
    EXPECT_EQ(f.lists().size(), before + 1);
    EXPECT_EQ(f.lists().last().queryValue("page"), "1");
    // router is a local variable, so the shared root must let go of it before the test returns.
    RouterDelegate::setRoot(nullptr);
}

TEST(TenantMaintenanceForm, CancelDuringASubmissionClosesTheFormAndTheOutcomeIsStillReported)
{
    TenantFormFixture f(kTwoProperties);
    ASSERT_TRUE(spinUntil([&] { return !f.dialog->isLoadingProperties(); }));
    FixtureResponse created = FixtureResponse::json(201, QByteArray(R"({"success":true,"message":"Request raised"})"));
    created.delayMs = 250;
    f.server.on("POST", "/api/tenant/maintenance", created);
    f.dialog->titleField()->setText("Tap");
    // Closing may delete the dialog. A QPointer then turns null, which the wait below accepts as
    // closed; a plain pointer would dangle.
    QPointer<tenant::AddMaintenanceRequestDialog> dialog(f.dialog);
    dialog->submit();
    ASSERT_TRUE(dialog->isBusy());
    EXPECT_TRUE(dialog->cancelButton()->isEnabled());
    const int listsBefore = f.lists().size();
    dialog->cancelButton()->click(); // "Yes, Cancel"
    ASSERT_TRUE(spinUntil([&] { return !dialog || !dialog->isVisible(); }));
    EXPECT_EQ(f.ui.count("confirm"), 1);
    // The answer comes after the form has closed. The create isn't called off: its message is
    // shown and page 1 of the list is loaded again.
    ASSERT_TRUE(spinUntil([&] { return f.ui.count("success") > 0; }));
    EXPECT_EQ(f.ui.messages("success"), QStringList{"Request raised"});
    ASSERT_TRUE(spinUntil([&] { return f.lists().size() > listsBefore; }));
    EXPECT_EQ(f.lists().last().queryValue("page"), "1");
}

TEST(TenantMaintenanceForm, ARetryAfterARefusedCreateSendsTheUploadedPayloadsAgain)
{
    TenantFormFixture f(kTwoProperties);
    ASSERT_TRUE(spinUntil([&] { return !f.dialog->isLoadingProperties(); }));
    MaintenanceAttachments::setPicker([](QWidget*) -> QCoro::Task<QList<MaintenancePickedFile>> {
        co_return QList<MaintenancePickedFile>{{"tap.png", 2048, QByteArray(2048, 'x'), true}};
    });
    const QString putUrl = f.server.baseUrl() + QStringLiteral("/storage/tap.png");
    // An upload takes three steps: this answer gives the URL and the data for the confirmation,
    // the PUT stores the file, and confirm-upload returns the payload that goes into documents of
    // the create.
    f.server.on("POST", "/api/tenant/maintenance/generate-upload-url",
                FixtureResponse::json(200, QJsonObject{{"success", true},
                                                       {"data", QJsonObject{{"signed_url", putUrl},
                                                                            {"data_to_send_to_confirm_upload",
                                                                             QJsonObject{{"upload_id", "u1"}}}}}}));
    f.server.on("PUT", "/storage/tap.png", FixtureResponse::json(200, QByteArray("{}")));
    f.server.on("POST", "/api/tenant/maintenance/confirm-upload",
                FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"document_payload":{"upload_id":"u1"}}})")));
    // The create fails after the upload has succeeded, which is the state in which a retry could
    // upload the file again.
    f.server.on("POST", "/api/tenant/maintenance",
                FixtureResponse::json(422, QByteArray(R"({"success":false,"message":"Unit is not allocated to you"})")));
    runTask(f.dialog->_pickAttachments());
    f.dialog->visibilityBox()->setCurrentIndex(f.dialog->visibilityBox()->findData("tenant"));
    f.dialog->titleField()->setText("Tap");
    auto creates = [&] {
        QList<QJsonObject> out;
        for (const auto& r : f.server.requests())
            if (r.method == "POST" && r.path == "/api/tenant/maintenance")
                out << r.jsonBody();
        return out;
    };
    auto uploads = [&] {
        int n = 0;
        for (const auto& r : f.server.requests())
            n += r.path == "/api/tenant/maintenance/generate-upload-url";
        return n;
    };
    f.dialog->submit();
    // A second submit is ignored while the first runs, so the form must be idle again before the
    // retry.
    ASSERT_TRUE(spinUntil([&] { return creates().size() == 1 && !f.dialog->isSubmitting(); }));
    ASSERT_TRUE(spinUntil([&] { return f.ui.count("error") > 0; }));
    EXPECT_EQ(f.ui.messages("error"), QStringList{"Unit is not allocated to you"});
    EXPECT_EQ(f.dialog->pickedFiles().size(), 1);
    EXPECT_EQ(f.dialog->titleField()->text(), "Tap");

    // Same files, visibility, property and unit: the kept payload goes again, nothing is uploaded twice.
    f.server.on("POST", "/api/tenant/maintenance", FixtureResponse::json(201, QByteArray(R"({"success":true})")));
    f.dialog->submit();
    ASSERT_TRUE(spinUntil([&] { return creates().size() == 2; }));
    EXPECT_EQ(uploads(), 1);
    const QJsonArray expected{QJsonObject{{"upload_id", "u1"}}};
    EXPECT_EQ(creates().at(0).value("documents").toArray(), expected);
    EXPECT_EQ(creates().at(1).value("documents").toArray(), expected);
    MaintenanceAttachments::setPicker({});
}

TEST(TenantMaintenanceForm, BelowSixHundredTheWholeWindowWithSmallLabelsAndNoSubtitle)
{
    for (const auto& [width, whole] : QList<QPair<int, bool>>{{500, true}, {1280, false}}) {
        SCOPED_TRACE(width);
        // A new form for each width. It is opened at 1280 and resized afterwards, so an open
        // dialog has to follow the window.
        TenantFormFixture f(kTwoProperties);
        f.window.resize(width, 900);
        ASSERT_TRUE(spinUntil([&] { return f.dialog->isVisible() && f.dialog->isFullScreen() == whole; }));
        auto* subtitle = f.dialog->findChild<QWidget*>("formSubtitle");
        ASSERT_NE(subtitle, nullptr);
        EXPECT_EQ(subtitle->isVisible(), !whole);
        FormField* title = tfFieldOf(f.dialog->titleField());
        ASSERT_NE(title, nullptr);
        if (whole)
            EXPECT_EQ(title->label()->font().pointSizeF(), 12);
        else
            EXPECT_LE(f.dialog->width(), 600);
    }
}
