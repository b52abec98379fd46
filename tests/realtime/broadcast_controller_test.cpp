/*
 * Runs the broadcast controller against a local HTTP server with canned answers and a bridge that
 * records the dialogs it is asked to show. A test builds a Fixture, drives the controller through
 * targets, roles, channels and picks, then compares its state, the recorded dialogs and the
 * requests the server received. Target and role changes can start asynchronous list loads, so the
 * tests wait for idle before relying on them. The controller lives in the global registry and
 * outlasts a Fixture, which is why loops that build several fixtures reset the registry between
 * rounds.
 */
#include "foundation/async.h"
#include "foundation/registry.h"
#include "lookups/api/lookups_api_service.h"
#include "realtime/api/broadcast_api_service.h"
#include "realtime/controllers/broadcast_controller.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QString kBroadcast = QStringLiteral("/api/agent/communications/broadcast");

// Wraps a JSON value in the success envelope, so rows("[]") answers {"success":true,"data":[]}.
// The argument is pasted in as it stands and must be valid JSON itself. A delay above zero holds
// the answer back by that many milliseconds.
FixtureResponse rows(const QByteArray& data, int delayMs = 0)
{
    FixtureResponse r = FixtureResponse::json(200, QByteArray(R"({"success":true,"data":)") + data + "}");
    r.delayMs = delayMs;
    return r;
}

// Holds the server, the dialog recorder and a count of confirmations. The services must be
// registered with this server's address before the controller sends anything, so the constructor
// does that first.
struct Fixture {
    FixtureHttpServer server;
    RecordingUiBridge ui;
    int confirmations = 0;

    Fixture()
    {
        Registry::instance().put(new BroadcastApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new LookupsApiService(HttpHelper(server.baseUrl())));
        // The properties and landlords come nested in a second "data" object, while tenants and
        // staff are plain arrays, so both answer shapes pass through the loaders. One property
        // carries its id as a string.
        server.on("GET", "/api/agent/properties",
                  rows(R"({"data":[{"id":4,"name":"Westlands Court"},{"id":"7","name":"Odd Id"},{"id":9,"name":"Nyali Breeze"}]})"));
        server.on("GET", "/api/agent/tenants",
                  rows(R"([{"id":34,"first_name":"Grace","last_name":"Achieng"},{"id":35,"name":"Brian Otieno"},{"id":36,"first_name":"Juma"}])"));
        // The four landlords differ in which name fields they have, down to one with nothing but
        // an id, so that each step of the name fallback is reached.
        server.on("GET", "/api/agent/landlords",
                  rows(R"({"data":[{"id":1,"business_name":"Kamau Holdings Ltd","first_name":"Peter"},{"id":4,"first_name":"Hassan","name":"Hassan Omar"},{"id":5,"name":"Ruth Chebet"},{"id":7}]})"));
        server.on("GET", "/api/agent/staff",
                  rows(R"([{"id":1,"first_name":"Amina","last_name":"Wanjiru"},{"id":2,"name":"Brian Otieno"}])"));
        server.on("POST", kBroadcast,
                  FixtureResponse::json(200, QByteArray(R"({"success":true,"message":"Broadcast queued for 3 recipients"})")));
        // The hook is static and the lambda holds this fixture's address, so it has to be removed
        // before the fixture goes; the destructor does so by setting an empty function.
        BroadcastController::setConfirmation([this](BroadcastController*) { ++confirmations; });
    }
    ~Fixture() { BroadcastController::setConfirmation({}); }

    BroadcastController& controller() { return BroadcastController::registered(); }
    // Filters the recorded requests by method and path, keeping their order, so last() on the
    // result is the newest match.
    QList<RecordedRequest> requests(const QString& method, const QString& path) const
    {
        QList<RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.method == method && r.path == path)
                out << r;
        return out;
    }
    // A controller ready to send: a message and all tenants.
    BroadcastController& ready(const QString& message = QStringLiteral("Water off on Saturday"))
    {
        BroadcastController& c = controller();
        c.setMessage(message);
        c.onRecipientTypeChanged(QStringLiteral("allTenants"));
        return c;
    }
    void awaitIdle(BroadcastController& c)
    {
        // This is an EXPECT, so a load that never ends marks the test as failed but lets it run on
        // to the next lines.
        EXPECT_TRUE(spinUntil([&] { return !c.isLoadingOptions(); }));
    }
};

