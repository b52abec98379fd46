/*
 * Runs the tenant's property files screen against a local HTTP server with fixed answers, from the
 * properties list to the files of a chosen property or unit. TenantFilesFixture registers the API
 * services and routes first, and open() then creates the screen and waits for its loads to end.
 * File names in the answers repeat the property and unit of the request, so a title on screen
 * proves which request filled it. Routes can be registered again during a test to turn success
 * into failure or back. The helpers count hidden widgets as absent.
 */
#include "foundation/registry.h"
#include "services/property_files/property_files_api_service.h"
#include "property_files/screens/tenant_property_files_screen.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "tenant_portal/api/tenant_api_service.h"
#include "ui/ui_test_helpers.h"
#include "ui/widgets/plain_label.h"

#include <QComboBox>
#include <QJsonArray>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

const QString kProperties = "/api/tenant/tenants/get-my/properties-units";
QString filesPath(qint64 id) { return "/api/tenant/tenants/get-my/properties/" + QString::number(id) + "/files"; }

// As the default code is JSON null rather than undefined, unit_code is written as null when a
// caller leaves it out.
QJsonObject unitJson(qint64 id, const QJsonValue& label, const QJsonValue& code = {})
{
    QJsonObject u{{"id", id}, {"unit_label", label}};
    if (!code.isUndefined())
        u.insert("unit_code", code);
    return u;
}

struct TenantFilesFixture {
    FixtureHttpServer server;
    RecordingUiBridge ui;
    std::unique_ptr<PageWindow> window;

