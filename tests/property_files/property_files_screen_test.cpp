/*
 * Drives the property files page, its per-file actions and its upload dialog against a local HTTP
 * server with canned answers and a UI bridge that records messages instead of showing them.
 * ScreenFixture points the API services at that server and puts them in the process-wide Registry,
 * so the page under test finds them there like the real ones. Tests then act on widgets or run an
 * action's task, spin the event loop until a request or widget turns up, and compare recorded
 * queries, bodies and texts. Loads are asynchronous, so a test waits for its request first and for
 * the controller to finish second. The fixture clears the Registry when it goes, which leaves
 * nothing behind for the next test.
 */
#include "app/feature_modules.h"
#include "app/page_factory.h"
#include "foundation/registry.h"
#include "lookups/api/lookups_api_service.h"
#include "properties/api/property_api_service.h"
#include "properties/controllers/property_controller.h"
#include "services/property_files/property_files_api_service.h"
#include "property_files/controllers/property_files_controller.h"
#include "property_files/screens/property_file_galleries.h"
#include "property_files/screens/property_files_screen.h"
#include "property_files/screens/upload_property_file_dialog.h"
#include "support/fixture_answers.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "ui/ui_test_helpers.h"
#include "ui/widgets/back_guard.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/scroll_hint_tab_strip.h"
#include "ui/widgets/toggle_switch.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QFile>
#include <QJsonArray>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QToolButton>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// Used both to answer the list request and to pick list loads out of the recorded requests.
const QString kList = "/api/agent/properties/files/get-property-files";
const QString kLandlordPickList = "/api/agent/landlords";

QJsonObject propertyRecord(qint64 id, const QString& name, const QJsonArray& units)
{
    return {{"id", id}, {"property_name", name}, {"units", units}};
}

// Unit 8 has no label on purpose: pickers must then fall back to "Unit 8", while unit 7 shows its
// label "A4".
QJsonArray twoUnits()
{
    return {QJsonObject{{"id", 7}, {"unit_label", "A4"}}, QJsonObject{{"id", 8}}};
}

// The server is declared first and so destroyed last, after the window and the services that talk
// to it.
struct ScreenFixture {
    FixtureHttpServer server;
    RecordingUiBridge ui;
    std::unique_ptr<PageWindow> window;
    // Borrowed from the Registry and valid until the destructor resets it.
    PropertyController* properties = nullptr;