// An option without a name yields an empty string rather than being dropped, so the result has one
// entry for each option and positions still match.
QStringList names(const QList<QJsonObject>& options)
{
    QStringList out;
    for (const QJsonObject& o : options)
        out << o.value(QStringLiteral("name")).toString();
    return out;
}

} // namespace

TEST(BroadcastController, StartsWithPushChosenAndKeepsTheOrderChannelsWereChosenIn)
{
    Fixture f;
    BroadcastController& c = f.controller();
    EXPECT_EQ(c.selectedChannels(), QStringList{"fcm"});
    EXPECT_EQ(c.messageLimit(), 255);
    // Push is on from the start, so this toggle removes it. SMS and email are then appended in the
    // order they are toggled, and the limit falls from 255 to 200.
    c.toggleChannel("fcm");
    c.toggleChannel("sms");
    c.toggleChannel("email");
    EXPECT_EQ(c.selectedChannels(), (QStringList{"sms", "email"}));
    EXPECT_EQ(c.channelsText(), "SMS, Email");
    EXPECT_EQ(c.messageLimit(), 200);
    // A second registration keeps the first controller.
    EXPECT_EQ(&BroadcastController::registered(), &c);
}

// Goes through the targets on one controller without resetting it, so a choice left over from an
// earlier target would show up in the next body.
TEST(BroadcastController, BuildsTheBodyOfEachTargetInItsOrder)
{
    Fixture f;
    BroadcastController& c = f.controller();
    c.setMessage("  Lift repairs on Friday  ");
    c.toggleChannel("sms");
    struct Case {
        QString target;
        QString role;
        // -1 means that nothing is to be chosen, the same value the controller reports when it has
        // no selection.
        qint64 property = -1;
        qint64 user = -1;
        QByteArray recipients;
    };
    // The expected recipients are compact JSON with their keys in alphabetical order, because
    // QJsonObject sorts them: "propertyId" comes before "type" whatever order the controller used.
    const QList<Case> cases{
        {"allTenants", {}, -1, -1, R"({"type":"allTenants"})"},
        {"allStaff", {}, -1, -1, R"({"type":"allStaff"})"},
        {"allLandlords", {}, -1, -1, R"({"type":"allLandlords"})"},
        {"propertyTenants", {}, 4, -1, R"({"propertyId":4,"type":"propertyTenants"})"},
        {"specific", "landlord", -1, 4, R"({"specificUser":{"id":4,"role":"landlord"},"type":"specific"})"},
    };
    for (const Case& k : cases) {
        c.onRecipientTypeChanged(k.target);
        // The role decides which people are loaded, so it has to be set before the wait and before
        // a user is picked.
        if (!k.role.isEmpty())
            c.onSpecificRoleChanged(k.role);
        f.awaitIdle(c);
        if (k.property != -1) {
            ASSERT_TRUE(c.selectProperty(QJsonValue(double(k.property))));
        }
        if (k.user != -1) {
            ASSERT_TRUE(c.selectUser(QJsonValue(double(k.user))));
        }
        const FormBody::Body body = c.broadcastBody();
        // The key order is checked on the body itself. A QJsonObject could not show it, since
        // sorting would put "broadcastVia" ahead of "message".
        EXPECT_EQ(FormBody::keysOf(body), (QStringList{"message", "broadcastVia", "recipients"})) << k.target.toStdString();
        const QJsonObject json = FormBody::toObject(body);
        EXPECT_EQ(json.value("message").toString(), "  Lift repairs on Friday  ");
        EXPECT_EQ(json.value("broadcastVia").toArray(), (QJsonArray{"fcm", "sms"}));
        EXPECT_EQ(QJsonDocument(json.value("recipients").toObject()).toJson(QJsonDocument::Compact), k.recipients)
            << k.target.toStdString();
    }
    // What travels is that body, spaces and all.
    runTask(c.submitBroadcast());
    const QList<RecordedRequest> sent = f.requests("POST", kBroadcast);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].jsonBody().value("message").toString(), "  Lift repairs on Friday  ");
    EXPECT_EQ(sent[0].jsonBody().value("recipients").toObject().value("specificUser").toObject().value("id").toInt(), 4);
}

