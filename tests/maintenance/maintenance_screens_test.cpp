/*
 * Drives the maintenance screens against a local fixture HTTP server and checks what they show and
 * which requests they send. A base fixture puts the API services and the controller in the
 * Registry, answers the routes the screens ask for and owns the window they are laid into; further
 * fixtures extend it with routes of their own. A typical test adds a screen to that window, spins
 * the event loop until a condition holds, then reads child widgets by object name or walks the
 * server's record of requests. Registering a route again replaces its earlier answer, so the order
 * of registering, showing and waiting matters. Other tests call display helpers and table models
 * directly with small JSON records.
 */
#include "foundation/async.h"
#include "foundation/config/durations.h"
#include "foundation/i18n/translations.h"
#include "foundation/registry.h"
#include "lookups/api/lookups_api_service.h"
#include "maintenance/api/agent_maintenance_api_service.h"
#include "maintenance/controllers/maintenance_controller.h"
#include "maintenance/screens/add_maintenance_request_dialog.h"
#include "maintenance/screens/maintenance_assignment_dialogs.h"
#include "maintenance/screens/maintenance_details_screen.h"
#include "maintenance/screens/maintenance_display.h"
#include "maintenance/screens/maintenance_list_controls.h"
#include "maintenance/screens/maintenance_screen.h"
#include "maintenance/screens/maintenance_vendor_detail_screen.h"
#include "ui/list/detail_page_scaffold.h"
#include "maintenance/screens/maintenance_vendors_screen.h"
#include "ui/widgets/filter_widgets.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_field.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/rating_stars.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Sixteen bytes, served as the body of photo.png and handed out by the file picker as a.png. The
// length matters: 16 / 1024 rounds to the "0.0 KB" the add dialog is expected to show for that
// file.
const QByteArray kMsPng = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");

// Builds the full detail record that most detail page tests start from. base is the address of the
// fixture server, so the document links made from it lead to the same host as the API. Tests that
// need a variation change the returned copy before registering it.
QJsonObject msRecord(int id, const QString& base)
{
    // Several values pull against each other on purpose of the checks: the status is in_progress
    // while approval is still required, the contact repeats the landlord's name, and the due time
    // lies in the past so the SLA is overdue on whatever day the test runs. actual_cost is left
    // out and notes is empty, which the page has to handle as missing.
    QJsonObject m{{"id", id},
                  {"title", "Leaking kitchen sink"},
                  {"property_name", "Kilimani Heights"},
                  {"unit_label", "A4"},
                  {"requested_by", "tenant"},
                  {"status", "in_progress"},
                  {"priority", "urgent"},
                  {"sla_status", "breached"},
                  {"sla_hours", 4},
                  {"sla_due_at", "2020-01-01T10:00:00Z"},
                  {"vendor_assignment_status", "in_progress"},
                  {"cost_estimate", 12500.5},
                  {"cost_catered_by", "landlord"},
                  {"requires_approval", true},
                  {"tenant_bill_id", 42},
                  {"landlord_name", "Kamau Holdings"},
                  {"landlord_contact_name", "Kamau Holdings"},
                  {"assigned_vendor_id", 8},
                  {"vendor_name", "Juma Plumbing"},
                  {"job_rating", 4.25},
                  {"description", "<b>not bold</b>"},
                  {"notes", ""}};
    // One document for each case of link and size: an image of 1536 bytes (1536 / 1024 = 1.5 KB),
    // a file of exactly 1 MB that carries a visibility, one whose view_url is empty although
    // signed_url is filled, and one on another host over plain http. The last two give no size and
    // no file_type, so only their names mark them as images.
    m.insert("documents", QJsonArray{
                              QJsonObject{{"file_name", "photo.png"}, {"file_type", "image/png"}, {"file_size", 1536},
                                          {"view_url", base + "/files/photo.png"}},
                              QJsonObject{{"file_name", "quote.pdf"}, {"file_type", "application/pdf"}, {"file_size", 1048576},
                                          {"view_url", base + "/files/quote.pdf"}, {"visibility", "landlord"}},
                              QJsonObject{{"file_name", "empty-link.png"}, {"view_url", ""}, {"signed_url", base + "/x.png"}},
                              QJsonObject{{"file_name", "elsewhere.png"}, {"view_url", "http://files.example.com/a.png"}},
                          });
    m.insert("watchers", QJsonArray{QJsonObject{{"id", 1}}});
    return m;
}

// Base of the other fixtures. Its constructor leaves a shown window and a controller ready, but no
// screen, so a test can still replace a route before the first request of a screen goes out.
struct MaintenanceScreenFixture {
    // The shortened timings are put in force by the first member, before the server, the window or
    // a controller exists. The default width of 1280 falls on the desktop side of the details
    // page, which changes layout between 1024 and 1025.
    explicit MaintenanceScreenFixture(QSize size = QSize(1280, 900)) : timings(Durations::overrideForTesting(shortTimings()))
    {
        // The member server is already constructed when the body runs, so its address can be read
        // here. Both services are in the registry before the controller is registered and looked
        // up, and they carry the address of this fixture's own server.
        Registry::instance().put(new AgentMaintenanceApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new LookupsApiService(HttpHelper(server.baseUrl())));
        server.on("GET", "/api/agent/maintenance/7",
                  FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", msRecord(7, server.baseUrl())}}));
        server.on("GET", "/files/photo.png", FixtureResponse::text(200, kMsPng, "image/png"));
        // A list answer nests its rows as data inside data. This default has no rows; fixtures for
        // the list and the vendor page register the same route again with rows.
        server.on("GET", "/api/agent/maintenance", FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"data":[]}})")));
        window.resize(size);
        window.show();
        DialogUtils::setRootWindow(&window);
        Registry::instance().lazyPut<MaintenanceController>();
        controller = &Registry::instance().find<MaintenanceController>();
    }
    // The window is a member and is destroyed right after this body, so the pointer given to
    // DialogUtils has to be withdrawn first or it would dangle.
    ~MaintenanceScreenFixture() { DialogUtils::setRootWindow(nullptr); }
    // Copies the timings in force and changes just the pick list debounce to 30 ms, so a search
    // that waits for a pause in typing goes out quickly while the other durations keep their
    // values.
    static Durations shortTimings()
    {
        Durations d = Durations::current();
        d.kit.pickListDebounce = std::chrono::milliseconds(30);
        return d;
    }
    // The first call gives the window its layout and later calls reuse it, because a widget can
    // hold only one layout. Two pages can therefore stand in the window at once, which the tests
    // on mixed-up answers rely on. The layout makes the window the parent of the page, so the
    // window deletes it.
    MaintenanceDetailsScreen* showDetails(const QString& id)
    {
        auto* col = window.layout() ? window.layout() : new QVBoxLayout(&window);
        auto* page = new MaintenanceDetailsScreen(id);
        col->addWidget(page);
        return page;
    }
    // Collects the text of each label with this object name below root, hidden ones included. An
    // empty list means there is no such label, which is how tests assert that a part was not
    // built.
    QStringList texts(QWidget* root, const QString& objectName) const
    {
        QStringList out;
        for (auto* l : root->findChildren<PlainLabel*>(objectName))
            out << l->text();
        return out;
    }
    QString valueOf(QWidget* root, const QString& label) const
    {
        for (auto* l : root->findChildren<PlainLabel*>(QStringLiteral("infoValue")))
            if (l->accessibleName() == label)
                return l->text();
        return QStringLiteral("<none>");
    }

    // Members are destroyed in reverse order: the window goes first with the screens in it, then
    // the recording bridge, then the server, and the normal timings come back last. Moving the
    // window above the server would leave screens alive after the server they talk to has gone.
    Durations::TestOverride timings;
    FixtureHttpServer server;
    RecordingUiBridge ui;
    QWidget window;
    MaintenanceController* controller = nullptr;
};

// 1025 is the smallest width expected to give the desktop layout; the narrow test takes 1024.
// Everything checked here comes from the one answer built by msRecord.
TEST(MaintenanceDetailsPage, DesktopCardsAndChipsFromOneRecord)
{
    MaintenanceScreenFixture f(QSize(1025, 900));
    auto* page = f.showDetails("7");
    // The record arrives over HTTP, so the page is not filled when showDetails returns. The
    // assertion ends the test if it does not come, since the lookups below would then find nothing
    // to read.
    ASSERT_TRUE(spinUntil([&] { return page->body() == MaintenanceDetailsScreen::Body::Record; }));
    EXPECT_TRUE(page->isDesktopLayout());
    EXPECT_EQ(page->titleText(), QString("Leaking kitchen sink"));
    for (const char* card : {"basicInfoCard", "statusInfoCard", "costInfoCard", "approvalInfoCard", "vendorInfoCard", "slaInfoCard",
                             "escalationInfoCard", "ledgerLinksCard", "activityCard", "descriptionCard", "documentsCard"})
        EXPECT_TRUE(page->findChild<QWidget*>(card)) << card;
    EXPECT_FALSE(page->findChild<QWidget*>("notesCard")); // empty notes
    EXPECT_EQ(f.valueOf(page, "Estimate"), QString("KSh 12,500.50"));
    EXPECT_EQ(f.valueOf(page, "Actual Cost"), QString("Not finalized"));
    EXPECT_EQ(f.valueOf(page, "Billed To"), QString("Landlord"));
    EXPECT_EQ(f.valueOf(page, "Tenant Bill"), QString("Bill #42"));
    EXPECT_EQ(f.valueOf(page, "Landlord Entry"), QString("None"));
    EXPECT_EQ(f.valueOf(page, "Remaining/Overdue"), QString("OVERDUE"));
    EXPECT_EQ(f.valueOf(page, "SLA Hours"), QString("4 hours"));
    // The record's status is in_progress, but with requires_approval set this row is expected to
    // report the approval instead. The status chip checked further down still shows the plain
    // status, so the two texts differ by design of the page.
    EXPECT_EQ(f.valueOf(page, "Status"), QString("Pending Approval"));
    EXPECT_EQ(f.valueOf(page, "Landlord Contact"), QString("<none>")); // same as the landlord
    EXPECT_EQ(f.valueOf(page, "Documents"), QString("4"));
    EXPECT_EQ(f.valueOf(page, "Watchers"), QString("1"));
    EXPECT_TRUE(f.texts(page, "statusChip").contains(QString("\u25CF In Progress")));
    EXPECT_TRUE(f.texts(page, "priorityChip").contains(QString("\u25CF Urgent")));
    EXPECT_TRUE(f.texts(page, "requestTypeChip").first().endsWith("In Progress"));
    // The tags have to come back as literal characters: a description is shown as plain text and
    // must not be rendered as markup.
    EXPECT_EQ(f.texts(page, "descriptionText"), QStringList({"<b>not bold</b>"}));
    ASSERT_TRUE(page->findChild<RatingStars*>());
    // 4.25 lies exactly halfway between two tenths and is expected to round up, giving 4.3 rather
    // than 4.2.
    EXPECT_EQ(f.texts(page, "ratingValue"), QStringList({"4.3"}));
    EXPECT_EQ(f.texts(page, "ratingCaption"), QStringList({"Vendor Job Rating"}));
    EXPECT_EQ(f.texts(page, "ratingNote"), QStringList({"This is the rating for this specific maintenance job."}));
    EXPECT_TRUE(f.texts(page, "notRated").isEmpty());

    // Documents: buttons named by the file; no usable link, no preview.
    QMap<QString, QPushButton*> cells;
    // Cells are keyed by accessible name, and equal names would collapse into one entry. The size
    // check of 4 therefore also proves that each document has a cell with a name of its own.
    for (auto* b : page->findChildren<QPushButton*>("documentCell"))
        cells.insert(b->accessibleName(), b);
    ASSERT_EQ(cells.size(), 4);
    EXPECT_TRUE(cells["photo.png"]->isEnabled());
    EXPECT_TRUE(cells["quote.pdf"]->isEnabled());
    // An empty view_url settles the matter: the filled signed_url of the same document is not used
    // in its place, so the cell has no link to open.
    EXPECT_FALSE(cells["empty-link.png"]->isEnabled());
    EXPECT_FALSE(cells["elsewhere.png"]->isEnabled()); // plain http to another host
    QStringList sizes = f.texts(page, "documentSize");
    EXPECT_TRUE(sizes.contains("1.5 KB"));
    EXPECT_TRUE(sizes.contains("1.0 MB"));
    EXPECT_TRUE(sizes.contains("Unknown size"));
    EXPECT_TRUE(f.texts(page, "documentVisibility").contains("Visibility: Landlord"));
    EXPECT_TRUE(f.texts(page, "documentVisibility").contains("Visibility: Agent"));
}