    // The default width lies well above the 600 px at which the type tabs change form, so tests
    // that pass no width see the wide layout.
    explicit ScreenFixture(int width = 1280)
    {
        Registry::instance().put(new PropertyFilesApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new PropertyApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new LookupsApiService(HttpHelper(server.baseUrl())));
        // This answer has to be in place before the controller is looked up below, because the
        // controller asks for the pick-list as it starts.
        fixture::answerLandlordPickList(server);
        Registry::instance().lazyPut<PropertyController>();
        properties = &Registry::instance().find<PropertyController>();
        // An empty first page of properties, so a selected property can come only from a details
        // request and not from the list.
        server.on("GET", "/api/agent/properties", FixtureResponse::json(200, QJsonObject{{"success", true},
                  {"data", QJsonObject{{"properties", QJsonArray{}}, {"pagination", QJsonObject{{"page", 1}, {"total", 0}, {"totalPages", 1}}}}}}));
        server.on("GET", "/api/agent/properties/12",
                  FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", propertyRecord(12, "Kilimani Heights", twoUnits())}}));
        // Property 5 shares no unit with property 12, so a unit borrowed from the wrong property
        // would show at once as "Z1".
        server.on("GET", "/api/agent/properties/5",
                  FixtureResponse::json(200, QJsonObject{{"success", true},
                                                         {"data", propertyRecord(5, "Nyali Breeze", QJsonArray{QJsonObject{{"id", 50}, {"unit_label", "Z1"}}})}}));
        // Filters by file_category alone and ignores unit_id. A test that changes the unit must
        // therefore look at the query sent, not at the files that come back.
        server.on("GET", kList, [](const RecordedRequest& r) {
            QJsonArray files;
            const QString category = r.queryValue("file_category");
            // Two images, a video, a document and an archive; the second image and the document
            // belong to unit 7. That gives the totals the count test expects: 5 files, 3 at
            // property level and 2 at unit level.
            const QList<QPair<QString, QJsonValue>> all{{"image", QJsonValue::Null}, {"image", 7}, {"video", QJsonValue::Null},
                                                        {"document", 7}, {"archive", QJsonValue::Null}};
            int id = 0;
            for (const auto& [kind, unit] : all) {
                // Counted before the filter is applied, so a file keeps its id in every answer:
                // asking for documents alone still yields id 4, named "document4".
                ++id;
                if (!category.isEmpty() && category != kind)
                    continue;
                files.append(QJsonObject{{"id", id}, {"file_category", kind}, {"unit_id", unit},
                                         {"file_name", kind + QString::number(id)}, {"created_at", "2025-03-05T10:00:00Z"}});
            }
            return FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", files}});
        });
        window = std::make_unique<PageWindow>("/agent/properties/12/files", width, 900, true);
        // The property filters' pick-list is asked for once, when the controller starts:
        // it is in before a test counts what its page asks.
        EXPECT_TRUE(spinUntil([&] { return server.requestCount() > pageRequestCount(); }));
    }
    // Counts requests other than the pick-list. The total exceeds this number as soon as one
    // pick-list request has been recorded, which is the condition the constructor waits for.
    int pageRequestCount() const
    {
        int n = 0;
        for (const RecordedRequest& r : server.requests())
            n += r.path != kLandlordPickList;
        return n;
    }
    // The window goes before the Registry is cleared, so whatever closes with it can still reach
    // its controller and services. The server member outlives both, since members are destroyed
    // after this body.
    ~ScreenFixture()
    {
        window.reset();
        Registry::instance().reset();
    }
    // Makes the property the controller's selected one before a page opens, so the page can take
    // its name and units from there.
    void select(const QString& id) { runTask(properties->fetchPropertyDetails(id, false)); }
    // Opens the page for property 12 and waits for its first load. The arguments are unit then
    // name, the reverse of the constructor's order. A controller that is not loading may not have
    // started yet, so two recorded requests are needed as well; one made earlier by select counts
    // towards them.
    PropertyFilesScreen* open(std::optional<qint64> unit = std::nullopt, std::optional<QString> name = std::nullopt)
    {
        auto* page = window->put(new PropertyFilesScreen(12, name, unit));
        EXPECT_TRUE(spinUntil([&] { return !page->controller()->isLoading() && pageRequestCount() >= 2; }));
        return page;
    }
    // Raw query strings in order of arrival, so comparisons also cover the order of the
    // parameters.
    QList<QByteArray> listQueries() const
    {
        QList<QByteArray> out;
        for (const RecordedRequest& r : server.requests())
            if (r.path == kList)
                out.append(r.rawQuery);
        return out;
    }
    // With no list load recorded the index is -1, for which QList::value returns an empty array
    // instead of failing.
    QByteArray lastListQuery() const { return listQueries().value(listQueries().size() - 1); }
    // Holds at once when no load is running, so callers first wait for the new request to be
    // recorded.
    bool settled(PropertyFilesScreen* page) { return spinUntil([&] { return !page->controller()->isLoading(); }); }
};

// Reads the number on a summary card. A missing card or label gives "(none)", so the comparison
// fails with a readable text instead of a null pointer.
QString countOf(QWidget* page, const QString& card)
{
    QWidget* c = page->findChild<QWidget*>(card);
    if (!c)
        return "(none)";
    auto* count = c->findChild<PlainLabel*>("summaryCount");
    return count ? count->text() : "(none)";
}

} // namespace

TEST(PropertyFilesScreen, TheTypeTabsFollowTheWidth)
{
    // The last width of the narrow layout and the first of the wide one, each with a fixture and
    // window of its own.
    for (const int width : {599, 600}) {
        ScreenFixture f(width);
        PropertyFilesScreen* page = f.open();
        auto* strip = page->findChild<ScrollHintTabStrip*>();
        auto* mobile = page->findChild<QTabBar*>("mobileFileTypeTabs");
        // Both tab rows exist at either width; what changes is which one is visible.
        ASSERT_TRUE(strip && mobile);
        const bool narrow = width < 600;
        EXPECT_EQ(mobile->isVisible(), narrow) << width;
        EXPECT_EQ(strip->isVisible(), !narrow) << width;
        // The narrow row shortens the fourth label to save space; the index stands for the same
        // type in both rows.
        EXPECT_EQ(mobile->tabText(3), "Docs");
        EXPECT_EQ(strip->bar()->tabText(3), "Documents");
        EXPECT_TRUE(page->findChild<QPushButton*>("uploadFileButton")->isVisible());
    }
}