// Rows are listed in the order of the checks: message, length, channels, target, then property, or
// role and user. A failing row usually lacks later inputs too, yet just its first problem may be
// reported. Message problems go to the field; the others open an error dialog.
TEST(BroadcastController, TheChecksStopAtTheFirstFailure)
{
    struct Case {
        QString message;
        QStringList channels; // toggled from the fresh "fcm"
        QString target;
        QString role;
        qint64 property = -1;
        qint64 user = -1;
        QString fieldError;
        QString dialog;
    };
    // 230 characters lie between the two limits: too long once SMS is on (200), but short enough
    // to get past the length check when push is toggled off, so the third row reaches the channel
    // check.
    const QString longText(230, QLatin1Char('x'));
    const QList<Case> cases{
        {"   ", {}, {}, {}, -1, -1, "Please enter a message", {}},
        {longText, {"sms"}, {}, {}, -1, -1, "Message exceeds character limit for the selected channels", {}},
        {longText, {"fcm"}, {}, {}, -1, -1, {}, "Please select at least one channel"},
        {"Hello", {}, {}, {}, -1, -1, {}, "Please select a recipient target"},
        {"Hello", {}, "propertyTenants", {}, -1, -1, {}, "Please select a property"},
        {"Hello", {}, "specific", {}, -1, -1, {}, "Please select a user role"},
        {"Hello", {}, "specific", "agent_staff", -1, -1, {}, "Please select a user"},
        {"Hello", {}, "specific", "agent_staff", -1, 2, {}, {}},
        {"Hello", {}, "propertyTenants", {}, 9, -1, {}, {}},
    };
    for (const Case& k : cases) {
        Fixture f;
        BroadcastController& c = f.controller();
        c.setMessage(k.message);
        for (const QString& ch : k.channels)
            c.toggleChannel(ch);
        // Rows without a target or role pass empty strings here, which must leave the controller
        // with nothing chosen.
        c.onRecipientTypeChanged(k.target);
        c.onSpecificRoleChanged(k.role);
        f.awaitIdle(c);
        if (k.property != -1)
            c.selectProperty(QJsonValue(double(k.property)));
        if (k.user != -1)
            c.selectUser(QJsonValue(double(k.user)));
        const bool opened = c.showConfirmationDialog();
        const std::string label = (k.fieldError + k.dialog).toStdString();
        // A row with neither error text is expected to pass, and only then may the confirmation
        // hook have run, exactly once.
        EXPECT_EQ(opened, k.fieldError.isEmpty() && k.dialog.isEmpty()) << label;
        EXPECT_EQ(c.messageError(), k.fieldError) << label;
        EXPECT_EQ(f.ui.messages("error"), k.dialog.isEmpty() ? QStringList() : QStringList{k.dialog}) << label;
        EXPECT_EQ(f.confirmations, opened ? 1 : 0) << label;
        // Without this the next round would get the same controller back, still holding this row's
        // message, channels and picks.
        Registry::instance().reset();
    }
}