TEST(MaintenanceDetailsPage, AnUnratedJobSaysSoWithoutTheNote)
{
    MaintenanceScreenFixture f;
    QJsonObject unrated = msRecord(7, f.server.baseUrl());
    // The key is taken out rather than set to zero, so this covers a job without a rating.
    // Registering the route again before the page is shown makes the page load this record and not
    // the fixture's default.
    unrated.remove("job_rating");
    f.server.on("GET", "/api/agent/maintenance/7", FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", unrated}}));
    auto* page = f.showDetails("7");
    ASSERT_TRUE(spinUntil([&] { return page->body() == MaintenanceDetailsScreen::Body::Record; }));
    EXPECT_EQ(f.texts(page, "ratingCaption"), QStringList({"Vendor Job Rating"}));
    EXPECT_EQ(f.texts(page, "notRated"), QStringList({"Vendor not yet rated for this job"}));
    EXPECT_TRUE(f.texts(page, "ratingNote").isEmpty());
    EXPECT_FALSE(page->findChild<RatingStars*>());
}

TEST(MaintenanceDetailsPage, NarrowLayoutUnder1025AndSwitchOnResize)
{
    MaintenanceScreenFixture f(QSize(1024, 900));
    auto* page = f.showDetails("7");
    ASSERT_TRUE(spinUntil([&] { return page->body() == MaintenanceDetailsScreen::Body::Record; }));
    EXPECT_FALSE(page->isDesktopLayout());
    EXPECT_TRUE(page->findChild<QWidget*>("mobileLayout"));
    EXPECT_EQ(f.texts(page, "statusPill"), QStringList({"In Progress"}));
    EXPECT_EQ(f.valueOf(page, "Estimate"), QString("KSh 12,500.50"));
    EXPECT_EQ(f.valueOf(page, "Processing"), QString("in progress"));
    EXPECT_EQ(f.valueOf(page, "Scheduled"), QString("Not scheduled"));
    EXPECT_EQ(f.valueOf(page, "Attached"), QString("4"));
    EXPECT_EQ(f.valueOf(page, "Vendor"), QString("Juma Plumbing"));
    // The strip holds the image documents only; the first tile's picture loads once shown.
    const auto tiles = page->findChildren<QPushButton*>("documentThumbnail");
    // Three of the four documents count as images. photo.png does so by its type, the two without
    // a file_type by their .png names, and quote.pdf is left out of the strip although the
    // "Attached" row above still counts 4.
    ASSERT_EQ(tiles.size(), 3);
    EXPECT_EQ(tiles[0]->accessibleName(), QString("photo.png"));
    EXPECT_TRUE(spinUntil([&] { return tiles[0]->findChild<QWidget*>("thumbnailImage") != nullptr; }));

    // One pixel more crosses the breakpoint. The wait asks for both the flag and the desktop
    // widget, since the resize is handled through the event loop and the new layout need not be
    // there when resize returns.
    f.window.resize(1025, 900);
    EXPECT_TRUE(spinUntil([&] { return page->isDesktopLayout() && page->findChild<QWidget*>("desktopLayout"); }));
}

TEST(MaintenanceDetailsPage, ShowsOnlyTheRoutesRequest)
{
    MaintenanceScreenFixture f;
    f.server.on("GET", "/api/agent/maintenance/5",
                FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", msRecord(5, f.server.baseUrl())}}));
    // Leaves request 5 selected in the controller before the next page opens. Without it the page
    // for "abc" would have no foreign record it could show by mistake, and the check would prove
    // little.
    runTask(f.controller->fetchMaintenanceDetails("5"));
    auto* page = f.showDetails("abc");
    // Read straight after the page is added, without spinning the event loop: an id that is not a
    // number is settled at once and needs no answer from the server.
    EXPECT_EQ(page->body(), MaintenanceDetailsScreen::Body::NotFound);
    EXPECT_EQ(page->titleText(), QString("Maintenance Details"));
    EXPECT_EQ(f.texts(page, "notFoundText"), QStringList({"Maintenance request not found"}));
    for (const auto& r : f.server.requests())
        EXPECT_FALSE(r.path.contains("abc")); // nothing sent for "abc"

    // A page for 7 never shows request 5, even while 5 is the selected one.
    runTask(f.controller->fetchMaintenanceDetails("5"));
    // The 200 ms delay holds the answer back long enough for the Loading state to be seen. With an
    // immediate answer the page could still be checked in time, but a page wrongly showing request
    // 5 in between would be harder to catch.
    f.server.on("GET", "/api/agent/maintenance/7", [&](const RecordedRequest&) {
        FixtureResponse r = FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", msRecord(7, f.server.baseUrl())}});
        r.delayMs = 200;
        return r;
    });
    auto* seven = f.showDetails("7");
    EXPECT_EQ(seven->body(), MaintenanceDetailsScreen::Body::Loading);
    ASSERT_TRUE(spinUntil([&] { return seven->body() == MaintenanceDetailsScreen::Body::Record; }));
    EXPECT_EQ(f.valueOf(seven, "Request ID"), QString("7"));
}

TEST(MaintenanceDetailsPage, AReloadOfTheRequestKeepsItOnShowUntilItsAnswerArrives)
{
    MaintenanceScreenFixture f;
    auto* page = f.showDetails("7");
    ASSERT_TRUE(spinUntil([&] { return page->body() == MaintenanceDetailsScreen::Body::Record; }));
    QJsonObject renamed = msRecord(7, f.server.baseUrl());
    renamed.insert("title", "Kitchen sink replaced");
    // The handler refers to renamed instead of copying it, so that object has to live as long as
    // the route may be asked. The delay keeps the old title on show while the checks below run.
    f.server.on("GET", "/api/agent/maintenance/7", [&](const RecordedRequest&) {
        FixtureResponse r = FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", renamed}});
        r.delayMs = 200;
        return r;
    });
    // A change's refresh: the controller drops its copy while it loads again.
    auto reload = f.controller->fetchMaintenanceDetails("7");
    // The fetch has already started when it returns its task, and the controller has dropped its
    // copy by then. No event loop runs between here and the title check, so the answer cannot
    // arrive early and the page must be living off the record it kept.
    EXPECT_FALSE(f.controller->selectedMaintenance());
    EXPECT_EQ(page->body(), MaintenanceDetailsScreen::Body::Record);
    EXPECT_EQ(page->titleText(), QString("Leaking kitchen sink"));
    // Runs the event loop until the held task is finished. After that the new title must be there
    // without a further wait.
    runTask(std::move(reload));
    EXPECT_EQ(page->titleText(), QString("Kitchen sink replaced"));
    EXPECT_EQ(f.texts(page, "headerTitle"), QStringList({"Kitchen sink replaced"}));

    // A reload that finds nothing says so.
    f.server.on("GET", "/api/agent/maintenance/7", FixtureResponse::json(404, QJsonObject{{"message", "Not found"}}));
    // A 404 for a request that was on show must not leave the old record standing: the body
    // changes to NotFound and the title falls back to the general one.
    runTask(f.controller->fetchMaintenanceDetails("7"));
    EXPECT_EQ(page->body(), MaintenanceDetailsScreen::Body::NotFound);
    EXPECT_EQ(page->titleText(), QString("Maintenance Details"));
}

TEST(MaintenanceDetailsPage, PreviewOfAFileShowsTheNoticeAndTheLinkAsText)
{
    MaintenanceScreenFixture f;
    // The query part of the link holds percent-encoded angle brackets. The label has to show them
    // still encoded and as plain text, so the link reads exactly as it was received.
    const QJsonObject pdf{{"file_name", "quote.pdf"}, {"file_type", "application/pdf"},
                          {"view_url", f.server.baseUrl() + "/files/quote.pdf?sig=%3Cb%3Ex"}};
    // The preview runs as a coroutine that stays suspended while its dialog is open. The task is
    // kept here and finished with runTask after the close button has been clicked; waiting for it
    // earlier would block, as nothing would close the dialog.
    auto task = MaintenanceDetailsScreen::showDocumentPreview(&f.window, pdf);
    ModalHost* host = nullptr;
    // The predicate assigns host on each try, so once the wait succeeds the pointer refers to the
    // dialog that was found.
    ASSERT_TRUE(spinUntil([&] { return (host = ModalHost::topDialog(&f.window)) != nullptr; }));
    auto* box = host->content();
    EXPECT_EQ(box->findChild<PlainLabel*>("previewNotice")->text(), QString("Preview is not available for this file type."));
    EXPECT_EQ(box->findChild<PlainLabel*>("previewLink")->textFormat(), Qt::PlainText);
    EXPECT_TRUE(box->findChild<PlainLabel*>("previewLink")->text().endsWith("sig=%3Cb%3Ex"));
    // The box may take up to 90 percent of the window's width. For a window of 1280 that is 1152,
    // and the extra 1 allows for rounding.
    EXPECT_LE(box->width(), f.window.width() * 0.9 + 1);
    box->findChild<QPushButton*>("previewCloseButton")->click();
    runTask(std::move(task));
    EXPECT_EQ(ModalHost::topDialog(&f.window), nullptr);

    // A plain http link to another host gives no dialog, just an error message. The task therefore
    // ends by itself and can be run to its end at once, with no button to press.
    runTask(MaintenanceDetailsScreen::showDocumentPreview(&f.window, QJsonObject{{"view_url", "http://files.example.com/a.pdf"}}));
    EXPECT_EQ(f.ui.messages("error"), QStringList({"Unable to open attachment link."}));
    EXPECT_EQ(f.ui.shown.last().title, QString("Attachment"));
}

TEST(MaintenanceDisplayTexts, Tables)
{
    using namespace MaintenanceDisplay;
    // The unit is picked before rounding: 1048575 bytes is one short of a megabyte, so it stays in
    // KB and rounds to 1024.0. A size of 0 is a known size and reads "0.0 KB", unlike a missing or
    // non-numeric one.
    for (auto [bytes, text] : QList<QPair<double, QString>>{{1536, "1.5 KB"}, {1048576, "1.0 MB"}, {1048575, "1024.0 KB"}, {0, "0.0 KB"}})
        EXPECT_EQ(sizeText(QJsonValue(bytes)), text) << bytes;
    EXPECT_EQ(sizeText(QJsonValue("12")), QString("Unknown size"));
    // An empty string and a null differ. The empty view_url ends the search with no link even
    // though signed_url is filled, while the null one is passed over and download_url is taken.
    EXPECT_EQ(documentUrl({{"view_url", ""}, {"signed_url", "https://a"}}), std::nullopt);
    EXPECT_EQ(documentUrl({{"view_url", QJsonValue::Null}, {"download_url", "https://d"}}), QString("https://d"));
    // Either the file type or the ending of the name can mark an image, and letter case does not
    // count. Not each picture format is accepted: tiff is refused.
    EXPECT_TRUE(isImageDocument({{"file_type", "IMAGE/PNG"}}));
    EXPECT_TRUE(isImageDocument({{"file_name", "photo.JPEG"}}));
    EXPECT_FALSE(isImageDocument({{"file_name", "scan.tiff"}}));
    // Despite its name this keeps the whole figure with two decimals: 12500.50 stays "KSh
    // 12,500.50" and is not shortened to thousands.
    EXPECT_EQ(compactCurrency(Money::parse("999.49")), QString("KSh 999.49"));
    EXPECT_EQ(compactCurrency(Money::parse("12500.50")), QString("KSh 12,500.50"));
    EXPECT_EQ(compactCurrency(std::nullopt), QString("N/A"));
    EXPECT_EQ(currencyOrNA(Money::fromWhole(12500)), QString("KSh 12,500.00"));
    EXPECT_EQ(capitalize("IN_PROGRESS"), QString("In Progress"));
    // A blank text comes back unchanged, spaces included, instead of being trimmed to an empty
    // one.
    EXPECT_EQ(capitalize("  "), QString("  "));
    EXPECT_EQ(chipLabel(QString("in_progress")), QString("In Progress"));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    EXPECT_EQ(slaTrackText(now.addSecs(-1), now), QString("OVERDUE"));
    // The boundary belongs to the good side: a due time equal to now is on track, and one second
    // earlier it is overdue. The current time is passed in, so the result does not depend on the
    // clock moving between the two checks.
    EXPECT_EQ(slaTrackText(now, now), QString("On Track"));
    EXPECT_EQ(statusChipTones(QString("closed")).text, statusChipTones(std::nullopt).text);
    EXPECT_NE(statusAccentColor(QString("closed")), statusAccentColor(QString("cancelled")));
}

TEST(RatingStarsControl, FillsAndValueText)
{
    // Each star shows what is left of the rating after the stars before it, held between 0 and 1.
    // For 3.5 the fourth star (index 3) gets 0.5 and the fifth gets 0; for 4.25 the fifth gets
    // 0.25. Ratings above 5 fill all five, and negative or NaN ratings fill none, so bad input
    // cannot give a fraction outside the range.
    for (auto [rating, fills] : QList<QPair<double, QList<double>>>{{0, {0, 0, 0, 0, 0}},
                                                                   {5, {1, 1, 1, 1, 1}},
                                                                   {3.5, {1, 1, 1, 0.5, 0}},
                                                                   {2.0, {1, 1, 0, 0, 0}},
                                                                   {4.25, {1, 1, 1, 1, 0.25}},
                                                                   {7, {1, 1, 1, 1, 1}},
                                                                   {-1, {0, 0, 0, 0, 0}},
                                                                   {std::nan(""), {0, 0, 0, 0, 0}}}) {
        for (int i = 0; i < 5; ++i)
            EXPECT_DOUBLE_EQ(RatingStars::starFill(rating, i), fills[i]) << rating << " star " << i;
    }
    EXPECT_EQ(RatingStars::valueText(4.25), QString("4.3"));
    EXPECT_EQ(RatingStars::valueText(3), QString("3.0"));
    EXPECT_EQ(RatingStars::valueText(0), QString("0.0"));
    RatingStars withValue(4.5, 12, true), without(4.5, 12, false);
    EXPECT_GT(withValue.sizeHint().width(), without.sizeHint().width());
    // Five stars of 12 pixels side by side with no gaps make 60 by 12. The variant with a value
    // text must ask for more width, as checked just above.
    EXPECT_EQ(without.sizeHint(), QSize(60, 12));

    // What is painted: amber up to the fraction, grey after it.
    auto amberAt = [](const QImage& img, int x, int y) {
        // Accepts a colour with strong red and green but little blue. A grey has equal channels,
        // so it cannot pass: red above 200 would mean blue above 200 as well.
        const QColor c = img.pixelColor(x, y);
        return c.red() > 200 && c.green() > 120 && c.blue() < 80;
    };
    RatingStars half(3.5, 40, false);
    // The widget is not shown, so nothing has laid it out. It is given its preferred size first,
    // which puts star i at x from 40 * i to 40 * i + 39 in the grabbed image.
    half.resize(half.sizeHint());
    const QImage img = half.grab().toImage();
    const int mid = 20;
    EXPECT_TRUE(amberAt(img, 2 * 40 + mid, mid));     // third star whole
    // The fourth star spans x from 120 to 159 and its fill ends at 140. The probes at 134 and 146
    // lie 6 pixels to either side of that edge, clear of blended pixels.
    EXPECT_TRUE(amberAt(img, 3 * 40 + mid - 6, mid)); // fourth star, left half
    EXPECT_FALSE(amberAt(img, 3 * 40 + mid + 6, mid));
    EXPECT_FALSE(amberAt(img, 4 * 40 + mid, mid));
}

// ---- add dialog ----

struct AddDialogFixture : MaintenanceScreenFixture {
    // Answers the whole path of a new request: properties and units for the choices, vendors, then
    // for each file the upload address, the storage PUT and the confirmation. The final create is
    // left to the tests, since its answer is what they vary.
    AddDialogFixture()
    {
        server.on("GET", "/api/agent/properties", FixtureResponse::json(200, QByteArray(
            R"({"success":true,"data":{"data":[{"id":3,"property_name":"Kilimani Heights"},{"id":"x","name":"Bad"}]}})")));
        server.on("GET", "/api/agent/properties/3/units",
                  FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"data":[{"id":31,"unit_label":"A1"},{"id":32,"name":"A2"}]}})")));
        server.on("GET", "/api/agent/maintenance/vendors",
                  FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"data":[{"id":8,"name":"Juma","contact_phone":"254712000111","rating":4.5}]}})")));
        // The signed address leads back to this server with the file name in the path, so each PUT
        // can be recognised in the request record. The name doubles as upload_id, which ties the
        // confirmation to its file.
        server.on("POST", "/api/agent/maintenance/generate-upload-url", [this](const RecordedRequest& r) {
            const QString name = r.jsonBody().value("file_name").toString();
            return FixtureResponse::json(200, QJsonObject{{"data", QJsonObject{{"signed_url", server.baseUrl() + "/storage/" + name},
                                                                               {"data_to_send_to_confirm_upload", QJsonObject{{"upload_id", name}}}}}});
        });
        server.on("PUT", "/storage/a.png", FixtureResponse::json(200, QByteArray("{}")));
        server.on("PUT", "/storage/b.pdf", FixtureResponse::json(200, QByteArray("{}")));
        // Echoes the upload id inside document_payload. The dialog needs such a payload for each
        // file to fill the documents of the create request.
        server.on("POST", "/api/agent/maintenance/confirm-upload", [](const RecordedRequest& r) {
            return FixtureResponse::json(200, QJsonObject{{"data", QJsonObject{{"document_payload", QJsonObject{{"upload_id", r.jsonBody().value("upload_id")}}}}}});
        });
        // Replaces the picker for the class, not for one dialog, so no file dialog of the system
        // opens. The lambda captures nothing and can outlive the fixture without referring to it.
        // It hands over two files of 16 and 1536 bytes.
        agent::AddMaintenanceRequestDialog::setFilePicker([](QWidget*) -> QCoro::Task<QList<MaintenancePickedFile>> {
            co_return QList<MaintenancePickedFile>{{"a.png", kMsPng.size(), kMsPng, true},
                                                   {"b.pdf", 1536, QByteArray(1536, 'x'), true}};
        });
    }
    // Opens the dialog and returns while it is still on screen, so a test can fill it in. The
    // outcome lands in result once the dialog closes. The helpers that look up fields need this
    // call first, because it sets dialog.
    agent::AddMaintenanceRequestDialog* open()
    {
        dialog = new agent::AddMaintenanceRequestDialog(&window);
        // An empty optional means the dialog is still open; a value is the code it closed with. It
        // sits behind a shared pointer because the coroutine below holds its own reference and may
        // write after the fixture's one has gone or been replaced.
        result = std::make_shared<std::optional<int>>();
        auto res = result;
        // The values are passed as parameters and not captured. A coroutine copies its parameters
        // into its frame, whereas captures live in the lambda object, which here is a temporary
        // that ends with this statement while the dialog is still open.
        fireAndForget([](agent::AddMaintenanceRequestDialog* d, QWidget* w, std::shared_ptr<std::optional<int>> out) -> QCoro::Task<void> {
            *out = co_await FormDialog::open(d, w);
        }(dialog, &window, res), "test");
        return dialog;
    }
    // Compares the whole path, so the create request is not mixed up with the upload routes that
    // begin with the same text. Each match adds 1, as true converts to 1.
    int count(const QString& method, const QString& path) const
    {
        int n = 0;
        for (const auto& r : server.requests())
            n += r.method == method && r.path == path;
        return n;
    }
    QLineEdit* line(const char* name) const { return dialog->findChild<QLineEdit*>(name); }

    agent::AddMaintenanceRequestDialog* dialog = nullptr;
    std::shared_ptr<std::optional<int>> result;
};

