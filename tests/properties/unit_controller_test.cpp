/*
 * Runs PropertyController's unit operations against a local fixture server and a recording UI
 * bridge, then compares the requests that arrived and the messages that were shown. Creating,
 * updating and archiving are called directly, while the two dialogs are replaced by opener
 * functions that return at once. A test first sets its routes, openers or confirm answer, then
 * runs the coroutine to its end and reads what was recorded. Since the recordings pile up during a
 * test, the ones that check several steps clear them in between.
 */
#include "agent/api/agent_api_service.h"
#include "foundation/config/durations.h"
#include "foundation/registry.h"
#include "lookups/api/lookups_api_service.h"
#include "properties/api/property_api_service.h"
#include "properties/controllers/property_controller.h"
#include "properties/properties_timings.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>
#include <memory>

namespace {

QJsonObject unitPropertyAnswer(int id)
{
    return {{"success", true},
            {"data", QJsonObject{{"id", id}, {"property_name", "Kilimani Heights"}, {"units", QJsonArray{}}}}};
}

QJsonObject unitListAnswer()
{
    return {{"success", true},
            {"data", QJsonObject{{"properties", QJsonArray{}},
                                 {"pagination", QJsonObject{{"page", 1}, {"limit", 5}, {"total", 0}, {"totalPages", 1}}}}}};
}

// Members are destroyed in reverse order, so the controller goes first, while the server and the
// UI bridge still exist, and the timing override is lifted last.
class UnitControllerTest : public ::testing::Test {
protected:
    UnitControllerTest() : _timings(Durations::overrideForTesting(shortTimings()))
    {
        Registry::instance().put(new PropertyApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new AgentApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new LookupsApiService(HttpHelper(server.baseUrl())));
        server.on("GET", "/api/agent/properties/5", FixtureResponse::json(200, unitPropertyAnswer(5)));
        server.on("GET", "/api/agent/properties", FixtureResponse::json(200, unitListAnswer()));
        // Comes after the services are registered and the routes set, so whatever the controller
        // looks up or requests is already there.
        controller = std::make_unique<PropertyController>();
    }
    // The openers are static and outlive the test, and one of them captures a local variable by
    // reference, so they must be cleared here.
    ~UnitControllerTest() override { PropertyController::setUnitDialogOpeners({}, {}); }
    static Durations shortTimings()
    {
        Durations d = Durations::current();
        d.of<PropertyTimings>().refreshWait = std::chrono::milliseconds(1);
        return d;
    }
    // What followed the change, in order, as "METHOD path".
    QStringList sent() const
    {
        QStringList out;
        for (const auto& r : server.requests())
            out << r.method + " " + r.path;
        return out;
    }

    Durations::TestOverride _timings;
    FixtureHttpServer server;
    RecordingUiBridge ui;
    std::unique_ptr<PropertyController> controller;
};

} // namespace