// Exclusions belong to one confirmation: they empty the recipient list and block the send, but
// opening the confirmation again discards them.
TEST(BroadcastController, ExcludingTheOnlyRecipientLeavesNothingToSend)
{
    Fixture f;
    BroadcastController& c = f.ready();
    c.onRecipientTypeChanged("propertyTenants");
    f.awaitIdle(c);
    ASSERT_TRUE(c.selectProperty(QJsonValue(4)));
    ASSERT_EQ(c.buildRecipientList().size(), 1);
    EXPECT_EQ(c.buildRecipientList()[0].text, "Property: Westlands Court");
    // The id to exclude is that of the chosen property, since a property target shows up as a
    // single chip.
    c.toggleRecipientExclusion(4);
    EXPECT_TRUE(c.buildRecipientList().isEmpty());
    // The target itself is still valid here, so it is the send that has to notice the empty list,
    // report it and make no request.
    runTask(c.submitBroadcast());
    EXPECT_EQ(f.ui.messages("error"), QStringList{"No active recipients to send to"});
    EXPECT_TRUE(f.requests("POST", kBroadcast).isEmpty());
    // Opening the confirmation again brings the chip back.
    ASSERT_TRUE(c.showConfirmationDialog());
    EXPECT_EQ(c.buildRecipientList().size(), 1);
    // A property no longer listed still names itself by its id.
    f.server.on("GET", "/api/agent/properties", rows(R"({"data":[]})"));
    // The reload returns no properties but keeps the selection, so the name can no longer be
    // looked up and the id takes its place.
    runTask(c.loadProperties(QStringLiteral("zzz")));
    EXPECT_EQ(c.buildRecipientList()[0].text, "Property: 4");
    EXPECT_EQ(c.recipientSummary(), "Property 4");
}

TEST(BroadcastController, ReportsEachAnswerAndKeepsTheTextAfterAFailure)
{
    struct Case {
        FixtureResponse answer;
        QString kind;
        QString text;
        bool cleared;
    };
    // A refusal with status 200 shows the server's own message, or a fixed text if it has none.
    // With status 500 the server's "Provider down" is not shown; that row and the unanswered
    // request share one general text.
    const QList<Case> cases{
        {FixtureResponse::json(200, QByteArray(R"({"success":true,"message":"Broadcast queued for 3 recipients"})")), "success",
         "Broadcast dispatched successfully", true},
        {FixtureResponse::json(200, QByteArray(R"({"success":false,"message":"No active recipients for the selected target"})")),
         "error", "No active recipients for the selected target", false},
        {FixtureResponse::json(200, QByteArray(R"({"success":false})")), "error", "Failed to send broadcast", false},
        {FixtureResponse::json(500, QByteArray(R"({"success":false,"message":"Provider down"})")), "error",
         "An error occurred while sending broadcast", false},
        {FixtureResponse::never(), "error", "An error occurred while sending broadcast", false},
    };
    for (const Case& k : cases) {
        Fixture f;
        // The last row never gets an answer, so the send ends by timeout. 300 ms keeps that wait
        // short and leaves the local answers ample time.
        Registry::instance().find<BroadcastApiService>().http().setTimeoutForTesting(300ms);
        f.server.on("POST", kBroadcast, k.answer);
        BroadcastController& c = f.ready();
        runTask(c.submitBroadcast());
        ASSERT_EQ(f.ui.shown.size(), 1) << k.text.toStdString();
        EXPECT_EQ(f.ui.shown[0].kind, k.kind);
        EXPECT_EQ(f.ui.shown[0].message, k.text);
        EXPECT_EQ(f.ui.shown[0].title, k.kind == "success" ? "Success" : "Error");
        if (k.kind == "success") {
            EXPECT_EQ(f.ui.successAutoClose, QList<bool>{false});
        }
        // The text is emptied on success alone, so after a failure the user can send the same
        // message again.
        EXPECT_EQ(c.message().isEmpty(), k.cleared) << k.text.toStdString();
        EXPECT_FALSE(c.isSubmitting());
        // The target and channels stay for the next message.
        EXPECT_EQ(c.recipientTarget(), "allTenants");
        EXPECT_EQ(c.selectedChannels(), QStringList{"fcm"});
        Registry::instance().reset();
    }
}