TEST(AddMaintenanceRequest, FieldChecks)
{
    struct Case {
        QString title, cost;
        QString titleMessage, costMessage;
    };
    const QString t190 = QString(190, 'a'), t191 = QString(191, 'a');
    // The first title has 194 characters with its spaces and passes, so the limit of 190 applies
    // after trimming. An empty cost is allowed, but one of spaces is not. The largest cost,
    // 999999999999.99, passes and 1000000000000 fails. "nan" and "inf" can be read as
    // floating-point values and still have to be refused, while the exponent form 1e3 is accepted.
    for (const Case& c : QList<Case>{{"  " + t190 + "  ", "0", "", ""},
                                     {t191, "", "Must not exceed 190 characters", ""},
                                     {"", "-1", "Title is required", "Cannot be negative"},
                                     {"T", "999999999999.99", "", ""},
                                     {"T", "1000000000000", "", "Must not exceed 999999999999.99"},
                                     {"T", "abc", "", "Please enter a valid cost estimate"},
                                     {"T", "nan", "", "Please enter a valid cost estimate"},
                                     {"T", "inf", "", "Please enter a valid cost estimate"},
                                     {"T", "   ", "", "Please enter a valid cost estimate"},
                                     {"T", "1e3", "", ""}}) {
        // Each case gets a dialog of its own, so a message left by the case before cannot make a
        // later one pass or fail.
        AddDialogFixture f;
        auto* d = f.open();
        f.line("titleField")->setText(c.title);
        f.line("costEstimateField")->setText(c.cost);
        d->validate();
        auto message = [&](const char* name) { return d->findChild<PlainLabel*>(name)->text(); };
        // A hidden error label may still hold a text, so it counts as no message. Only a label
        // that is visible is compared by its words.
        EXPECT_EQ(d->findChild<PlainLabel*>("titleError")->isVisible() ? message("titleError") : QString(), c.titleMessage)
            << c.title.size();
        EXPECT_EQ(d->findChild<PlainLabel*>("costEstimateError")->isVisible() ? message("costEstimateError") : QString(),
                  c.costMessage)
            << c.cost.toStdString();
    }
}