TEST(PropertyFilesScreen, EveryChangeSendsThePagesFilters)
{
    ScreenFixture f;
    // Property 12 is selected before the page opens, so its units are known and unit 7 can be
    // shown as "A4" straight away.
    f.select("12");
    PropertyFilesScreen* page = f.open(7);
    EXPECT_EQ(page->selectedLevel(), "unit");
    EXPECT_EQ(page->selectedUnitId(), 7);
    // The controller's own load and the page's.
    EXPECT_TRUE(f.listQueries().contains("property_id=12")) << f.listQueries().size();
    EXPECT_TRUE(f.listQueries().contains("property_id=12&unit_id=7"));
    EXPECT_EQ(page->title(), "Kilimani Heights Files");

    auto* level = page->findChild<QComboBox*>("levelPicker");
    auto* unit = page->findChild<QComboBox*>("unitPicker");
    EXPECT_EQ(unit->currentText(), "A4");
    EXPECT_EQ(unit->itemText(1), "Unit 8");
    // The query is the complete expected query string, so a leftover or missing filter fails the
    // step as surely as a wrong value.
    struct Step {
        const char* what;
        std::function<void()> act;
        QByteArray query;
    };
    // The steps build on each other and cannot be reordered: the image filter set by the second
    // stays through the next two and is dropped by the fifth. At property level unit_id is left
    // out altogether. Pickers need an explicit activated signal, because Qt emits it for a user's
    // choice and not for setCurrentIndex; a tab bar reports its change by itself.
    const QList<Step> steps{
        {"another unit", [&] { unit->setCurrentIndex(1); Q_EMIT unit->activated(1); }, "property_id=12&unit_id=8"},
        {"the images tab", [&] { page->findChild<ScrollHintTabStrip*>()->bar()->setCurrentIndex(1); },
         "property_id=12&unit_id=8&file_category=image"},
        {"property level", [&] { level->setCurrentIndex(0); Q_EMIT level->activated(0); }, "property_id=12&file_category=image"},
        {"unit level picks the first unit", [&] { level->setCurrentIndex(1); Q_EMIT level->activated(1); },
         "property_id=12&unit_id=7&file_category=image"},
        {"all types again", [&] { page->findChild<ScrollHintTabStrip*>()->bar()->setCurrentIndex(0); }, "property_id=12&unit_id=7"},
        {"refresh", [&] { page->findChild<QToolButton*>("refreshButton")->click(); }, "property_id=12&unit_id=7"},
    };
    for (const Step& s : steps) {
        const int before = f.listQueries().size();
        s.act();
        // Exactly one new load is expected per change. If two were recorded together the count
        // would jump past this value and the wait would fail.
        ASSERT_TRUE(spinUntil([&] { return f.listQueries().size() == before + 1; })) << s.what;
        EXPECT_EQ(f.lastListQuery(), s.query) << s.what;
        // The next step starts only after this load has ended, so two loads never overlap and the
        // last query belongs to the step that caused it.
        ASSERT_TRUE(f.settled(page));
    }
    // The steps ended at unit level, so the unit picker shows, and it is found inside the
    // scrolling area. Going back to property level hides it.
    EXPECT_TRUE(page->findChild<QWidget*>("filesScroll")->findChild<QComboBox*>("unitPicker")->isVisibleTo(page));
    level->setCurrentIndex(0);
    Q_EMIT level->activated(0);
    EXPECT_FALSE(unit->isVisibleTo(page));
}

TEST(PropertyFilesScreen, CountsFollowTheLoadedList)
{
    ScreenFixture f;
    PropertyFilesScreen* page = f.open();
    // The archive has no type of its own among the cards checked here but still counts in the
    // total. Property level means a null unit_id: files 1, 3 and 5.
    EXPECT_EQ(countOf(page, "summaryTotal"), "5");
    EXPECT_EQ(countOf(page, "summaryImages"), "2");
    EXPECT_EQ(countOf(page, "summaryPropertyLevel"), "3");
    EXPECT_EQ(countOf(page, "summaryUnitLevel"), "2");
    page->setFileType("image");
    // The query is awaited before the controller, because the old list's counts stay valid until
    // the new load has begun.
    ASSERT_TRUE(spinUntil([&] { return f.lastListQuery() == "property_id=12&file_category=image"; }));
    ASSERT_TRUE(f.settled(page));
    // Counts describe the loaded list and not all files of the property: with the image filter on,
    // videos drop to 0 although the server holds one.
    EXPECT_EQ(countOf(page, "summaryTotal"), "2");
    EXPECT_EQ(countOf(page, "summaryImages"), "2");
    EXPECT_EQ(countOf(page, "summaryVideos"), "0");
    EXPECT_EQ(countOf(page, "summaryDocuments"), "0");
    EXPECT_NE(page->findChild<QWidget*>("imageGallery"), nullptr);
    EXPECT_EQ(page->findChildren<PropertyFileThumbnail*>().size(), 2);
    EXPECT_EQ(page->findChild<QWidget*>("imageGallery")->findChild<PlainLabel*>("galleryHeading")->text(), "Images (2)");

    // A failed load shows its text and Retry, not an empty list with zero counts.
    f.server.on("GET", kList, FixtureResponse::json(500, QJsonObject{{"message", "Database unavailable"}}));
    // The new answer replaces the fixture's handler for the same path, so this change of filter is
    // the load that fails.
    page->setFileType("all");
    ASSERT_TRUE(spinUntil([&] { return page->findChild<QWidget*>("filesError") != nullptr; }));
    EXPECT_EQ(page->findChild<QWidget*>("filesError")->findChild<PlainLabel*>("filesStateText")->text(), "Database unavailable");
    // The cards are gone altogether; cards reading zero would pass a failed load off as an empty
    // property.
    EXPECT_EQ(page->findChild<QWidget*>("summaryCards"), nullptr);
    EXPECT_NE(page->findChild<QPushButton*>("retryButton"), nullptr);
}