TEST(BroadcastController, ASecondSendWhileOneRunsSendsNothing)
{
    Fixture f;
    FixtureResponse slow = FixtureResponse::json(200, QByteArray(R"({"success":true})"));
    // The delay keeps the first send open long enough for the second one to be tried while it
    // runs.
    slow.delayMs = 300;
    f.server.on("POST", kBroadcast, slow);
    BroadcastController& c = f.ready();
    fireAndForget(c.submitBroadcast(), "test");
    // Checked right after the call, with no waiting in between: the flag must already be up when
    // submitBroadcast() first gives way, or a quick second press could slip through.
    ASSERT_TRUE(c.isSubmitting());
    runTask(c.submitBroadcast());
    ASSERT_TRUE(spinUntil([&] { return !c.isSubmitting(); }));
    EXPECT_EQ(f.requests("POST", kBroadcast).size(), 1);
    EXPECT_EQ(f.ui.count("success"), 1);
    // The message went with the success: sending again stops at the field.
    EXPECT_FALSE(c.showConfirmationDialog());
    EXPECT_EQ(c.messageError(), "Please enter a message");
}

// Takes the three roles in turn. Landlords and staff are filtered in the controller after a full
// load, while a tenant search is passed to the server.
TEST(BroadcastController, NamesPeoplePerRoleAndSearchesLandlordsAndStaffHere)
{
    Fixture f;
    BroadcastController& c = f.controller();
    c.onRecipientTypeChanged("specific");
    EXPECT_TRUE(c.userOptions().isEmpty()); // no role yet: nothing to load
    c.onSpecificRoleChanged("landlord");
    f.awaitIdle(c);
    // The name is the first one present of business name, first and last name, and plain name.
    // "Hassan" therefore wins over "Hassan Omar", and the row without names becomes "Landlord 7".
    EXPECT_EQ(names(c.userOptions()), (QStringList{"Kamau Holdings Ltd", "Hassan", "Ruth Chebet", "Landlord 7"}));
    EXPECT_EQ(c.userOptions()[0].keys(), (QStringList{"id", "name"}));
    // The search text is trimmed and compared without regard to case, so "  hOLDings " finds
    // "Kamau Holdings Ltd".
    runTask(c.loadSpecificUsers(QStringLiteral("  hOLDings ")));
    EXPECT_EQ(names(c.userOptions()), QStringList{"Kamau Holdings Ltd"});
    EXPECT_FALSE(f.requests("GET", "/api/agent/landlords").last().hasQueryKey("search"));

    c.onSpecificRoleChanged("tenant");
    f.awaitIdle(c);
    EXPECT_EQ(names(c.userOptions()), (QStringList{"Grace Achieng", "Brian Otieno", "Juma"}));
    runTask(c.loadSpecificUsers(QStringLiteral("gra")));
    EXPECT_EQ(f.requests("GET", "/api/agent/tenants").last().queryValue("search"), "gra");
    // The canned answer ignores the search and returns three people again; that they all stay
    // shows that the controller does not filter tenants a second time.
    EXPECT_EQ(names(c.userOptions()).size(), 3); // the server searched

    c.onSpecificRoleChanged("agent_staff");
    f.awaitIdle(c);
    EXPECT_EQ(names(c.userOptions()), (QStringList{"Amina Wanjiru", "Brian Otieno"}));
    runTask(c.loadSpecificUsers(QStringLiteral("brian")));
    EXPECT_EQ(names(c.userOptions()), QStringList{"Brian Otieno"});
    EXPECT_FALSE(f.requests("GET", "/api/agent/staff").last().hasQueryKey("search"));
    // A staff answer that is no success offers nobody.
    f.server.on("GET", "/api/agent/staff", FixtureResponse::json(200, QByteArray(R"({"success":false,"data":[{"id":1}]})")));
    runTask(c.loadSpecificUsers());
    EXPECT_TRUE(c.userOptions().isEmpty());

    // The role outlives a change of target; the person does not.
    ASSERT_TRUE(c.selectUser(QJsonValue(2)));
    c.onRecipientTypeChanged("propertyTenants");
    f.awaitIdle(c);
    c.onRecipientTypeChanged("specific");
    EXPECT_EQ(c.specificRole(), "agent_staff");
    EXPECT_EQ(c.selectedUserId(), -1);
    EXPECT_EQ(c.recipientSummary(), "Choose a agent_staff");
    f.awaitIdle(c);
    // The four loads are the change of role, the search for "brian", the reload that was refused,
    // and the return to the "specific" target.
    EXPECT_EQ(f.requests("GET", "/api/agent/staff").size(), 4);
}