TEST(AddMaintenanceRequest, UploadsFirstThenCreatesWithEveryKey)
{
    AddDialogFixture f;
    f.server.on("POST", "/api/agent/maintenance", FixtureResponse::json(201, QByteArray(R"({"success":true,"message":"Created"})")));
    auto* d = f.open();
    ASSERT_TRUE(spinUntil([&] { return !f.controller->propertiesForDropdown().isEmpty(); }));
    EXPECT_FALSE(d->_hasUnsavedChanges());
    f.line("titleField")->setText(" Burst pipe ");
    // Choosing the property makes the dialog load that property's units. The box then has three
    // entries, one without a unit and the two units, so index 2 stands for the unit with id 32.
    d->chooseProperty(QVariant::fromValue<qint64>(3), "Kilimani Heights");
    ASSERT_TRUE(spinUntil([&] { return d->unitBox()->count() == 3; }));
    EXPECT_EQ(d->unitBox()->itemText(1), QString("A1"));
    d->unitBox()->setCurrentIndex(2);
    runTask(d->_pickAttachments());
    EXPECT_EQ(d->findChild<QPushButton*>("attachButton")->text(), QString("Attachments (2)"));
    QStringList sizes;
    for (auto* l : d->findChildren<PlainLabel*>("attachmentSize"))
        sizes << l->text();
    EXPECT_EQ(sizes, QStringList({"0.0 KB", "1.5 KB"}));

    // No visibility yet: nothing is uploaded.
    d->submit();
    // A check that nothing was sent needs some time to pass, or it would succeed simply because a
    // wrongly started upload had not reached the server yet.
    spinFor(50);
    EXPECT_EQ(f.count("POST", "/api/agent/maintenance/generate-upload-url"), 0);
    EXPECT_EQ(d->findChild<PlainLabel*>("visibilityError")->text(), QString("Please select attachment visibility."));

    d->visibilityBox()->setCurrentIndex(4); // our_team
    d->submit();
    d->submit(); // a second press sends nothing more
    ASSERT_TRUE(spinUntil([&] { return f.result->has_value(); }));
    // The first star goes through the shared pointer and the second through the optional, which
    // the wait above has shown to be filled.
    EXPECT_EQ(**f.result, ModalHost::Accepted);
    EXPECT_EQ(f.count("POST", "/api/agent/maintenance"), 1);
    QStringList order;
    QJsonObject create;
    for (const auto& r : f.server.requests()) {
        if (r.method != "GET")
            order << r.method + " " + r.path;
        if (r.method == "POST" && r.path == "/api/agent/maintenance")
            create = r.jsonBody();
        if (r.path.endsWith("generate-upload-url")) {
            EXPECT_EQ(r.jsonBody().value("visibility").toString(), QString("our_team"));
            // Comparing with a numeric JSON value also fixes the type: an id sent as the text "3"
            // would not be equal.
            EXPECT_EQ(r.jsonBody().value("property_id"), QJsonValue(3));
            EXPECT_EQ(r.jsonBody().value("unit_id"), QJsonValue(32));
        }
    }
    EXPECT_EQ(order.last(), QString("POST /api/agent/maintenance"));
    // Two files take three requests each, the upload address, the PUT and the confirmation, which
    // makes 6; the create is the seventh and must be the last. The second press of submit would
    // show up here as extra requests.
    EXPECT_EQ(order.size(), 7);
    EXPECT_EQ(create.value("title").toString(), QString("Burst pipe"));
    // Fields left blank go out as explicit nulls. A missing key would not count as null in Qt's
    // JSON classes, and the check for the keys below states the same rule directly.
    EXPECT_TRUE(create.value("description").isNull());
    EXPECT_TRUE(create.value("cost_estimate").isNull());
    EXPECT_TRUE(create.value("assigned_vendor_id").isNull());
    EXPECT_TRUE(create.contains("description") && create.contains("cost_estimate") && create.contains("assigned_vendor_id"));
    EXPECT_EQ(create.value("priority").toString(), QString("medium"));
    EXPECT_EQ(create.value("requested_by").toString(), QString("agent"));
    EXPECT_EQ(create.value("unit_id"), QJsonValue(32));
    EXPECT_EQ(create.value("documents").toArray().size(), 2);
}

TEST(AddMaintenanceRequest, AFailedCreateKeepsEverythingAndARetryUploadsNothingAgain)
{
    AddDialogFixture f;
    int creates = 0;
    f.server.on("POST", "/api/agent/maintenance", [&](const RecordedRequest&) {
        // The counter is raised before it is compared, so the first request gets the 422 and later
        // ones succeed.
        return ++creates == 1 ? FixtureResponse::json(422, QByteArray(R"({"success":false,"message":"Vendor is not active"})"))
                              : FixtureResponse::json(201, QByteArray(R"({"success":true})"));
    });
    auto* d = f.open();
    f.line("titleField")->setText("Gate");
    d->chooseProperty(QVariant::fromValue<qint64>(3), "Kilimani Heights");
    runTask(d->_pickAttachments());
    d->visibilityBox()->setCurrentIndex(0);
    d->submit();
    // The counter changes while the server is still preparing its answer, so it alone is not
    // enough. Waiting for the dialog to be idle again as well makes sure the refusal has reached
    // it.
    ASSERT_TRUE(spinUntil([&] { return creates == 1 && !d->isBusy(); }));
    spinFor(30);
    EXPECT_EQ(f.ui.messages("error"), QStringList({"Vendor is not active"}));
    EXPECT_FALSE(f.result->has_value());
    EXPECT_EQ(d->pickedFiles().size(), 2);
    EXPECT_EQ(f.line("titleField")->text(), QString("Gate"));
    // Remembers the number of upload requests after the first attempt, one per file. The retry
    // must leave it unchanged, which shows that files already confirmed are reused and only the
    // create is sent again.
    const int uploads = f.count("POST", "/api/agent/maintenance/generate-upload-url");
    EXPECT_EQ(uploads, 2);
    d->submit();
    ASSERT_TRUE(spinUntil([&] { return f.result->has_value(); }));
    EXPECT_EQ(f.count("POST", "/api/agent/maintenance/generate-upload-url"), uploads);
    EXPECT_EQ(creates, 2);
}

TEST(AddMaintenanceRequest, TheDiscardQuestionComesOnlyAfterAChange)
{
    AddDialogFixture f;
    auto* d = f.open();
    // Nothing was changed, so cancel closes the dialog straight away with Rejected and asks no
    // question.
    d->cancel();
    ASSERT_TRUE(spinUntil([&] { return f.result->has_value(); }));
    EXPECT_EQ(**f.result, ModalHost::Rejected);

    // A second fixture is needed because the first dialog has closed. Its constructor makes its
    // own window the root for dialogs, so the question below is looked for in g's window.
    AddDialogFixture g;
    auto* e = g.open();
    // Goes away from the preselected entry and back. The check that follows shows that values are
    // compared with the starting ones; a flag set on the first change would still report unsaved
    // changes here.
    e->findChild<QComboBox*>("priorityField")->setCurrentIndex(2);
    e->findChild<QComboBox*>("priorityField")->setCurrentIndex(1); // back to medium: no change
    EXPECT_FALSE(e->_hasUnsavedChanges());
    e->findChild<QComboBox*>("requestedByField")->setCurrentIndex(1);
    EXPECT_TRUE(e->_hasUnsavedChanges());
    e->cancel();
    ASSERT_TRUE(spinUntil([&] { return g.window.findChild<QWidget*>("DiscardChangesDialog") != nullptr; }));
    EXPECT_FALSE(g.result->has_value());
    // Removing the last file clears the visibility.
    runTask(e->_pickAttachments());
    e->visibilityBox()->setCurrentIndex(1);
    // Removed from the end forwards: taking out index 0 first would move the other file down to 0,
    // and index 1 would no longer exist.
    e->_removeAttachment(1);
    e->_removeAttachment(0);
    EXPECT_EQ(e->visibilityBox()->currentIndex(), -1);
}

} // namespace

TEST(MaintenanceListControlsTest, PriorityColourAndDot)
{
    struct Case {
        std::optional<QString> priority;
        QColor color;
        int diameter;
        bool glow;
    };
    // An unknown priority gives the fallback colour, which is then the expected result for
    // "critical" and for no priority at all.
    const QColor blueGrey = MaintenanceDisplay::priorityColor(QString("whatever"));
    const QList<Case> cases{
        {QString("URGENT"), MaintenanceDisplay::priorityColor(QString("urgent")), 9, true},
        {QString("Urgent"), MaintenanceDisplay::priorityColor(QString("urgent")), 9, true},
        {QString("High"), MaintenanceDisplay::priorityColor(QString("high")), 7, false},
        {QString("critical"), blueGrey, 7, false},
        {std::nullopt, blueGrey, 7, false},
    };
    const QColor red = MaintenanceDisplay::priorityColor(QString("urgent"));
    // Makes sure the reference colours really differ. If urgent and the fallback were the same
    // colour, the cases below would pass without telling them apart.
    EXPECT_NE(red, blueGrey);
    EXPECT_NE(MaintenanceDisplay::priorityColor(QString("low")), blueGrey);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.priority.value_or("<none>").toStdString());
        EXPECT_EQ(MaintenanceDisplay::priorityColor(c.priority), c.color);
        // The dot is built without a parent, so nothing else would delete it; the unique pointer
        // frees it at the end of each case.
        std::unique_ptr<QWidget> dot(MaintenanceListControls::buildMobilePriorityDot(c.priority, c.color));
        EXPECT_EQ(dot->property("diameter").toInt(), c.diameter);
        EXPECT_EQ(dot->property("glow").toBool(), c.glow);
        EXPECT_EQ(dot->width() > c.diameter, c.glow); // room for the glow only when it glows
        EXPECT_GE(dot->width(), c.diameter);
        // The centre is the colour itself.
        dot->resize(dot->size());
        const QImage img = dot->grab().toImage();
        EXPECT_EQ(img.pixelColor(img.width() / 2, img.height() / 2).rgb(), c.color.rgb());
    }
}