// Creating and archiving refetch the unit's property and then the list, while an update refetches
// the property alone. The exact order of the requests is part of the check.
TEST_F(UnitControllerTest, EachUnitChangeRefetchesWhatItChanged)
{
    const QJsonObject ok{{"success", true}, {"data", QJsonObject{{"id", 9}}}};
    server.on("POST", "/api/agent/properties/5/units", FixtureResponse::json(201, ok));
    server.on("PUT", "/api/agent/properties/5/units/9", FixtureResponse::json(200, ok));
    // Only this answer carries a message, and the archive case expects that text, "Gone". The
    // other two answers have none, so their cases expect the controller's own wording.
    server.on("DELETE", "/api/agent/properties/5/units/9",
              FixtureResponse::json(200, QJsonObject{{"success", true}, {"message", "Gone"}, {"data", QJsonValue::Null}}));
    struct Case {
        const char* name;
        // A function rather than a task, because a QCoro task starts running as soon as it is
        // created. All three changes would otherwise be sent while the list is being built.
        std::function<QCoro::Task<bool>()> run;
        QStringList requests;
        QString success;
    };
    const QList<Case> cases{
        {"create", [this] { return controller->createUnit("5", QJsonObject{{"unit_label", "A1"}}); },
         {"POST /api/agent/properties/5/units", "GET /api/agent/properties/5", "GET /api/agent/properties"},
         "Unit created successfully"},
        {"update", [this] { return controller->updateUnit("5", "9", QJsonObject{{"unit_label", "A2"}}); },
         {"PUT /api/agent/properties/5/units/9", "GET /api/agent/properties/5"}, "Unit updated successfully"},
        {"archive", [this] { return controller->archiveUnit("5", "9", "A2"); },
         {"DELETE /api/agent/properties/5/units/9", "GET /api/agent/properties/5", "GET /api/agent/properties"}, "Gone"},
    };
    for (const Case& c : cases) {
        server.clear();
        ui.shown.clear();
        EXPECT_TRUE(runTask(c.run())) << c.name;
        // The refetches may still be running when the task has finished, hence the wait. Using >=
        // lets a surplus request end the wait and fail in the comparison below instead of timing
        // out.
        ASSERT_TRUE(spinUntil([&] { return sent().size() >= c.requests.size() && !controller->isLoading(); })) << c.name;
        // Leaves time for an unwanted extra request to turn up before the lists are compared.
        spinFor(30);
        EXPECT_EQ(sent(), c.requests) << c.name;
        EXPECT_EQ(ui.messages("success"), QStringList{c.success}) << c.name;
    }
    EXPECT_FALSE(controller->isCreatingUnit() || controller->isUpdatingUnit() || controller->isArchivingUnit());
}

// A declined confirmation answers false and sends nothing. With the confirmation accepted, a
// second call during a running archive also answers false and adds no DELETE.
TEST_F(UnitControllerTest, ArchiveAsksFirstAndASecondPressWhileOneRunsSendsNothing)
{
    ui.confirmAnswer = false;
    EXPECT_FALSE(runTask(controller->archiveUnit("5", "9", "B2")));
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_EQ(ui.shown[0].title, "Archive Unit");
    EXPECT_EQ(ui.shown[0].message, "Are you sure you want to archive unit \"B2\"? This action cannot be undone.");
    EXPECT_TRUE(server.requests().isEmpty());

    ui.confirmAnswer = true;
    auto slow = FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonValue::Null}});
    // Keeps the first archive in flight long enough for the second call to overlap it.
    slow.delayMs = 200;
    server.on("DELETE", "/api/agent/properties/5/units/9", slow);
    auto first = controller->archiveUnit("5", "9", "B2");
    // The second call must not start before the flag is up, or it would not meet a running
    // archive.
    ASSERT_TRUE(spinUntil([&] { return controller->isArchivingUnit(); }));
    EXPECT_FALSE(runTask(controller->archiveUnit("5", "9", "B2")));
    EXPECT_TRUE(runTask(std::move(first)));
    // Only DELETEs are counted, since a successful archive also sends GETs for its refetches.
    int deletes = 0;
    for (const auto& r : server.requests())
        deletes += r.method == "DELETE";
    EXPECT_EQ(deletes, 1);
    EXPECT_FALSE(controller->isArchivingUnit());
}