TEST(BroadcastController, OnlyTheLatestPickListLandsAndOnlyIntegerIdsCanBeChosen)
{
    Fixture f;
    // The landlord answer is held back for 400 ms so that the staff list, asked for later, arrives
    // first.
    f.server.on("GET", "/api/agent/landlords",
                rows(R"({"data":[{"id":1,"business_name":"Kamau Holdings Ltd"}]})", 400));
    BroadcastController& c = f.controller();
    c.onRecipientTypeChanged("specific");
    c.onSpecificRoleChanged("landlord");
    ASSERT_TRUE(c.isLoadingOptions());
    // The landlord request has to reach the server before the role changes; otherwise there might
    // be no older answer left to arrive late.
    ASSERT_TRUE(f.server.waitForRequests(1));
    c.onSpecificRoleChanged("agent_staff");
    ASSERT_TRUE(spinUntil([&] { return names(c.userOptions()) == QStringList({"Amina Wanjiru", "Brian Otieno"}); }));
    // The landlord list is still on its way: the flag stays with the newest load.
    // A request sent after it is answered after it: once it is back, so is the landlord list.
    HttpHelper probe(f.server.baseUrl());
    runTask(probe.get(QStringLiteral("/api/agent/landlords")));
    // Gives events that are already waiting one turn, so that a late landlord answer would have
    // been handled before the checks.
    spinFor(0);
    EXPECT_EQ(names(c.userOptions()), (QStringList{"Amina Wanjiru", "Brian Otieno"}));
    EXPECT_FALSE(c.isLoadingOptions());

    c.onRecipientTypeChanged("propertyTenants");
    f.awaitIdle(c);
    // A string id is refused even if it reads as a number, and so is a fraction. Neither attempt
    // changes the selection, which stays at -1.
    EXPECT_FALSE(c.selectProperty(QJsonValue("7")));
    EXPECT_FALSE(c.selectProperty(QJsonValue(7.5)));
    EXPECT_EQ(c.selectedPropertyId(), -1);
    EXPECT_TRUE(c.selectProperty(QJsonValue(9)));
    EXPECT_EQ(c.recipientSummary(), "Nyali Breeze");
}

// Fills the message, channels, target, property and exclusions first, so that clear() has
// something to remove in each of them. Channels go back to push alone rather than to none.
TEST(BroadcastController, SignOutEmptiesTheDraft)
{
    Fixture f;
    BroadcastController& c = f.ready("Draft");
    c.toggleChannel("sms");
    c.onRecipientTypeChanged("propertyTenants");
    f.awaitIdle(c);
    c.selectProperty(QJsonValue(4));
    c.toggleRecipientExclusion(4);
    c.clear();
    EXPECT_TRUE(c.message().isEmpty());
    EXPECT_TRUE(c.recipientTarget().isEmpty());
    EXPECT_EQ(c.selectedPropertyId(), -1);
    EXPECT_TRUE(c.propertyOptions().isEmpty());
    EXPECT_TRUE(c.excludedRecipientIds().isEmpty());
    EXPECT_EQ(c.selectedChannels(), QStringList{"fcm"});
    EXPECT_EQ(c.recipientSummary(), "No recipient selected");
}