TEST(MaintenanceListControlsTest, FilterSheetsCallTheRoutineOnlyForATappedRow)
{
    MaintenanceScreenFixture f(QSize(600, 800));
    const QList<SingleChoiceSheet::Option> options{{QString("open"), "Open"}, {QString("closed"), "Closed"}};
    // Looks the panel up afresh on each call and gives null when no dialog is open. Holding on to
    // a panel would leave a pointer to a closed sheet, since this test opens three in turn.
    auto topPanel = [&]() -> QWidget* {
        ModalHost* host = ModalHost::topDialog(&f.window);
        return host ? host->content() : nullptr;
    };
    auto entries = [&](QWidget* panel) { return panel->findChildren<QPushButton*>("sheetEntry"); };

    // Keeps two outcomes apart that look alike: an empty list means the callback was not called,
    // while an entry holding no value means the "All" row was tapped.
    QList<std::optional<QString>> chosen;
    MaintenanceListControls::showSingleFilterSheet(&f.window, QString("open"), false, options,
                                                   [&](std::optional<QString> v) { chosen.append(v); }, "Status");
    ASSERT_TRUE(spinUntil([&] { return topPanel() != nullptr; }));
    // The sheet puts an "All" row in front of the two options, so option i stands at row i + 1.
    // That is why the current choice "open" is checked at row 1.
    ASSERT_EQ(entries(topPanel()).size(), 3);
    EXPECT_TRUE(entries(topPanel())[1]->property("checked").toBool());
    entries(topPanel())[0]->click(); // "All"
    ASSERT_TRUE(spinUntil([&] { return !chosen.isEmpty() && topPanel() == nullptr; }));
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0], std::nullopt);

    // Closed without a row: nothing is called.
    MaintenanceListControls::showSingleFilterSheet(&f.window, std::nullopt, true, options,
                                                   [&](std::optional<QString> v) { chosen.append(v); }, "Status");
    ASSERT_TRUE(spinUntil([&] { return topPanel() != nullptr; }));
    topPanel()->findChild<QAbstractButton*>("filterSheetClose")->click();
    ASSERT_TRUE(spinUntil([&] { return topPanel() == nullptr; }));
    // Leaves time for a callback that might come after the sheet has closed, so the unchanged
    // count below means something.
    spinFor(20);
    EXPECT_EQ(chosen.size(), 1);

    // The vendor directory's sheet hands back values of their own kind.
    QList<QVariant> ratings;
    MaintenanceListControls::showSingleVendorFilterSheet(&f.window, 4.0, false, {{4.0, "4.0+"}, {4.5, "4.5+"}},
                                                         [&](QVariant v) { ratings.append(v); }, "Minimum Rating");
    ASSERT_TRUE(spinUntil([&] { return topPanel() != nullptr; }));
    EXPECT_TRUE(entries(topPanel())[1]->property("checked").toBool());
    EXPECT_FALSE(entries(topPanel())[2]->property("checked").toBool());
    entries(topPanel())[2]->click();
    ASSERT_TRUE(spinUntil([&] { return !ratings.isEmpty(); }));
    // The value comes back as a double just as it was given, not turned into a text on the way
    // through the sheet.
    EXPECT_EQ(ratings[0].typeId(), QMetaType::Double);
    EXPECT_EQ(ratings[0].toDouble(), 4.5);
}

TEST(MaintenanceListControlsTest, SearchDecorationIsHintOnly)
{
    QLineEdit field;
    MaintenanceListControls::buildInputDecoration(&field, "Search", true);
    EXPECT_EQ(field.placeholderText(), "Search");
    // The style sheet is matched as literal text, so even a space after a colon would make these
    // checks fail.
    EXPECT_TRUE(field.styleSheet().contains("border-radius:8px"));
    EXPECT_TRUE(field.styleSheet().contains("padding:12px 14px"));
    EXPECT_TRUE(field.styleSheet().contains(":focus"));
}

// ---- request list ----

namespace {
// Wraps rows in the envelope of a list answer. total is simply the number of rows given, so it
// does not cover other pages; totalPages is what tells the list whether there is more to load.
QJsonObject msListPage(const QJsonArray& rows, int page, int totalPages)
{
    return {{"success", true},
            {"data", QJsonObject{{"data", rows},
                                 {"pagination", QJsonObject{{"page", page}, {"limit", 5}, {"total", rows.size()}, {"totalPages", totalPages}}}}}};
}

QJsonObject msRow(int id, const QString& title)
{
    return {{"id", id}, {"title", title}, {"status", "in_progress"}, {"priority", "urgent"}, {"property_name", "Kilimani Heights"}};
}

struct MaintenanceListFixture : MaintenanceScreenFixture {
    // Replaces the empty list answer of the base fixture with two rows. This happens before
    // show(), so the first load of the screen already finds them.
    explicit MaintenanceListFixture(QSize size) : MaintenanceScreenFixture(size)
    {
        server.on("GET", "/api/agent/maintenance",
                  FixtureResponse::json(200, msListPage(QJsonArray{msRow(1, "Leaking sink"), msRow(2, "Broken door")}, 1, 1)));
        server.on("GET", "/api/agent/properties",
                  FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"data":[{"id":3,"property_name":"Kilimani Heights"}]}})")));
    }
    // Waits until loading has ended and rows are there, but does not report a timeout. A test that
    // wants an empty list therefore changes the route after this call; doing so before would make
    // the wait run to its limit.
    MaintenanceScreen* show()
    {
        auto* col = window.layout() ? window.layout() : new QVBoxLayout(&window);
        screen = new MaintenanceScreen();
        col->addWidget(screen);
        spinUntil([&] { return !controller->isLoading() && !screen->model()->rows().isEmpty(); });
        return screen;
    }
    int gets(const QString& path) const
    {
        int n = 0;
        for (const auto& r : server.requests())
            n += r.method == "GET" && r.path == path;
        return n;
    }
    MaintenanceScreen* screen = nullptr;
};
} // namespace

TEST(MaintenanceListPage, WideFrom1025NarrowBelowWithTheAddButton)
{
    MaintenanceListFixture f(QSize(1024, 900));
    MaintenanceScreen* page = f.show();
    // Crosses the breakpoint in both directions, so the way back to narrow is covered as well as
    // the way to wide. The model keeps its two rows throughout, as the table and the cards show
    // the same ones.
    for (const auto& [width, wide] : QList<QPair<int, bool>>{{1024, false}, {1025, true}, {1024, false}}) {
        SCOPED_TRACE(width);
        f.window.resize(width, 900);
        ASSERT_TRUE(spinUntil([&] { return page->isWide() == wide; }));
        EXPECT_EQ(page->addButton()->isVisible(), !wide);
        EXPECT_EQ(page->table()->isVisible(), wide);
        EXPECT_EQ(page->cards()->isVisible(), !wide);
        EXPECT_EQ(page->model()->rowCount(), 2);
    }
}

TEST(MaintenanceListPage, CrossingTheBreakpointKeepsTheTypedSearchAndTheChosenRow)
{
    MaintenanceListFixture f(QSize(1280, 900));
    MaintenanceScreen* page = f.show();
    ASSERT_TRUE(page->isWide());
    QTest::keyClicks(page->searchField(), "sin");
    // The second row is chosen in the table, yet after the switch it must be the current one in
    // the cards too, and again in the table on the way back.
    page->table()->setCurrentIndex(page->model()->index(1, 0));
    for (const auto& [width, wide] : QList<QPair<int, bool>>{{1024, false}, {1025, true}}) {
        SCOPED_TRACE(width);
        f.window.resize(width, 900);
        ASSERT_TRUE(spinUntil([&] { return page->isWide() == wide; }));
        EXPECT_EQ(page->searchField()->text(), "sin");
        // The two views have different types, and the conditional needs one common pointer type,
        // hence the cast to their base class.
        QAbstractItemView* shown = wide ? static_cast<QAbstractItemView*>(page->table()) : page->cards();
        EXPECT_EQ(shown->currentIndex().row(), 1);
    }
}

TEST(MaintenanceListPage, TableCells)
{
    struct Case {
        QJsonObject row;
        int column;
        QString text;
    };
    // Column 5 takes the actual cost whenever it is present, even when it is 0, then the estimate
    // marked with "Est:", then "N/A". A test for a non-zero cost instead would show the estimate
    // of 900 in the first case. Dates read day first: 2026-03-05 becomes 05/03/2026.
    const QList<Case> cases{
        {{{"id", 1}, {"actual_cost", 0}, {"cost_estimate", 900}}, 5, "KSh 0.00"},
        {{{"id", 1}, {"cost_estimate", 1250.5}}, 5, "Est: KSh 1,250.50"},
        {{{"id", 1}, {"actual_cost", 150000}}, 5, "KSh 150,000.00"},
        {{{"id", 1}}, 5, "N/A"},
        {{{"id", 1}}, 0, "N/A"},
        {{{"id", 1}, {"status", "in_progress"}}, 3, "In Progress"},
        {{{"id", 1}, {"priority", "High"}}, 2, "High"},
        {{{"id", 1}, {"requested_at", "2026-03-05T10:00:00Z"}}, 6, "05/03/2026"},
        {{{"id", 1}}, 6, "N/A"},
    };
    MaintenanceTableModel model(MaintenanceScreen::columns());
    EXPECT_EQ(model.columnCount(), 8);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "TITLE");
    EXPECT_EQ(model.headerData(6, Qt::Horizontal, Qt::DisplayRole).toString(), "REQUESTED");
    for (const Case& c : cases) {
        model.setRows({MaintenanceListItem::fromJson(c.row)});
        EXPECT_EQ(model.data(model.index(0, c.column), Qt::DisplayRole).toString(), c.text) << c.column;
    }
    // The card's own texts.
    const QVariantMap card = MaintenanceScreen::cardValues(MaintenanceListItem::fromJson({{"id", 1}, {"status", "in_progress"}}));
    // A card words missing values differently from the table: where a cell says "N/A", the card
    // says "No date" or "Cost pending". An estimate also appears without the "Est:" mark, as the
    // last check shows.
    EXPECT_EQ(card.value("statusText").toString(), "In Progress");
    EXPECT_EQ(card.value("property").toString(), "Unassigned property");
    EXPECT_EQ(card.value("date").toString(), "No date");
    EXPECT_EQ(card.value("cost").toString(), "Cost pending");
    EXPECT_EQ(card.value("priorityText").toString(), "No priority");
    EXPECT_EQ(MaintenanceScreen::cardValues(MaintenanceListItem::fromJson({{"cost_estimate", 1250.4}})).value("cost").toString(),
              "KSh 1,250.40");
}