// The controller keeps one selected property for the whole app, and it may be a different one from
// the page's. The page must then show no units and a neutral title until its own details arrive,
// and must ask for them once.
TEST(PropertyFilesScreen, AnotherSelectedPropertyLendsNoUnitsAndTheOwnIsFetchedAfterTheFirstFrame)
{
    ScreenFixture f;
    f.select("5");
    // The page's own property arrives a little later, so the page is seen without it first.
    FixtureResponse late = FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", propertyRecord(12, "Kilimani Heights", twoUnits())}});
    // Long enough for the checks right after the page is put up to run before the details arrive.
    late.delayMs = 400;
    f.server.on("GET", "/api/agent/properties/12", late);
    // Forgets the recorded requests but keeps the handlers, so the count of details requests below
    // starts from zero.
    f.server.clear();
    // Put up directly, because open() would wait for the loading to finish and miss the state
    // before the details arrive.
    auto* page = f.window->put(new PropertyFilesScreen(12, std::nullopt, std::nullopt));
    EXPECT_TRUE(page->units().isEmpty());
    EXPECT_EQ(page->title(), "Property Files");
    EXPECT_EQ(page->findChild<QComboBox*>("unitPicker")->count(), 0);
    ASSERT_TRUE(spinUntil([&] { return f.properties->selectedProperty() && f.properties->selectedProperty()->id == 12; }));
    ASSERT_TRUE(spinUntil([&] { return page->title() == "Kilimani Heights Files"; }));
    EXPECT_EQ(page->findChild<QComboBox*>("unitPicker")->count(), 2);
    int details = 0;
    for (const RecordedRequest& r : f.server.requests())
        details += r.path == "/api/agent/properties/12";
    EXPECT_EQ(details, 1);
}

TEST(PropertyFilesScreen, TheRouteBuildsThePageOnItsUnitAndRefusesAnIdThatIsNoNumber)
{
    ScreenFixture f;
    f.select("12");
    const QString location = "/agent/properties/12/files";
    const RouteMatch match = AppPages::match(location);
    // The unit travels as a navigation argument and not in the address, which names only the
    // property.
    const QVariantMap arguments{{"initialUnitId", 7}};
    // The factory hands back a widget without a window around it, so the test owns and destroys
    // it.
    std::unique_ptr<QWidget> built(PageFactory::build(match, PageContext{location, match.params, arguments}));
    auto* page = qobject_cast<PropertyFilesScreen*>(built.get());
    // qobject_cast gives null for any other class, so this also proves that the route leads to the
    // right page.
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->selectedLevel(), "unit");
    EXPECT_EQ(page->selectedUnitId(), 7);
    EXPECT_EQ(page->title(), "Kilimani Heights Files");
    built.reset();

    // The address has the shape of the route, so the refusal comes from reading the id. The
    // factory still returns a widget, which carries the message.
    const QString bad = "/agent/properties/abc/files";
    const RouteMatch refused = AppPages::match(bad);
    std::unique_ptr<QWidget> shown(PageFactory::build(refused, PageContext{bad, refused.params, {}}));
    EXPECT_EQ(qobject_cast<PropertyFilesScreen*>(shown.get()), nullptr);
    bool said = false;
    for (auto* label : shown->findChildren<QLabel*>())
        said = said || label->text() == "Invalid property ID";
    EXPECT_TRUE(said);
}

TEST(PropertyFilesScreen, TheBackRequestGoesToThePropertyDetails)
{
    ScreenFixture f;
    PropertyFilesScreen* page = f.open();
    ASSERT_TRUE(page->isVisible());
    BackGuard::Handler back = BackGuard::active();
    // An empty handler would mean that the visible page had not claimed the back request.
    ASSERT_TRUE(back);
    runTask(back());
    // The window was created on the files address, so arriving here shows that going back leads to
    // the property itself.
    EXPECT_EQ(f.window->router.currentLocation(), "/agent/properties/12");
}