// Covers two kinds of failure: a 200 answer with success false and no message shows the fixed
// text, and a 422 with a message shows a prefix followed by the server's words.
TEST_F(UnitControllerTest, FailuresShowTheirTextsAndAnswerFalse)
{
    server.on("POST", "/api/agent/properties/5/units",
              FixtureResponse::json(200, QJsonObject{{"success", false}, {"data", QJsonValue::Null}}));
    server.on("PUT", "/api/agent/properties/5/units/9",
              FixtureResponse::json(422, QJsonObject{{"success", false}, {"message", "Units cannot be manually set to Occupied."}}));
    EXPECT_FALSE(runTask(controller->createUnit("5", {})));
    EXPECT_FALSE(runTask(controller->updateUnit("5", "9", {})));
    EXPECT_EQ(ui.messages("error"),
              (QStringList{"Failed to create unit", "An error occurred while updating unit: Units cannot be manually set to Occupied."}));
    EXPECT_FALSE(controller->isCreatingUnit());
    EXPECT_FALSE(controller->isUpdatingUnit());
    // Not a whole number: nothing is sent.
    EXPECT_FALSE(runTask(controller->createUnit("abc", {})));
    EXPECT_FALSE(runTask(controller->archiveUnit("5", "x", "A")));
    // These are the one POST and the one PUT. The calls with "abc" and "x" added nothing, and
    // neither failed change had set off a refetch.
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(UnitControllerTest, TheEditDialogGetsNormalisedNumbersOrTheDataFormatMessage)
{
    std::optional<PropertyUnit> opened;
    // Stands in for the edit dialog: it keeps the unit it was handed and answers false, as if
    // closed without saving.
    PropertyController::setUnitDialogOpeners({}, [&](QString, QString, PropertyUnit unit) -> QCoro::Task<bool> {
        opened = unit;
        co_return false;
    });
    struct Case {
        QJsonObject entry;
        std::optional<Money> rent;
        std::optional<qint64> bedrooms;
        std::optional<qint64> id;
    };
    // In the first row "9" becomes 9 and 2.7 is cut to 2, but "12,000" gives no rent because of
    // its comma. In the last row true is no id and "x" no bedroom count, so both stay empty while
    // the dialog still opens.
    const QList<Case> cases{
        {{{"id", "9"}, {"rent_amount", "12,000"}, {"bedrooms", 2.7}}, std::nullopt, 2, 9},
        {{{"id", 9.0}, {"rent_amount", "15000.50"}, {"bedrooms", "3"}}, Money::parse("15000.50"), 3, 9},
        {{{"id", true}, {"rent_amount", 15000}, {"bedrooms", "x"}}, Money::fromWhole(15000), std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // Without this a unit left from the previous case could pass for the current one.
        opened.reset();
        runTask(controller->showUpdateUnitDialog("5", "Kilimani Heights", c.entry));
        ASSERT_TRUE(opened.has_value());
        EXPECT_EQ(opened->rentAmount, c.rent);
        EXPECT_EQ(opened->bedrooms, c.bedrooms);
        EXPECT_EQ(opened->id, c.id);
    }
    // Number fields that the entry lacks are added as explicit nulls, so later code finds each of
    // these keys.
    const QJsonObject copy = PropertyController::normalisedUnitEntry({{"unit_label", "A1"}});
    for (const char* key : {"rent_amount", "deposit_amount", "bedrooms", "bathrooms", "square_feet", "id", "property_id"})
        EXPECT_TRUE(copy.contains(QLatin1String(key)) && copy.value(QLatin1String(key)).isNull()) << key;

    // A numeric unit_label is not converted like the number fields. The dialog stays closed and
    // one error appears, of which only the fixed beginning is compared.
    opened.reset();
    runTask(controller->showUpdateUnitDialog("5", "Kilimani Heights", {{"id", 9}, {"unit_label", 101}}));
    EXPECT_FALSE(opened.has_value());
    ASSERT_EQ(ui.count("error"), 1);
    EXPECT_TRUE(ui.messages("error")[0].startsWith("Could not open edit dialog. Data format error: "));
}

// The opener's answer decides: true from the add dialog leads to one fetch of the property and
// none of the list, false from the edit dialog to no request.
TEST_F(UnitControllerTest, ADialogSavedRefetchesTheDetailsOnceMore)
{
    PropertyController::setUnitDialogOpeners([](Property) -> QCoro::Task<bool> { co_return true; },
                                             [](QString, QString, PropertyUnit) -> QCoro::Task<bool> { co_return false; });
    Property p;
    p.id = 5;
    runTask(controller->showAddUnitDialog(p));
    // Read without waiting, so the refetch has to reach the server before the task ends.
    EXPECT_EQ(sent(), QStringList{"GET /api/agent/properties/5"});
    server.clear();
    runTask(controller->showUpdateUnitDialog("5", "K", {{"id", 9}}));
    EXPECT_TRUE(sent().isEmpty());
}