TEST(MaintenanceListPage, ResetShowsWhileAFilterOrSearchTextIsSet)
{
    MaintenanceListFixture f(QSize(1280, 900));
    MaintenanceScreen* page = f.show();
    EXPECT_FALSE(page->resetButton()->isVisible());
    auto* status = page->findChild<QComboBox*>("statusBox");
    status->setCurrentIndex(2);
    // Changing the index from code does not emit activated, which Qt reserves for a choice made by
    // the user. Emitting it here stands for that choice; without it the filter would not be
    // applied.
    Q_EMIT status->activated(2);
    EXPECT_EQ(f.controller->requests()->query().status, QString("in_progress"));
    EXPECT_TRUE(page->resetButton()->isVisible());
    ASSERT_TRUE(spinUntil([&] { return f.server.lastRequest().queryValue("status") == "in_progress"; }));
    page->resetButton()->click();
    EXPECT_FALSE(page->resetButton()->isVisible());
    EXPECT_EQ(f.controller->requests()->query().status, std::nullopt);
    // A text in the search field is enough to bring the button back, with no filter set and before
    // a search has been answered.
    page->searchField()->setText("sink");
    EXPECT_TRUE(page->resetButton()->isVisible());
}

TEST(MaintenanceListPage, BothFieldsShowOneTermTheNarrowOneSearchesAtOnceAndAnEmptiedFieldLoadsAtOnce)
{
    MaintenanceListFixture f(QSize(800, 900));
    MaintenanceScreen* page = f.show();
    ASSERT_TRUE(spinUntil([&] { return !f.controller->isLoading(); }));
    auto* narrow = page->findChild<QLineEdit*>("maintenanceSearchNarrow");
    auto* wide = page->findChild<QLineEdit*>("maintenanceSearch");
    ASSERT_TRUE(narrow && wide);
    const int before = f.server.requestCount();
    // One key is typed and the loading state is read straight after, without spinning the event
    // loop. A field that waited for a pause would not be loading yet.
    QTest::keyClicks(narrow, "s");
    // The narrow field searches on the key itself, before any pause.
    EXPECT_TRUE(f.controller->isLoading());
    QTest::keyClicks(narrow, "ink");
    EXPECT_EQ(wide->text(), "sink");
    ASSERT_TRUE(spinUntil([&] { return f.server.lastRequest().queryValue("search") == "sink" && !f.controller->isLoading(); }));
    QStringList searched;
    // Looks just at the requests made since typing began. The first must carry "s" alone, which
    // proves that the first key searched by itself and was not gathered into the full term.
    for (const auto& r : f.server.requests().mid(before))
        if (r.hasQueryKey("search"))
            searched << r.queryValue("search");
    ASSERT_FALSE(searched.isEmpty());
    EXPECT_EQ(searched.first(), "s");
    // Copying the text into the other field must not start that field's own delay, or the same
    // term would be searched a second time.
    EXPECT_FALSE(qobject_cast<DelayedSearchField*>(wide)->isPending()); // the mirrored field waits for nothing
    narrow->clear();
    EXPECT_TRUE(f.controller->isLoading()); // no pause before the list without a term
    EXPECT_EQ(wide->text(), "");
    ASSERT_TRUE(spinUntil([&] { return !f.controller->isLoading(); }));
    // Without a term the key is absent from the request, not sent with an empty value.
    EXPECT_FALSE(f.server.lastRequest().hasQueryKey("search"));
}

TEST(MaintenanceListPage, NarrowEmptyStateFollowsTheRowsShownAfterASearch)
{
    MaintenanceListFixture f(QSize(800, 900));
    MaintenanceScreen* page = f.show();
    EXPECT_FALSE(page->emptyState()->isVisible());
    // Changed after show(), since the fixture waits for rows there. The screen first has two rows
    // and then loses them through the search, which is the passage under test.
    f.server.on("GET", "/api/agent/maintenance", FixtureResponse::json(200, msListPage(QJsonArray{}, 1, 1)));
    page->searchField()->setText("nothing like this");
    ASSERT_TRUE(spinUntil([&] { return f.server.lastRequest().queryValue("search") == "nothing like this" && !f.controller->isLoading(); }));
    ASSERT_TRUE(spinUntil([&] { return page->emptyState()->isVisible(); }));
    EXPECT_FALSE(page->findChild<QPushButton*>("emptyActionButton")->isVisible());
    // One search per pause.
    int searches = 0;
    for (const auto& r : f.server.requests())
        searches += r.hasQueryKey("search");
    EXPECT_EQ(searches, 1);
}

TEST(MaintenanceListPage, NarrowListLoadsTheNextPageAtItsEnd)
{
    MaintenanceListFixture f(QSize(800, 900));
    // Any page other than 2 gets the first two rows with a total of two pages, so the list knows
    // there is one more to fetch.
    f.server.on("GET", "/api/agent/maintenance", [](const RecordedRequest& r) {
        if (r.queryValue("page") == "2")
            return FixtureResponse::json(200, msListPage(QJsonArray{msRow(3, "Gate")}, 2, 2));
        return FixtureResponse::json(200, msListPage(QJsonArray{msRow(1, "Sink"), msRow(2, "Door")}, 1, 2));
    });
    MaintenanceScreen* page = f.show();
    // The test does not scroll. Two cards leave the end of the list in view in a window this tall,
    // so the next page is expected to load by itself and its row to be added behind the first two.
    ASSERT_TRUE(spinUntil([&] { return page->model()->rowCount() == 3; }));
    EXPECT_EQ(page->model()->row(2).id, 3);
}

TEST(MaintenanceListPage, OnePropertyFetchPerVisitEvenAfterAFailure)
{
    MaintenanceListFixture f(QSize(1280, 900));
    f.server.on("GET", "/api/agent/properties", FixtureResponse::json(500, QByteArray(R"({"message":"down"})")));
    MaintenanceScreen* page = f.show();
    ASSERT_TRUE(spinUntil([&] { return f.gets("/api/agent/properties") == 1 && !f.controller->isLoadingProperties(); }));
    // Both widths are on the wide side, so this only makes the screen lay itself out again. A
    // failed fetch leaves the properties empty, and a layout that fetched whenever they are empty
    // would send a second request here.
    f.window.resize(1300, 900);
    f.window.resize(1280, 900);
    spinFor(100);
    EXPECT_EQ(f.gets("/api/agent/properties"), 1);
    EXPECT_EQ(page->propertyBox()->count(), 1); // "All Properties" only
}

// ---- vendor directory ----

namespace {
MaintenanceVendor msVendor(const QJsonObject& json) { return MaintenanceVendor::fromJson(json); }

struct VendorsFixture : MaintenanceScreenFixture {
    // Two vendors that differ where the tests look: one is active with a rating, the other
    // inactive, unrated and named with a leading digit. The answer is the same for each query, so
    // tests on filters and terms have to read the request and not the rows. Archiving is answered
    // for vendor 4 alone.
    explicit VendorsFixture(QSize size) : MaintenanceScreenFixture(size)
    {
        server.on("GET", "/api/agent/maintenance/vendors", [](const RecordedRequest&) {
            const QJsonArray rows{QJsonObject{{"id", 4}, {"name", "Juma Plumbing"}, {"status", "active"}, {"rating", 4.5},
                                              {"services", QJsonArray{"Plumbing"}}},
                                  QJsonObject{{"id", 5}, {"name", "24/7 Emergency Repairs"}, {"status", "inactive"},
                                              {"services", QJsonArray{"Electrical"}}}};
            return FixtureResponse::json(200, QJsonObject{{"success", true},
                                                          {"data", QJsonObject{{"data", rows},
                                                                               {"pagination", QJsonObject{{"page", 1}, {"limit", 5}, {"total", 2}, {"totalPages", 1}}}}}});
        });
        server.on("DELETE", "/api/agent/maintenance/vendors/4", FixtureResponse::json(200, QByteArray(R"({"success":true,"message":"Vendor archived successfully"})")));
    }
    MaintenanceVendorsScreen* show()
    {
        auto* col = window.layout() ? window.layout() : new QVBoxLayout(&window);
        page = new MaintenanceVendorsScreen();
        col->addWidget(page);
        // The layout shows the page on a queued call: wait for it, not only for the rows.
        spinUntil([&] { return page->isVisible() && page->model()->rowCount() == 2 && !controller->isLoadingVendors(); });
        return page;
    }
    MaintenanceVendorsScreen* page = nullptr;
};
} // namespace

TEST(MaintenanceVendorsPage, LetteredHeadingsAndCardTexts)
{
    const QList<MaintenanceVendor> vendors{msVendor({{"id", 1}, {"name", "beta Works"}}), msVendor({{"id", 2}, {"name", "Alpha"}}),
                                           msVendor({{"id", 3}, {"name", "  "}}), msVendor({{"id", 4}, {"name", "3M Fixers"}}),
                                           msVendor({{"id", 5}, {"name", "alpha two"}}), msVendor({{"id", 6}})};
    QStringList shape;
    // Flattens the directory into one list: a heading has no vendor and appears in brackets, a
    // vendor appears as its id.
    for (const VendorDirectoryEntry& e : VendorDirectory::lettered(vendors))
        shape << (e.vendor ? QString::number(e.vendor->id.value_or(-1)) : "[" + e.header + "]");
    // Vendors with a blank or missing name come first under "#", then a leading digit is a heading
    // of its own, then the letters. Case does not count: "alpha two" stands under A behind
    // "Alpha", and "beta Works" is under B.
    EXPECT_EQ(shape, QStringList({"[#]", "6", "3", "[3]", "4", "[A]", "2", "5", "[B]", "1"}));

    EXPECT_EQ(VendorDirectory::jobsText(msVendor({{"completed_jobs", 7}})), "0 open / 7 done");
    // When both counts are present completed_jobs_total wins, so 9 is shown and not 7. A missing
    // number of open jobs reads as 0.
    EXPECT_EQ(VendorDirectory::jobsText(msVendor({{"completed_jobs", 7}, {"completed_jobs_total", 9}, {"open_jobs_count", 2}})),
              "2 open / 9 done");
    // The summary joins the first service, the status and the rating. Each has its own replacement
    // when missing: "General", "Unknown" and 0.0.
    EXPECT_EQ(VendorDirectory::cardSummary(msVendor({{"status", "ACTIVE"}})), QString::fromUtf8("General \u2022 Active \u2022 0.0 stars"));
    EXPECT_EQ(VendorDirectory::cardSummary(msVendor({{"services", QJsonArray{"Painting", "Masonry"}}, {"rating", 4.25}})),
              QString::fromUtf8("Painting \u2022 Unknown \u2022 4.3 stars"));
    EXPECT_EQ(VendorDirectory::cardContact(msVendor({{"contact_phone", "254712000111"}})), "254712000111");
    EXPECT_EQ(VendorDirectory::cardContact(msVendor({})), "No contact");
}