TEST(PropertyFileGalleries, MenuEntriesAndTheirTexts)
{
    struct Case {
        const char* category;
        bool profile;
        bool isPublic;
        // Without an id the entries are still listed, but each one is disabled.
        bool withId;
        QStringList texts;
    };
    // The texts name what a click would do, not the present state: a public profile photo offers
    // "Unset" and "Private". The profile entry appears for images and is missing for the document
    // and the video.
    const QList<Case> cases{
        {"image", true, true, true, {"Delete", "Unset", "Private"}},
        {"image", false, false, true, {"Delete", "Set", "Public"}},
        {"document", false, false, true, {"Delete", "Public"}},
        {"video", false, true, false, {"Delete", "Private"}},
    };
    for (const Case& c : cases) {
        PropertyFile file;
        file.fileCategory = QString(c.category);
        file.isProfilePhoto = c.profile;
        file.isPublic = c.isPublic;
        if (c.withId)
            file.id = 3;
        QStringList texts;
        for (const auto& entry : PropertyFileActions::menuEntries(file)) {
            texts << entry.text;
            EXPECT_EQ(entry.enabled, c.withId);
        }
        EXPECT_EQ(texts, c.texts) << c.category;
    }

    ScreenFixture f;
    PropertyFilesScreen* page = f.open();
    f.server.on("PUT", "/api/agent/properties/files/toggle/4", FixtureResponse::json(200, QByteArray(R"({"success": true})")));
    PropertyFileActions actions(page->controller(), page);
    // The two flags are the state before the action, so the request has to carry the opposite
    // value.
    struct Toggle {
        QString action;
        bool profile;
        bool isPublic;
        std::optional<qint64> unit;
        QString said;
    };
    // Setting a profile photo names the unit or the property depending on whether the file has a
    // unit; removing one reads the same without naming either.
    const QList<Toggle> toggles{
        {"toggle_profile", false, false, 7, "Unit profile photo updated"},
        {"toggle_profile", false, false, std::nullopt, "Property profile photo updated"},
        {"toggle_profile", true, false, 7, "Profile photo removed"},
        {"toggle_public", false, false, std::nullopt, "File is now public"},
        {"toggle_public", false, true, std::nullopt, "File is now private"},
    };
    for (const Toggle& t : toggles) {
        // Emptied for each toggle, so the success list can be compared as a whole and a second
        // message would fail.
        f.ui.shown.clear();
        PropertyFile file;
        file.id = 4;
        file.fileCategory = QString("image");
        file.isProfilePhoto = t.profile;
        file.isPublic = t.isPublic;
        file.unitId = t.unit;
        runTask(actions.handle(t.action, file));
        EXPECT_EQ(f.ui.messages("success"), QStringList{t.said}) << t.said.toStdString();
        EXPECT_EQ(f.ui.shown.last().title, "Updated");
        // Recorded requests pile up over the toggles, so the loop runs to the end and keeps the
        // body of the latest PUT.
        QJsonObject sent;
        for (const RecordedRequest& r : f.server.requests())
            if (r.method == "PUT")
                sent = r.jsonBody();
        const QString key = t.action == "toggle_profile" ? "is_profile_photo" : "is_public";
        // The body holds the flipped flag alone: toggle_profile on a file that is not a profile
        // photo sends is_profile_photo true and no is_public. The extra parentheses keep the macro
        // from splitting the braces at their comma.
        EXPECT_EQ(sent, (QJsonObject{{key, !(t.action == "toggle_profile" ? t.profile : t.isPublic)}})) << t.said.toStdString();
    }
}

TEST(PropertyFileGalleries, DeletingAsksFirstAndCancellingDeletesNothing)
{
    ScreenFixture f;
    PropertyFilesScreen* page = f.open();
    PropertyFileActions actions(page->controller(), page);
    PropertyFile file;
    file.id = 9;
    file.fileName = QString("stored.pdf");
    file.originalFileName = QString("Say \"hi\".pdf");
    // The three answers are tried in turn: refused, dismissed without an answer, and confirmed.
    // Only the last may reach the server.
    f.ui.confirmAnswer = false;
    f.server.clear();
    runTask(actions.handle("delete", file));
    ASSERT_EQ(f.ui.count("confirm"), 1);
    EXPECT_EQ(f.ui.shown.last().title, "Delete File");
    // The question shows the name the user gave the file, not the stored one, and leaves quotes
    // inside it as they are.
    EXPECT_EQ(f.ui.shown.last().message, "Are you sure you want to delete \"Say \"hi\".pdf\"? This action cannot be undone.");
    EXPECT_EQ(f.server.requestCount(), 0);

    f.ui.confirmAnswer = std::nullopt; // closed by a click outside
    runTask(actions.handle("delete", file));
    EXPECT_EQ(f.server.requestCount(), 0);

    f.ui.confirmAnswer = true;
    f.server.on("DELETE", "/api/agent/properties/files/delete-file/9", FixtureResponse::json(200, QByteArray(R"({"success": true})")));
    runTask(actions.handle("delete", file));
    // The cancelled attempts sent nothing, so the first request since the clear is the DELETE.
    // What follows it is not restricted here.
    EXPECT_EQ(f.server.requests().at(0).path, "/api/agent/properties/files/delete-file/9");
    EXPECT_EQ(f.ui.messages("success"), QStringList{"File deleted successfully"});
}