    // The services take the server's base URL and must be in the registry before a test opens the
    // screen. The files routes cover ids 5 to 8, the ids that the screen tests use for properties.
    explicit TenantFilesFixture(const QJsonArray& properties)
    {
        Registry::instance().put(new TenantApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new PropertyFilesApiService(HttpHelper(server.baseUrl())));
        server.on("GET", kProperties, FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", properties}}));
        for (qint64 id : {5, 6, 7, 8})
            server.on("GET", filesPath(id), [id](const RecordedRequest& r) {
                // The screen sends the word "null" as unit_id for the property's own files.
                // Property 6 then answers "p6-own", and with unit_id=21 it answers "p6-u21".
                const QString unit = r.queryValue("unit_id");
                const QString name = "p" + QString::number(id) + (unit == "null" ? QString("-own") : "-u" + unit);
                return FixtureResponse::json(200, QJsonObject{{"success", true},
                                                              {"data", QJsonArray{QJsonObject{{"id", 1}, {"file_name", name}}}}});
            });
        window = std::make_unique<PageWindow>("/tenant/property-files", 1280, 900, true);
    }
    // The window with its screen goes before the registry is emptied, so the screen is never left
    // without the services it was built on. The server, as the first member, is destroyed last.
    ~TenantFilesFixture()
    {
        window.reset();
        Registry::instance().reset();
    }
    TenantPropertyFilesScreen* open()
    {
        auto* page = window->put(new TenantPropertyFilesScreen());
        EXPECT_TRUE(settled(page));
        return page;
    }
    // Both flags count because loading has two stages: the properties list decides which
    // property's files are requested.
    static bool settled(TenantPropertyFilesScreen* page)
    {
        return spinUntil([&] { return !page->isLoadingProperties() && !page->isLoadingFiles(); });
    }
    // Keeps the requests in order as property id and raw query: a path ending in "/6/files" with
    // unit 21 becomes "6?unit_id=21". The properties request ends differently and is skipped.
    QStringList fileRequests() const
    {
        QStringList out;
        for (const RecordedRequest& r : server.requests())
            if (r.path.endsWith("/files"))
                out << r.path.section('/', -2, -2) + "?" + QString::fromUtf8(r.rawQuery);
        return out;
    }
};

QStringList names(QWidget* page)
{
    QStringList out;
    for (auto* l : page->findChildren<PlainLabel*>("fileTitle"))
        if (l->isVisibleTo(page))
            out << l->text();
    return out;
}

// Accepts a null box and returns an empty list, so the result of shown() can be passed in
// directly.
QStringList items(QComboBox* box)
{
    QStringList out;
    for (int i = 0; box && i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Returns the first visible match, or null when the widget is missing or hidden. Comparing with
// nullptr therefore checks what the user can see, not whether the object exists.
template <class T>
T* shown(QWidget* page, const QString& name)
{
    for (auto* w : page->findChildren<T*>(name))
        if (w->isVisibleTo(page))
            return w;
    return nullptr;
}

} // namespace

TEST(TenantPropertyFilesScreen, OffersOnlyPropertiesWithFilesAndStartsAtTheFirst)
{
    // Property 5 has zero files and property 7 has no count at all, so both are left out of the
    // picker and 6 becomes the first choice.
    TenantFilesFixture f({QJsonObject{{"id", 5}, {"property_name", "Empty Court"}, {"total_files", 0}},
                          QJsonObject{{"id", 6}, {"property_name", "Westlands Court"}, {"total_files", 4},
                                      {"units", QJsonArray{unitJson(21, "C7"), unitJson(22, "C8")}}},
                          QJsonObject{{"id", 7}, {"property_name", "No Count"}}});
    TenantPropertyFilesScreen* page = f.open();
    EXPECT_EQ(items(shown<QComboBox>(page, "propertyPicker")), QStringList{"Westlands Court (4 files)"});
    EXPECT_EQ(page->selectedPropertyId(), 6);
    EXPECT_EQ(page->level(), "property");
    // A unit is already chosen while the level is still "property"; it does not affect the first
    // request, which asks for unit_id=null.
    EXPECT_EQ(page->selectedUnitId(), 21);
    EXPECT_EQ(shown<PlainLabel>(page, "filtersHeading")->text(), "Westlands Court");
    EXPECT_EQ(names(page), QStringList{"p6-own"});
    EXPECT_EQ(shown<QComboBox>(page, "unitPicker"), nullptr);

    // "Unit Level" lists the first unit's files at once.
    page->setLevel("unit");
    ASSERT_TRUE(TenantFilesFixture::settled(page));
    EXPECT_EQ(names(page), QStringList{"p6-u21"});
    EXPECT_EQ(items(shown<QComboBox>(page, "unitPicker")), (QStringList{"C7", "C8"}));
    page->setUnit(22);
    ASSERT_TRUE(TenantFilesFixture::settled(page));
    EXPECT_EQ(names(page), QStringList{"p6-u22"});
    EXPECT_EQ(f.fileRequests(), (QStringList{"6?unit_id=null", "6?unit_id=21", "6?unit_id=22"}));

    // Refresh reloads the files of the choice only.
    const int before = f.server.requestCount();
    QTest::mouseClick(shown<QToolButton>(page, "refreshButton"), Qt::LeftButton);
    // Waiting for the request count comes first, because the loading flags alone could still look
    // settled from before the click. One more request, with a files path, means that the
    // properties were not fetched again.
    ASSERT_TRUE(spinUntil([&] { return f.server.requestCount() == before + 1; }));
    ASSERT_TRUE(TenantFilesFixture::settled(page));
    EXPECT_EQ(f.fileRequests().last(), "6?unit_id=22");
    EXPECT_EQ(f.server.requests().last().path, filesPath(6));
}

TEST(TenantPropertyFilesScreen, APropertyWithoutUnitsTurnsTheLevelBack)
{
    // Property 8 has no name, a count given as text and an empty units list, so it tests the label
    // fallback, the reading of "3" as a number and the return to property level.
    TenantFilesFixture f({QJsonObject{{"id", 6}, {"property_name", "Westlands Court"}, {"total_files", 4},
                                      {"units", QJsonArray{unitJson(21, "C7")}}},
                          QJsonObject{{"id", 8}, {"total_files", "3"}, {"units", QJsonArray{}}}});
    TenantPropertyFilesScreen* page = f.open();
    EXPECT_EQ(items(shown<QComboBox>(page, "propertyPicker")),
              (QStringList{"Westlands Court (4 files)", "Property 8 (3 files)"}));
    page->setLevel("unit");
    ASSERT_TRUE(TenantFilesFixture::settled(page));
    auto* picker = shown<QComboBox>(page, "propertyPicker");
    picker->setCurrentIndex(1);
    Q_EMIT picker->activated(1);
    // The screen may look settled before it has acted on the pick, so the test waits for the new
    // property id before it waits for the loads.
    ASSERT_TRUE(spinUntil([&] { return page->selectedPropertyId() == 8; }));
    ASSERT_TRUE(TenantFilesFixture::settled(page));
    EXPECT_EQ(page->level(), "property");
    EXPECT_EQ(page->selectedUnitId(), std::nullopt);
    // The heading does not use the picker's "Property 8" fallback; without a name it shows its
    // general text.
    EXPECT_EQ(shown<PlainLabel>(page, "filtersHeading")->text(), "Select Property");
    EXPECT_EQ(names(page), QStringList{"p8-own"});
}

TEST(TenantPropertyFilesScreen, UnitLabelsFallBack)
{
    // The order is label, then code, then "Unit" with the id. A label made of spaces counts as
    // missing, so "  " gives way to "B2".
    EXPECT_EQ(TenantPropertyFilesScreen::unitLabel(unitJson(3, "C7", "X")), "C7");
    EXPECT_EQ(TenantPropertyFilesScreen::unitLabel(unitJson(3, "  ", "B2")), "B2");
    EXPECT_EQ(TenantPropertyFilesScreen::unitLabel(unitJson(3, QJsonValue())), "Unit 3");
    EXPECT_EQ(TenantPropertyFilesScreen::propertyLabel(QJsonObject{{"id", 8}, {"property_name", " "}, {"total_files", "3"}}),
              "Property 8 (3 files)");
    // A missing count reads as zero here, which agrees with such a property being left out of the
    // picker.
    EXPECT_EQ(TenantPropertyFilesScreen::propertyLabel(QJsonObject{{"id", 2}, {"property_name", "Nyali"}}), "Nyali (0 files)");
}

TEST(TenantPropertyFilesScreen, NoPropertyWithFilesShowsTheTenantText)
{
    TenantFilesFixture f({QJsonObject{{"id", 5}, {"property_name", "Empty Court"}, {"total_files", 0}}});
    TenantPropertyFilesScreen* page = f.open();
    auto* text = shown<PlainLabel>(page, "noPropertyFiles");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "No property files are available for your allocations.");
    EXPECT_EQ(shown<QWidget>(page, "filtersCard"), nullptr);
    // With nothing to choose, no files request may be sent.
    EXPECT_TRUE(f.fileRequests().isEmpty());
}

TEST(TenantPropertyFilesScreen, AFailedPropertiesLoadShowsItsErrorWithRetry)
{
    TenantFilesFixture f({});
    // Replaces the route set by the fixture, and has to do so before open(), since the screen
    // loads its properties when it is opened.
    f.server.on("GET", kProperties, FixtureResponse::json(500, QJsonObject{{"success", false}, {"message", "Database down"}}));
    TenantPropertyFilesScreen* page = f.open();
    EXPECT_EQ(shown<PlainLabel>(page, "noPropertyFiles"), nullptr);
    ASSERT_NE(shown<PlainLabel>(page, "propertiesErrorText"), nullptr);
    EXPECT_EQ(shown<PlainLabel>(page, "propertiesErrorText")->text(), "Database down");
    // The server recovers before Retry is clicked, so the same screen must go on from the error to
    // the properties and then to the files of the first one.
    f.server.on("GET", kProperties,
                FixtureResponse::json(200, QJsonObject{{"success", true},
                                                       {"data", QJsonArray{QJsonObject{{"id", 6}, {"property_name", "Westlands Court"},
                                                                                       {"total_files", 2}}}}}));
    QTest::mouseClick(shown<QPushButton>(page, "retryButton"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return page->selectedPropertyId() == 6; }));
    ASSERT_TRUE(TenantFilesFixture::settled(page));
    EXPECT_EQ(names(page), QStringList{"p6-own"});
    // The error belongs on the page itself, so nothing may have been reported through the UI
    // bridge.
    EXPECT_TRUE(f.ui.shown.isEmpty());
}

TEST(TenantPropertyFilesScreen, AFailedFilesLoadShowsItsTextAndNoFiles)
{
    TenantFilesFixture f({QJsonObject{{"id", 6}, {"property_name", "Westlands Court"}, {"total_files", 4},
                                      {"units", QJsonArray{unitJson(21, "C7")}}}});
    TenantPropertyFilesScreen* page = f.open();
    EXPECT_EQ(names(page), QStringList{"p6-own"});
    // The route fails only after a first load has succeeded, so there are old files on screen that
    // the failure has to clear.
    f.server.on("GET", filesPath(6), FixtureResponse::json(500, QJsonObject{{"success", false}, {"message", "Server error"}}));
    page->setLevel("unit");
    ASSERT_TRUE(TenantFilesFixture::settled(page));
    EXPECT_TRUE(page->files().isEmpty());
    EXPECT_TRUE(names(page).isEmpty());
    ASSERT_NE(shown<PlainLabel>(page, "filesError"), nullptr);
    EXPECT_EQ(shown<PlainLabel>(page, "filesError")->text(), "Server error");
    // The filters stay visible after a failed files load, so the user can still make another
    // choice.
    EXPECT_NE(shown<QWidget>(page, "filtersCard"), nullptr);
}