TEST(MaintenanceVendorsPage, DesktopCells)
{
    MaintenanceVendorTableModel model(MaintenanceVendorsScreen::columns());
    EXPECT_EQ(model.columnCount(), 8);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "CONTACT");
    EXPECT_EQ(model.headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), "JOBS");
    struct Case {
        QJsonObject vendor;
        int column;
        QString text;
    };
    // The first column holds two lines, the name and the kind of vendor. The services column names
    // at most three, so the fourth, "Cleaning", is dropped. A missing rating reads 0.0 while a
    // missing status reads "N/A".
    const QList<Case> cases{
        {{{"name", "Juma"}, {"supports_emergency_jobs", true}}, 0, "Juma\nEmergency vendor"},
        {{}, 0, "N/A\nStandard vendor"},
        {{{"services", QJsonArray{"Plumbing", "Painting", "Masonry", "Cleaning"}}}, 3,
         QString::fromUtf8("Plumbing \u00B7 Painting \u00B7 Masonry")},
        {{}, 3, "-"},
        {{{"completed_jobs", 7}}, 4, "0 open / 7 done"},
        {{}, 5, "0.0"},
        {{{"rating", 4.25}}, 5, "4.3"},
        {{{"status", "Active"}}, 6, "Active"},
        {{}, 6, "N/A"},
    };
    for (const Case& c : cases) {
        model.setRows({msVendor(c.vendor)});
        EXPECT_EQ(model.data(model.index(0, c.column), Qt::DisplayRole).toString(), c.text) << c.column;
    }
    // The expected colour is asked from the helper for status chips, so the table is held to the
    // same green as the chips and not to a fixed value.
    const QColor green = FilterWidgets::statusChipColor(QString("active"));
    for (const auto& [status, isGreen] : QList<QPair<QJsonValue, bool>>{
             {"active", true}, {"Active", true}, {"ACTIVE", true}, {"inactive", false}, {"blacklisted", false}, {"archived", false}, {QJsonValue(), false}}) {
        // A null in the case list means no status at all, so the key is left out of the record
        // rather than inserted as null.
        QJsonObject v;
        if (!status.isNull())
            v.insert("status", status);
        model.setRows({msVendor(v)});
        EXPECT_EQ(model.data(model.index(0, 6), Qt::ForegroundRole).value<QColor>() == green, isGreen) << status.toString().toStdString();
    }
}

TEST(MaintenanceVendorsPage, ResetShowsOnlyWhileAFilterIsSetAndKeepsTheSearch)
{
    VendorsFixture f(QSize(1280, 900));
    MaintenanceVendorsScreen* page = f.show();
    EXPECT_FALSE(page->resetButton()->isVisible());
    VendorDirectoryQuery rated = f.controller->vendors()->query();
    // Starts from the query in force and changes one field, so the other settings are kept. The
    // filter is set through the controller, and the button must follow although nothing was
    // clicked on the page.
    rated.minRating = QString("4.5");
    runTask(f.controller->vendors()->applyFilters(rated));
    ASSERT_TRUE(spinUntil([&] { return page->resetButton()->isVisible(); }));
    page->searchField()->setText("juma");
    ASSERT_TRUE(spinUntil([&] { return f.server.lastRequest().queryValue("search") == "juma"; }));
    page->resetButton()->click();
    // In this directory reset clears the filters and leaves the term, so the button goes away
    // while "juma" is still in the field. The request list is different: there a search text alone
    // keeps the button visible.
    ASSERT_TRUE(spinUntil([&] { return !page->resetButton()->isVisible() && !f.controller->isLoadingVendors(); }));
    EXPECT_EQ(page->searchField()->text(), "juma");
    EXPECT_EQ(f.server.lastRequest().queryValue("search"), "juma");
    EXPECT_FALSE(f.server.lastRequest().hasQueryKey("minRating"));
}

TEST(MaintenanceVendorsPage, BothFieldsShowOneTermThatSearchesOnceAndAnEmptiedFieldLoadsAtOnce)
{
    VendorsFixture f(QSize(800, 900));
    MaintenanceVendorsScreen* page = f.show();
    auto* narrow = page->findChild<QLineEdit*>("vendorSearchNarrow");
    auto* wide = page->findChild<QLineEdit*>("vendorSearch");
    ASSERT_TRUE(narrow && wide);
    const int before = f.server.requestCount();
    // The spaces stay as typed in both fields, but the request must carry the trimmed term "tap".
    QTest::keyClicks(narrow, " tap ");
    EXPECT_EQ(wide->text(), " tap ");
    ASSERT_TRUE(spinUntil([&] { return f.server.requestCount() > before && !f.controller->isLoadingVendors(); }));
    // Five keys lead to one request, because this narrow field waits for a pause in typing. The
    // narrow field of the request list searches on the first key instead.
    EXPECT_EQ(f.server.requestCount(), before + 1);
    EXPECT_EQ(f.server.lastRequest().queryValue("search"), "tap");
    EXPECT_FALSE(qobject_cast<DelayedSearchField*>(wide)->isPending()); // the mirrored field waits for nothing
    narrow->clear();
    EXPECT_TRUE(f.controller->isLoadingVendors()); // no pause before the list without a term
    EXPECT_EQ(wide->text(), "");
    ASSERT_TRUE(spinUntil([&] { return f.server.requestCount() == before + 2 && !f.controller->isLoadingVendors(); }));
    EXPECT_FALSE(f.server.lastRequest().hasQueryKey("search"));
}

TEST(MaintenanceVendorsPage, RefreshAndF5ReloadPageOneWithoutFiltersOrTerm)
{
    for (QSize size : {QSize(1280, 900), QSize(800, 900)}) {
        // Each layout gets a controller of its own: the rows of the last one would pass for a first load.
        Registry::instance().reset();
        // Carries out deletions queued with deleteLater(), which otherwise wait for the event
        // loop. What the previous round left for deletion is then gone before the next fixture is
        // built.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        VendorsFixture f(size);
        MaintenanceVendorsScreen* page = f.show();
        // 1280 merely tells the two sizes of this loop apart; it is not the width at which the
        // layout changes.
        ASSERT_EQ(page->isWide(), size.width() >= 1280);
        auto* refresh = page->scaffold()->headerButton("refreshButton");
        ASSERT_TRUE(refresh && refresh->isVisible());
        EXPECT_EQ(refresh->toolTip(), "Refresh");
        VendorDirectoryQuery plumbing = f.controller->vendors()->query();
        plumbing.trade = QStringLiteral("Plumbing");
        runTask(f.controller->vendors()->applyFilters(plumbing));
        page->searchField()->setText("juma");
        // Both a filter and a term must have reached the server before the refresh. Otherwise
        // their absence from the next request would not show that the refresh dropped them.
        ASSERT_TRUE(spinUntil([&] { return f.server.lastRequest().queryValue("search") == "juma" && !f.controller->isLoadingVendors(); }));
        const int before = f.server.requestCount();
        refresh->click();
        ASSERT_TRUE(spinUntil([&] { return f.server.requestCount() > before && !f.controller->isLoadingVendors(); }));
        const RecordedRequest asked = f.server.lastRequest();
        EXPECT_EQ(asked.queryValue("page"), "1");
        EXPECT_EQ(asked.queryValue("limit"), "5");
        EXPECT_FALSE(asked.hasQueryKey("search"));
        EXPECT_FALSE(asked.hasQueryKey("trade"));
        EXPECT_EQ(page->searchField()->text(), "");
        // F5 is the same request.
        const int again = f.server.requestCount();
        f.window.activateWindow();
        // Keyboard focus needs an active window. The key is then sent to the search field, so F5
        // has to work while the user is typing there.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
        page->searchField()->setFocus();
        QTest::keyClick(page->searchField(), Qt::Key_F5);
        ASSERT_TRUE(spinUntil([&] { return f.server.requestCount() > again && !f.controller->isLoadingVendors(); }));
        EXPECT_EQ(f.server.lastRequest().queryValue("page"), "1");
    }
}

TEST(MaintenanceVendorsPage, EachVisitStartsOnPageOneOfFiveWithoutTheTermAndKeepsTheFilters)
{
    VendorsFixture f(QSize(1280, 900));
    MaintenanceVendorList* vendors = f.controller->vendors();
    // Filters, term and page size are set on the controller before a page exists. This is the
    // state a former visit would leave behind, and the new page has to decide which parts of it to
    // keep.
    VendorDirectoryQuery held;
    held.search = QStringLiteral("plumb");
    held.trade = QStringLiteral("Plumbing");
    held.emergency = QStringLiteral("true");
    runTask(vendors->applyFilters(held));
    runTask(vendors->search(QStringLiteral("plumb")));
    vendors->changePageSize(20);
    ASSERT_TRUE(spinUntil([&] { return !f.controller->isLoadingVendors(); }));
    const int before = f.server.requestCount();
    MaintenanceVendorsScreen* page = f.show();
    // The controller already holds rows, so show() can return before the page's own load is done.
    // Counting requests from before the page was created makes sure the one checked below belongs
    // to this visit.
    ASSERT_TRUE(spinUntil([&] { return f.server.requestCount() > before && !f.controller->isLoadingVendors(); }));
    const RecordedRequest asked = f.server.lastRequest();
    EXPECT_EQ(asked.queryValue("page"), "1");
    EXPECT_EQ(asked.queryValue("limit"), "5");
    EXPECT_FALSE(asked.hasQueryKey("search"));
    EXPECT_EQ(asked.queryValue("trade"), "Plumbing");
    EXPECT_EQ(asked.queryValue("emergency"), "true");
    // The filters held show on the bar and on the chips.
    EXPECT_EQ(page->findChild<QComboBox*>("tradeBox")->currentData().toString(), "Plumbing");
    EXPECT_TRUE(page->resetButton()->isVisible());
    // The label is looked up through its translation key, so the check does not depend on the
    // wording.
    EXPECT_TRUE(page->bars()->chip("emergency")->text().contains(trKey("emergency_only")));
    EXPECT_EQ(page->searchField()->text(), "");
}

TEST(MaintenanceVendorsPage, ArchivingFromACardAsksFirst)
{
    VendorsFixture f(QSize(800, 900));
    MaintenanceVendorsScreen* page = f.show();
    EXPECT_FALSE(page->isWide());
    // The narrow list: "2" heading, then the digit-named vendor; "J" heading, then Juma.
    ASSERT_EQ(page->directory()->rowCount(), 4);
    EXPECT_EQ(page->directory()->row(0).header, "2");
    // The letters down its edge only mark: the list follows an order of its own.
    ASSERT_NE(page->scaffold()->indexBar(), nullptr);
    EXPECT_TRUE(page->scaffold()->indexBar()->isVisibleTo(page));
    EXPECT_TRUE(page->scaffold()->indexBar()->findChildren<QToolButton*>().isEmpty());
    // Copied out of the row, since archiving may reload the directory while the copy is still in
    // use. The entry at index 3 has to be a vendor: headings carry none and could not be
    // dereferenced.
    MaintenanceVendor juma = *page->directory()->row(3).vendor;
    // The routine waits for the user's answer, so it is started without being awaited; awaiting it
    // here would block before the button could be clicked.
    fireAndForget(page->archiveFromCard(juma), "test");
    ModalHost* host = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (host = ModalHost::topDialog(&f.window)) != nullptr; }));
    QPushButton* archive = nullptr;
    for (auto* b : host->findChildren<QPushButton*>())
        if (b->text() == "Archive")
            archive = b;
    ASSERT_NE(archive, nullptr);
    QStringList texts;
    for (auto* l : host->findChildren<QLabel*>())
        texts << l->text();
    EXPECT_TRUE(texts.join('|').contains("Juma Plumbing")) << texts.join('|').toStdString();
    archive->click();
    // Searches the whole record instead of the last request, because the list may load again after
    // the deletion and push it out of last place.
    ASSERT_TRUE(spinUntil([&] {
        for (const auto& r : f.server.requests())
            if (r.method == "DELETE" && r.path == "/api/agent/maintenance/vendors/4")
                return true;
        return false;
    }));
}