// A download takes three steps: ask the API for a link, fetch the content from that link, then
// save it under a cleaned name. The table stops it at each of the first two and lets it through
// twice.
TEST(PropertyFileGalleries, DownloadTable)
{
    ScreenFixture f;
    PropertyFilesScreen* page = f.open();
    PropertyFileActions actions(page->controller(), page);
    f.ui.saveFolder = testDataDir();
    const QString link = "/api/agent/properties/files/download-file/";
    // Makes the API answer for one file id with a link back to this same server, so the fetch from
    // storage is recorded and can be inspected too.
    auto linkTo = [&](int id, const QString& storagePath) {
        f.server.on("GET", link + QString::number(id),
                    FixtureResponse::json(200, QJsonObject{{"success", true},
                                                           {"data", QJsonObject{{"download_url", f.server.baseUrl() + storagePath + "?sig=1"}}}}));
    };
    // A successful answer without a link, which is a different failure from a link that storage
    // refuses.
    f.server.on("GET", link + "2", FixtureResponse::json(200, QByteArray(R"({"success": true, "data": {"expires_in": 60}})")));
    linkTo(3, "/bucket/forbidden");
    f.server.on("GET", "/bucket/forbidden", FixtureResponse::text(403, "no"));
    linkTo(4, "/bucket/lease");
    f.server.on("GET", "/bucket/lease", FixtureResponse::text(200, "%PDF-lease", "application/pdf"));
    // An empty error marks a case that must end in a save; the start of the suggested name is then
    // compared.
    struct Case {
        const char* what;
        std::optional<qint64> id;
        QString name;
        QString error;
        QString savedStart; // the suggested name before its time stamp
    };
    // The colon and the slash each become an underscore, and a name of blanks falls back to
    // "download". Just the start is compared because the time stamp differs on every run.
    const QList<Case> cases{
        {"no id", std::nullopt, "a.pdf", "Failed to download file: the file has no id", ""},
        {"no link", 2, "a.pdf", "Download URL not available", ""},
        {"storage refuses", 3, "a.pdf", "Could not download file (403)", ""},
        {"a name with separators", 4, "Lease: May/June.pdf", "", "Lease_ May_June-"},
        {"a name of blanks", 4, "   ", "", "download-"},
    };
    for (const Case& c : cases) {
        f.ui.shown.clear();
        PropertyFile file;
        file.id = c.id;
        file.originalFileName = c.name;
        runTask(actions.handle("download", file));
        if (!c.error.isEmpty()) {
            // Stops the test when there is no message, since calling last() on an empty list is
            // not allowed.
            ASSERT_FALSE(f.ui.messages("error").isEmpty()) << c.what;
            EXPECT_EQ(f.ui.messages("error").last(), c.error) << c.what;
            // A failed download must not get as far as saving.
            EXPECT_EQ(f.ui.count("save"), 0) << c.what;
        } else {
            ASSERT_EQ(f.ui.count("save"), 1) << c.what;
            EXPECT_TRUE(f.ui.messages("save").at(0).startsWith(c.savedStart)) << f.ui.messages("save").at(0).toStdString();
            EXPECT_EQ(f.ui.count("error"), 0) << c.what;
        }
    }
    // The storage GET never carries the bearer token or a cookie.
    for (const RecordedRequest& r : f.server.requests())
        if (r.path.startsWith("/bucket/")) {
            EXPECT_TRUE(r.header("authorization").isEmpty());
        }
}

TEST(PropertyFileGalleries, TheViewerTellsAnUnknownSizeAndItsDownloadLeavesItOpen)
{
    ScreenFixture f;
    PropertyFilesScreen* page = f.open();
    PropertyFileActions actions(page->controller(), page);
    f.ui.saveFolder = testDataDir();
    f.server.on("GET", "/api/agent/properties/files/download-file/6",
                FixtureResponse::json(200, QJsonObject{{"success", true},
                                                       {"data", QJsonObject{{"download_url", f.server.baseUrl() + "/bucket/pic?s=1"}}}}));
    f.server.on("GET", "/bucket/pic", FixtureResponse::text(200, "png", "image/png"));
    PropertyFile file;
    file.id = 6;
    file.fileCategory = QString("image");
    file.fileName = QString("front.png");
    file.viewUrl = f.server.baseUrl() + "/bucket/view.png";
    // The task stays unfinished while the viewer is open, so waiting for it here would block the
    // test. It is kept and finished further down, after the viewer's Cancel.
    QCoro::Task<void> viewing = actions.handle("view", file);
    PropertyFileImageViewer* viewer = nullptr;
    // The condition also stores the viewer it finds, so the pointer is set once the wait succeeds.
    ASSERT_TRUE(spinUntil([&] { return (viewer = f.window->top<PropertyFileImageViewer>()) != nullptr; }));
    // The file was given no size, and the viewer has to say so instead of showing zero.
    EXPECT_EQ(viewer->findChild<PlainLabel*>("viewerSize")->text(), "Unknown size");
    // At most nine tenths of the window's width: 1152 px in a window of 1280.
    EXPECT_LE(viewer->width(), int(f.window->window->width() * 0.9));
    viewer->findChild<QPushButton*>("viewerDownload")->click();
    // The download fetches its own link by file id and does not reuse the view address; a recorded
    // save means that it has run through.
    ASSERT_TRUE(spinUntil([&] { return f.ui.count("save") == 1; }));
    EXPECT_EQ(f.window->top<PropertyFileImageViewer>(), viewer);
    viewer->findChild<QPushButton*>("viewerCancel")->click();
    runTask(std::move(viewing));
    EXPECT_EQ(f.window->top<PropertyFileImageViewer>(), nullptr);

    // No address: nothing opens.
    PropertyFile bare;
    bare.fileCategory = QString("image");
    runTask(actions.handle("view", bare));
    EXPECT_EQ(f.ui.messages("error").last(), "File URL not available");
    // Another file opens through the opener only when its address is secure or local.
    QList<QUrl> opened;
    // Stands in for the desktop's opener, so no browser starts and the addresses passed on can be
    // listed.
    PropertyFileActions::setUrlOpener([&](const QUrl& u) { opened << u; return true; });
    PropertyFile doc;
    doc.fileCategory = QString("document");
    doc.viewUrl = QString("http://files.example.com/a.pdf");
    runTask(actions.handle("view", doc));
    EXPECT_EQ(f.ui.messages("error").last(), "Could not open file");
    doc.viewUrl = QString("https://files.example.com/a.pdf");
    runTask(actions.handle("view", doc));
    // The single entry also proves that the plain http address never reached the opener.
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://files.example.com/a.pdf")});
    // The opener is shared by the whole process and refers to the local list, so it has to be
    // removed before that list goes out of scope.
    PropertyFileActions::setUrlOpener({});
}

namespace {

// Adds an open page, a real file on disk and a file picker that returns this file at once, where
// the real one would wait for a user.
struct DialogFixture : ScreenFixture {
    PropertyFilesScreen* page = nullptr;
    QString filePath;
    DialogFixture()
    {
        page = open();
        filePath = testDataDir() + "/plan.pdf";
        QFile out(filePath);
        out.open(QIODevice::WriteOnly);
        // 1,572,864 bytes, which the dialog must show as "1.50 MB".
        out.write(QByteArray(1536 * 1024, 'x'));
        out.close();
        // The picker holds its own copy of the path, so it does not depend on the fixture object.
        const QString path = filePath;
        UploadPropertyFileDialog::setFilePicker([path](QWidget*) -> QCoro::Task<std::optional<PropertyFilesController::PickedFile>> {
            co_return PropertyFilesController::PickedFile{"plan.pdf", path};
        });
    }
    // The picker is static and would otherwise stay in place for later tests. This runs before the
    // base destructor closes the window.
    ~DialogFixture() { UploadPropertyFileDialog::setFilePicker({}); }
};

} // namespace

TEST(UploadPropertyFileDialog, StartsOnThePagesUnitAndWordsTheSwitch)
{
    DialogFixture f;
    auto* dialog = new UploadPropertyFileDialog(12, twoUnits(), 7, f.page);
    // The result arrives when the dialog closes, so the task is kept and read after cancel()
    // below.
    auto shown = UploadPropertyFileDialog::open(dialog, f.page);
    auto* attach = dialog->findChild<QComboBox*>("attachTo");
    ASSERT_NE(attach, nullptr);
    // Unit 7 comes from the page. Entry 0 stands for the property itself, so the units start at
    // index 1.
    EXPECT_EQ(attach->currentText(), "A4");
    EXPECT_EQ(attach->itemText(0), "Property Level File");
    EXPECT_EQ(attach->itemText(2), "Unit 8");
    auto* title = dialog->findChild<PlainLabel*>("profileSwitchTitle");
    EXPECT_EQ(title->text(), "Set as Unit Profile Photo");
    attach->setCurrentIndex(0);
    Q_EMIT attach->activated(0);
    EXPECT_EQ(title->text(), "Set as Property Profile Photo");
    // No value stands for the property level; there is no special unit number for it.
    EXPECT_FALSE(dialog->selectedUnit().has_value());

    auto* notice = dialog->findChild<QWidget*>("publicNotice");
    // isVisibleTo looks at the notice's own state within the dialog, whether or not the dialog
    // itself is on screen.
    EXPECT_FALSE(notice->isVisibleTo(dialog));
    dialog->findChild<ToggleSwitch*>("publicSwitch")->click();
    EXPECT_TRUE(notice->isVisibleTo(dialog));
    dialog->cancel();
    // A cancelled dialog ends with no value, which tells the caller that there is nothing to
    // upload.
    EXPECT_FALSE(runTask(std::move(shown)).has_value());

    // Without units there is nothing to choose, so the picker is not built at all and the switch
    // speaks of the property. This dialog is never opened, so the test deletes it.
    auto* bare = new UploadPropertyFileDialog(12, QJsonArray{}, std::nullopt, f.page);
    EXPECT_EQ(bare->findChild<QComboBox*>("attachTo"), nullptr);
    EXPECT_EQ(bare->findChild<PlainLabel*>("profileSwitchTitle")->text(), "Set as Property Profile Photo");
    delete bare;

    // A megabyte is 1024 * 1024 bytes here, with two decimals: 1000 bytes are about 0.00095 MB and
    // round to "0.00".
    EXPECT_EQ(UploadPropertyFileDialog::sizeText(1536 * 1024), "1.50 MB");
    EXPECT_EQ(UploadPropertyFileDialog::sizeText(1000), "0.00 MB");
}