// ---- vendor page ----

namespace {
struct VendorPageFixture : MaintenanceScreenFixture {
    VendorPageFixture() : MaintenanceScreenFixture(QSize(1280, 900))
    {
        // Both vendors are answered by one handler. The id is captured by value, as the loop
        // variable is gone by the time a request comes in.
        for (int id : {4, 5})
            server.on("GET", QStringLiteral("/api/agent/maintenance/vendors/%1").arg(id), [this, id](const RecordedRequest&) {
                FixtureResponse r = FixtureResponse::json(
                    200, QJsonObject{{"success", true},
                                     {"data", QJsonObject{{"id", id}, {"name", id == 4 ? "Juma Plumbing" : "Coast Electricals"},
                                                          {"status", "active"}, {"completed_jobs", 7}}}});
                // The delay is read when the request is answered, not when the route is
                // registered, so a test can set it after the fixture is built. It applies to
                // vendor 4 alone.
                r.delayMs = id == 4 ? delayFirst : 0;
                return r;
            });
        server.on("GET", "/api/agent/maintenance", [](const RecordedRequest& r) {
            QJsonArray rows;
            // Only a query for one vendor's jobs gets rows; the general list stays empty. Of the
            // seven jobs the first, with id 101, is completed and the rest are pending, which
            // makes 101 the one that can be rated.
            if (r.hasQueryKey("vendor_id"))
                for (int i = 1; i <= 7; ++i)
                    rows.append(QJsonObject{{"id", 100 + i}, {"title", QStringLiteral("Job %1").arg(i)},
                                            {"status", i == 1 ? "completed" : "pending"}});
            return FixtureResponse::json(200, msListPage(rows, 1, 1));
        });
    }
    MaintenanceVendorDetailScreen* show(const QString& id)
    {
        auto* col = window.layout() ? window.layout() : new QVBoxLayout(&window);
        auto* page = new MaintenanceVendorDetailScreen(id);
        col->addWidget(page);
        return page;
    }
    // Counts by the beginning of the path, unlike the exact match in the list fixture, so requests
    // below a vendor's own route are counted with it.
    int gets(const QString& prefix) const
    {
        int n = 0;
        for (const auto& r : server.requests())
            n += r.method == "GET" && r.path.startsWith(prefix);
        return n;
    }
    int delayFirst = 0;
};
} // namespace

TEST(MaintenanceVendorPage, ANonIntegerIdShowsNotFoundWithoutARequest)
{
    // "4x" begins with a valid id. Reading just the leading digits would load vendor 4, so this
    // shows that the whole text must be a number.
    VendorPageFixture f;
    const int before = f.gets("/api/agent/maintenance/vendors/");
    auto* page = f.show("4x");
    ASSERT_TRUE(spinUntil([&] { return page->scaffold()->body() == DetailPageScaffold::Body::NotFound; }));
    spinFor(50);
    EXPECT_EQ(f.gets("/api/agent/maintenance/vendors/"), before);
    // The jobs of a vendor come from a separate request, so that one must be absent too.
    for (const auto& r : f.server.requests())
        EXPECT_FALSE(r.hasQueryKey("vendor_id"));
}

TEST(MaintenanceVendorPage, ALateAnswerForAnotherVendorIsNotShown)
{
    VendorPageFixture f;
    f.delayFirst = 300;
    auto* first = f.show("4");
    Q_UNUSED(first);
    // The first page's request has to be on its way before the second page opens, or there would
    // be no late answer to guard against.
    ASSERT_TRUE(spinUntil([&] { return f.gets("/api/agent/maintenance/vendors/4") == 1; }));
    auto* second = f.show("5");
    ASSERT_TRUE(spinUntil([&] { return second->scaffold()->body() == DetailPageScaffold::Body::Record; }));
    // Vendor 4 answers after 300 ms, so 400 ms are enough for it to arrive while the page for
    // vendor 5 is already filled.
    spinFor(400); // vendor 4's answer arrives now
    ASSERT_TRUE(second->shownVendor().has_value());
    EXPECT_EQ(second->shownVendor()->id, 5);
    EXPECT_EQ(second->scaffold()->body(), DetailPageScaffold::Body::Record);
}

TEST(MaintenanceVendorPage, HeadingCountsEveryJobAndTheFiguresAgree)
{
    VendorPageFixture f;
    auto* page = f.show("4");
    ASSERT_TRUE(spinUntil([&] { return page->scaffold()->body() == DetailPageScaffold::Body::Record && page->jobs()->rowCount() == 7; }));
    // The heading counts all seven jobs, whatever their status and although the answer names a
    // page limit of 5.
    EXPECT_EQ(page->jobsHeading()->text(), "Assigned Jobs (7)");
    // The header tile falls back to completed_jobs; the performance card reads the total alone.
    auto* tile = page->findChild<QWidget*>("completedJobsTile");
    ASSERT_NE(tile, nullptr);
    // The record has completed_jobs but no total, so this 7 comes from the fallback. It is not
    // counted from the job rows, of which just one is completed.
    EXPECT_EQ(tile->findChild<PlainLabel*>("tileValue")->text(), "7");
}

TEST(MaintenanceVendorPage, JobMenuEntriesAndTexts)
{
    struct Case {
        QJsonObject job;
        QStringList keys;
    };
    // The menu follows the status without regard to case. A completed job can be rated until it
    // has a rating, so the closed one rated 4 loses that entry. Pending and running jobs can be
    // finished, and a cancelled one offers neither. The order of the keys is compared as well.
    const QList<Case> cases{
        {{{"id", 1}, {"status", "completed"}}, {"view", "rate", "reassign"}},
        {{{"id", 1}, {"status", "Completed"}}, {"view", "rate", "reassign"}},
        {{{"id", 1}, {"status", "closed"}, {"rating", 4}}, {"view", "reassign"}},
        {{{"id", 1}, {"status", "pending"}}, {"view", "finish", "reassign"}},
        {{{"id", 1}, {"status", "in_progress"}}, {"view", "finish", "reassign"}},
        {{{"id", 1}, {"status", "cancelled"}}, {"view", "reassign"}},
    };
    for (const Case& c : cases) {
        QStringList keys;
        for (const RowAction& a : VendorDetailText::jobActions(MaintenanceListItem::fromJson(c.job)))
            keys << a.key;
        EXPECT_EQ(keys, c.keys) << c.job.value("status").toString().toStdString();
    }
    // Extra spaces around and between the words do not count, and the first two words give the
    // letters: "amani wa" becomes AW. One word gives one letter, and a missing name gives "V".
    EXPECT_EQ(VendorDetailText::initials(QString("  amani   wa  kazi ")), "AW");
    EXPECT_EQ(VendorDetailText::initials(QString("juma")), "J");
    EXPECT_EQ(VendorDetailText::initials(std::nullopt), "V");
    // Earnings are shown in whole units and rounded, not cut off: .40 goes down to 12,500 and .50
    // goes up to 12,501.
    EXPECT_EQ(VendorDetailText::earnings(Money::parse("12500.40")), "KSh 12,500");
    EXPECT_EQ(VendorDetailText::earnings(Money::parse("12500.50")), "KSh 12,501");
    EXPECT_EQ(VendorDetailText::earnings(std::nullopt), "KSh 0");
    EXPECT_EQ(VendorDetailText::jobCost(MaintenanceListItem::fromJson({{"actual_cost", 1500}, {"cost_estimate", 1000}})), "KSh 1,500.00");
    EXPECT_EQ(VendorDetailText::jobCost(MaintenanceListItem::fromJson({{"cost_estimate", 1250.5}})), "Est: KSh 1,250.50");
    EXPECT_EQ(VendorDetailText::jobCost(MaintenanceListItem::fromJson({})), "N/A");
    // The time is half past eleven at night in UTC. Converted to a zone ahead of UTC it would
    // already be the 6th, so the expected 05/03 means the day is taken as given.
    EXPECT_EQ(VendorDetailText::longDate(QDateTime::fromString("2025-03-05T23:30:00Z", Qt::ISODate)), "05/03/2025");
    EXPECT_EQ(VendorDetailText::heroSubtitle(MaintenanceVendor::fromJson({})), "Vendor");
}

TEST(MaintenanceVendorPage, TheRatingDialogSendsTheSliderValueOnce)
{
    VendorPageFixture f;
    // The 150 ms delay keeps the first submission under way while the second click arrives, which
    // is the moment when a double send could happen.
    f.server.on("PATCH", "/api/agent/maintenance/vendors/4/assignments/101/rate", [](const RecordedRequest&) {
        FixtureResponse r = FixtureResponse::json(200, QByteArray(R"({"success":true,"message":"Rated"})"));
        r.delayMs = 150;
        return r;
    });
    auto* page = f.show("4");
    ASSERT_TRUE(spinUntil([&] { return page->scaffold()->body() == DetailPageScaffold::Body::Record; }));
    fireAndForget(page->handleJobAction(101, "rate"), "test");
    JobRatingDialog* dialog = nullptr;
    // Other dialogs would give null in the cast, so the wait goes on until the one on top really
    // is the rating dialog.
    ASSERT_TRUE(spinUntil([&] {
        ModalHost* host = ModalHost::topDialog(&f.window);
        return host && (dialog = qobject_cast<JobRatingDialog*>(host->content())) != nullptr;
    }));
    EXPECT_EQ(dialog->rating(), 3.0);
    dialog->slider()->setValue(5);
    EXPECT_EQ(dialog->rating(), 5.0);
    dialog->submitButton()->click();
    dialog->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return f.ui.count("success") >= 1 || f.ui.messages("success").size() >= 1; }, 5000));
    int rates = 0;
    QJsonObject body;
    // Counts the rating requests and keeps the body of the last one. Both clicks together must
    // have led to one request that carries the slider's 5, not the 3 the dialog starts with.
    for (const auto& r : f.server.requests())
        if (r.method == "PATCH" && r.path.endsWith("/rate")) {
            ++rates;
            body = r.jsonBody();
        }
    EXPECT_EQ(rates, 1);
    EXPECT_EQ(body.value("rating"), QJsonValue(5.0));
}