// "Upload" asks for a file first and keeps the dialog; with one chosen it
// closes the dialog, then the page uploads what it gathered: a double press
// sends once, a refusal is the controller's error and the list is not read again.
TEST(UploadPropertyFileDialog, AsksForAFileThenClosesAndThePageUploadsWhatItGathered)
{
    DialogFixture f;
    // The refusal comes with status 200 and success false, so its text has to be read from the
    // body.
    FixtureResponse refused = FixtureResponse::json(200, QByteArray(R"({"success": false, "error": "Storage is full"})"));
    refused.delayMs = 200;
    f.server.on("POST", "/api/agent/properties/files/generate-upload-url", refused);
    f.page->findChild<QPushButton*>("uploadFileButton")->click();
    UploadPropertyFileDialog* dialog = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (dialog = f.window->top<UploadPropertyFileDialog>()) != nullptr; }));
    auto* submit = dialog->submitButton();
    submit->click();
    ASSERT_TRUE(spinUntil([&] { return f.ui.count("error") == 1; })) << f.ui.messages("error").join("|").toStdString();
    EXPECT_EQ(f.ui.messages("error"), QStringList{"Please select a file"});
    EXPECT_EQ(f.window->top<UploadPropertyFileDialog>(), dialog);

    auto* pick = dialog->findChild<QPushButton*>("selectFileButton");
    EXPECT_EQ(pick->text(), "Select File *");
    pick->click();
    // Picking is asynchronous; the changed button text is the sign that the file has been taken
    // over.
    ASSERT_TRUE(spinUntil([&] { return pick->text() == "Change File"; }));
    EXPECT_EQ(dialog->findChild<PlainLabel*>("chosenFileSize")->text(), "1.50 MB");
    auto* description = dialog->findChild<QPlainTextEdit*>("description");
    ASSERT_NE(description, nullptr);
    description->setPlainText("Ground floor");
    dialog->findChild<ToggleSwitch*>("publicSwitch")->click();

    f.server.clear();
    // Both clicks come without a turn of the event loop in between, so the second arrives before
    // the first has had a chance to finish.
    submit->click();
    submit->click();
    ASSERT_TRUE(spinUntil([&] { return f.window->top<UploadPropertyFileDialog>() == nullptr; }))
        << "the dialog closes before the upload";
    // Messages were not cleared, so the second error is the refused upload; the first was the
    // missing file.
    ASSERT_TRUE(spinUntil([&] { return f.ui.count("error") == 2; }));
    int asked = 0;
    QJsonObject sent;
    for (const RecordedRequest& r : f.server.requests())
        if (r.path == "/api/agent/properties/files/generate-upload-url") {
            ++asked;
            sent = QJsonDocument::fromJson(r.body).object();
        }
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(sent.value("description").toString(), "Ground floor");
    EXPECT_EQ(f.ui.messages("error").last(), "An error occurred while uploading: Storage is full");
    for (const RecordedRequest& r : f.server.requests())
        EXPECT_NE(r.path, kList) << "a refused upload reads no list";
}

TEST(PropertyFileGalleries, ACardAskedAboutANarrowerWidthCountsTheLinesItsTitleTakesThere)
{
    // A gallery made narrower (three cards to a row at 480 px) asks each card
    // its height at the new width before the card's title has been laid out
    // there: the title's second line must be counted, or the size under it is
    // squeezed away.
    PropertyFile file;
    file.id = 3;
    file.fileName = QString("stored.pdf");
    file.originalFileName = QString("Lease agreement for the second floor flat signed copy.pdf");
    // A size is set so that the card has a line under the title that could be squeezed.
    file.fileSizeMb = 0.02;
    PropertyFileCard card(file, 1.3, nullptr);
    // Laid out wide first, so the title holds a one-line layout when the card is asked about the
    // narrow width.
    card.resize(600, card.heightForWidth(600));
    card.show();
    QCoreApplication::processEvents();
    auto* title = card.findChild<ElidedLabel*>(QStringLiteral("fileName"));
    ASSERT_NE(title, nullptr);
    // The label's text contains the line breaks it inserted, so the number of lines is one more
    // than the number of breaks.
    ASSERT_EQ(title->text().count(QLatin1Char('\n')), 0) << "one line while wide";

    // Three cards of 140 px take 420 of the 480 px and leave 60 for gaps and margins.
    const int narrow = 140;
    const int asked = card.heightForWidth(narrow);
    // A widget cannot be resized below its minimum, so a minimum left from the wide layout could
    // hide an answer that is too small.
    card.setMinimumHeight(0);
    card.resize(narrow, asked);
    // One layout change can post another, so the event loop gets several turns to settle.
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    ASSERT_EQ(title->text().count(QLatin1Char('\n')), 1) << "two lines at " << narrow << " px";
    // Now that the title really has two lines, the height answered beforehand must still cover
    // what the layout needs.
    EXPECT_GE(asked, card.layout()->sizeHint().height());
}
