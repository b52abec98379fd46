/*
 * Drives the agent portal service, the display rules, the channels controller and the channel form
 * against an HTTP server that answers with scripted JSON. A test scripts a method and path with
 * server.on, runs the coroutine through runTask, then checks the result, the recorded requests and
 * the messages kept by the recording UI bridge. Scripting the same method and path again replaces
 * the earlier answer, which is how one test moves from failure to success. Answers have to be
 * scripted before the call that needs them, and request counts add up over a whole test.
 */
#include "services/agent_portal/agent_portal_api_service.h"
#include "agent_portal/controllers/payment_channel_form.h"
#include "agent_portal/controllers/payment_channels_controller.h"
#include "agent_portal/models/payment_channel_rules.h"
#include "lookups/api/lookups_api_service.h"
#include "foundation/app_exception.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// Malformed text gives an empty object and no error, so a typo in a literal shows up as an answer
// without fields.
QJsonObject parse(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// Listing and creating use this path as it is; updating and deleting append a slash and the
// channel id.
const char* kPath = "/api/agent/agent-settings/portal/payment-channels";

TEST(AgentPortalApiService, RequestsAndResults)
{
    FixtureHttpServer server;
    AgentPortalApiService api{HttpHelper(server.baseUrl())};
    server.on("GET", "/api/agent/agent-settings/portal",
              FixtureResponse::json(200, parse(R"({"success":true,"data":{"payment_integration_enabled":1}})")));
    EXPECT_EQ(runTask(api.getPortalSettings()).value("payment_integration_enabled").toInt(), 1);
    // Here data is a list where an object is expected; the service turns that into an empty object
    // and does not throw.
    server.on("GET", "/api/agent/agent-settings/portal", FixtureResponse::json(200, parse(R"({"success":true,"data":[1]})")));
    EXPECT_TRUE(runTask(api.getPortalSettings()).isEmpty());

    // Two of the four entries are not objects. They are dropped one by one and the list survives,
    // which leaves the entries with ids 1 and 2.
    server.on("GET", kPath, FixtureResponse::json(200, parse(R"({"success":true,"data":[{"id":1},"x",2,{"id":2}]})")));
    EXPECT_EQ(runTask(api.listPaymentChannels()).size(), 2);

    // The answer carries id 9 while the path carries 7, so the check below passes only if the
    // result is read from the answer.
    server.on("PUT", QStringLiteral("%1/7").arg(kPath),
              FixtureResponse::json(200, parse(R"({"success":true,"data":{"id":9}})")));
    QJsonObject body{{"channel_type", "bank"}};
    EXPECT_EQ(runTask(api.updatePaymentChannel(QStringLiteral("7"), body)).value("id").toInt(), 9);
    EXPECT_EQ(server.lastRequest().method, "PUT");
    EXPECT_EQ(server.lastRequest().jsonBody(), body);

    // With status 200, a false success flag comes back from a delete as a plain false. The status
    // 500 further down surfaces as an exception instead.
    server.on("DELETE", QStringLiteral("%1/5").arg(kPath), FixtureResponse::json(200, parse(R"({"success":false})")));
    EXPECT_FALSE(runTask(api.deletePaymentChannel(QStringLiteral("5"))));
    server.on("DELETE", QStringLiteral("%1/5").arg(kPath), FixtureResponse::json(200, parse(R"({"success":true})")));
    EXPECT_TRUE(runTask(api.deletePaymentChannel(QStringLiteral("5"))));

    server.on("POST", kPath, FixtureResponse::json(500, parse(R"({"success":false,"message":"Boom"})")));
    EXPECT_THROW(runTask(api.createPaymentChannel(body)), AppException);
}

TEST(PaymentChannelRules, CellsAndLenientStatus)
{
    struct Case {
        const char* json;
        bool active;
    };
    // This is not general truthiness: true, 1 and their string forms count as active, while 2,
    // null and other words count as inactive.
    for (const Case& c : {Case{"true", true}, Case{"1", true}, Case{"\"true\"", true}, Case{"\"1\"", true},
                          Case{"false", false}, Case{"0", false}, Case{"\"no\"", false}, Case{"null", false},
                          Case{"2", false}}) {
        // The value is wrapped in brackets to make a whole JSON document and then taken out again;
        // "null" is parsed as [null], and at(0) is the null value.
        const QJsonValue v = QJsonDocument::fromJson(QByteArray("[") + c.json + "]").array().at(0);
        EXPECT_EQ(PaymentChannels::isActive(v), c.active) << c.json;
    }
    // With no bank object the bank cell falls back to the provider, and the empty identifier is
    // shown as a dash, just like a missing account.
    const QJsonObject bare = parse(R"({"channel_type":"paybill","provider":"Safaricom","identifier":"","is_active":"1"})");
    EXPECT_EQ(PaymentChannels::bankCell(bare), "Safaricom");
    EXPECT_EQ(PaymentChannels::accountCell(bare), "-");
    EXPECT_EQ(PaymentChannels::shortCodeCell(bare), "-");
    EXPECT_EQ(PaymentChannels::statusCell(bare), "Active");
    EXPECT_EQ(PaymentChannels::cardLines(bare),
              QStringList({"Type: paybill • Provider: Safaricom", "-", "Status: Active"}));
    // The nested objects supply the names here. On a card the account line gets its "Bank account:
    // " label only when there is an account to show; above it was a bare dash.
    const QJsonObject full = parse(R"({"id":3,"channel_type":"bank","identifier":"123456","is_active":true,
        "bank":{"id":1,"name":"KCB"},"bank_account":{"id":2,"account_name":"Rent","account_number":"0011"}})");
    EXPECT_EQ(PaymentChannels::bankCell(full), "KCB");
    EXPECT_EQ(PaymentChannels::accountCell(full), "Rent • 0011");
    EXPECT_EQ(PaymentChannels::cardLines(full).at(1), "Bank account: Rent • 0011");
    EXPECT_EQ(PaymentChannels::typeCell(QJsonObject()), "-");
    // Ids may arrive as numbers or as numeric strings, and text that is no number gives nullopt,
    // not 0.
    EXPECT_EQ(PaymentChannels::idOf(QJsonValue("12")), 12);
    EXPECT_EQ(PaymentChannels::idOf(QJsonValue("x")), std::nullopt);
    EXPECT_EQ(PaymentChannels::idOf(QJsonValue(4.0)), 4);
    // Ids 1, 1 and 2 shrink to two rows. The first of the repeated rows wins, so name A stays and
    // B is dropped.
    const QList<QJsonObject> rows{parse(R"({"id":1,"name":"A"})"), parse(R"({"id":1,"name":"B"})"), parse(R"({"id":2})")};
    const auto unique = PaymentChannels::withoutRepeatedIds(rows);
    ASSERT_EQ(unique.size(), 2);
    EXPECT_EQ(unique.first().value("name").toString(), "A");
    // Both labels accept alternative keys: bank_name stands in for name, and label for
    // account_name.
    EXPECT_EQ(PaymentChannels::bankLabel(parse(R"({"bank_name":"Equity"})")), "Equity");
    EXPECT_EQ(PaymentChannels::accountLabel(parse(R"({"label":"L"})")), "L");
}

TEST(PaymentChannelsController, LoadFailureEmptiesAndLogs)
{
    FixtureHttpServer server;
    LogCapture log;
    PaymentChannelsController controller;
    controller.setBaseUrlForTesting(server.baseUrl());
    server.on("GET", kPath, FixtureResponse::json(200, parse(R"({"success":true,"data":[{"id":1},{"id":2}]})")));
    runTask(controller.loadChannels());
    EXPECT_EQ(controller.channels().size(), 2);
    // The failing reload has to empty the two rows loaded before, so that an outdated list is not
    // left on show. The busy flag must drop on this path too.
    server.on("GET", kPath, FixtureResponse::json(500, parse(R"({"message":"down"})")));
    runTask(controller.loadChannels());
    EXPECT_TRUE(controller.channels().isEmpty());
    EXPECT_FALSE(controller.channelList()->state()->isBusy());
    EXPECT_TRUE(log.contains("Failed to load payment channels: "));
}

TEST(PaymentChannelsController, DeleteConfirmsAndReports)
{
    FixtureHttpServer server;
    RecordingUiBridge ui;
    PaymentChannelsController controller;
    controller.setBaseUrlForTesting(server.baseUrl());
    // The list is scripted because a successful delete reloads it.
    server.on("GET", kPath, FixtureResponse::json(200, parse(R"({"success":true,"data":[]})")));
    const QJsonObject channel = parse(R"({"id":5})");

    // Declining the confirmation ends the call before anything is sent.
    ui.confirmAnswer = false;
    runTask(controller.deleteChannel(channel));
    EXPECT_EQ(server.requestCount(), 0);

    ui.confirmAnswer = true;
    server.on("DELETE", QStringLiteral("%1/5").arg(kPath), FixtureResponse::json(200, parse(R"({"success":false})")));
    runTask(controller.deleteChannel(channel));
    EXPECT_EQ(ui.messages("error"), QStringList{"Delete failed"});
    EXPECT_EQ(server.requestCount(), 1); // no reload

    // The last request being a GET shows that the reload follows the DELETE. Two loading texts
    // match the two confirmed attempts; the declined one showed none.
    server.on("DELETE", QStringLiteral("%1/5").arg(kPath), FixtureResponse::json(200, parse(R"({"success":true})")));
    runTask(controller.deleteChannel(channel));
    EXPECT_EQ(ui.messages("success"), QStringList{"Deleted"});
    EXPECT_EQ(server.lastRequest().method, "GET");
    EXPECT_EQ(ui.messages("loading"), QStringList({"Deleting...", "Deleting..."}));
}

// Gives the form tests a server with banks and accounts, and the two services the form works with.
// Members are initialised in declaration order, so server must stay above portal and banking,
// which read its base URL. The form receives pointers to both services, so a test declares the
// fixture first and the form is destroyed before it.
struct FormFixture {
    FixtureHttpServer server;
    RecordingUiBridge ui;
    AgentPortalApiService portal{HttpHelper(server.baseUrl())};
    LookupsApiService banking{HttpHelper(server.baseUrl())};

    FormFixture()
    {
        // Id 1 is listed twice on purpose: the form should offer two banks, not three. Bank 2
        // names itself through bank_name and has two accounts, so that preselecting the first one
        // can be observed.
        server.on("GET", "/api/agent/banking/banks", FixtureResponse::json(200, parse(R"({"success":true,"data":[
            {"id":1,"name":"KCB"},{"id":1,"name":"KCB again"},{"id":2,"bank_name":"Equity"}]})")));
        server.on("GET", "/api/agent/banking/banks/1/accounts",
                  FixtureResponse::json(200, parse(R"({"success":true,"data":[{"id":11,"account_name":"Rent"}]})")));
        server.on("GET", "/api/agent/banking/banks/2/accounts",
                  FixtureResponse::json(200, parse(R"({"success":true,"data":[{"id":21},{"id":22}]})")));
    }
};

TEST(PaymentChannelForm, EditKeepsNonBankTypeAndLenientActive)
{
    FormFixture f;
    // Ids come as strings and as a number, and is_active as a string, so the form has to normalise
    // them before it can match the bank and the account.
    const QJsonObject channel = parse(R"({"id":"8","channel_type":"paybill","provider":"KCB","identifier":"",
        "is_active":"true","bank":{"id":"1","name":"KCB"},"bank_account":{"id":11}})");
    PaymentChannelForm form(channel, &f.portal, &f.banking);
    EXPECT_TRUE(form.active());
    runTask(form.start());
    EXPECT_EQ(form.banks().size(), 2);
    EXPECT_EQ(form.shownBankId(), 1);
    EXPECT_EQ(form.shownAccountId(), 11);

    // The refused choice leaves the stored type alone: a paybill channel can be edited and saved,
    // but no other non-bank type can be picked.
    form.chooseChannelType(QStringLiteral("till"));
    EXPECT_EQ(form.channelType(), "paybill");
    EXPECT_EQ(f.ui.messages("error"), QStringList{"Only bank channel type currently supported"});
    // The identifier is only required for bank channels.
    EXPECT_FALSE(form.validate().any());

    f.server.on("PUT", QStringLiteral("%1/8").arg(kPath), FixtureResponse::json(200, parse(R"({"success":true,"data":{}})")));
    EXPECT_TRUE(runTask(form.save()));
    const QJsonObject sent = f.server.lastRequest().jsonBody();
    EXPECT_EQ(sent.value("channel_type").toString(), "paybill");
    // A missing key would be undefined and fail isNull, so this proves that the empty identifier
    // is sent as an explicit null.
    EXPECT_TRUE(sent.value("identifier").isNull());
    EXPECT_EQ(sent.value("bank_account_id").toInt(), 11);
    EXPECT_EQ(sent.value("provider").toString(), "KCB");
    // toBool gives false for a string, so the "true" that was loaded must have been sent as a real
    // boolean.
    EXPECT_TRUE(sent.value("is_active").toBool());
    EXPECT_FALSE(sent.contains("bank_id"));
    EXPECT_EQ(f.ui.messages("loading"), QStringList{"Updating..."});
}

TEST(PaymentChannelForm, NewChannelChoosesBankAndFirstAccount)
{
    FormFixture f;
    PaymentChannelForm form(std::nullopt, &f.portal, &f.banking);
    EXPECT_EQ(form.channelType(), "bank");
    runTask(form.start());
    PaymentChannelForm::Errors errors = form.validate();
    EXPECT_EQ(errors.bank, "Please select a bank");
    EXPECT_EQ(errors.account, "Please select a bank account");
    EXPECT_EQ(errors.identifier, "Identifier is required for bank channels");

    // Selecting a bank starts the account request and returns at once, hence the wait. Afterwards
    // the provider is the bank's name and the first account, 21 of 21 and 22, is preselected.
    form.selectBank(2);
    EXPECT_TRUE(form.loadingAccounts());
    ASSERT_TRUE(spinUntil([&] { return !form.loadingAccounts(); }));
    EXPECT_EQ(form.provider(), "Equity");
    EXPECT_EQ(form.shownAccountId(), 21);

    // The identifier goes as typed, blanks included.
    form.setIdentifier(QStringLiteral(" 123456 "));
    form.setActive(false);
    // A failed save must keep what was entered and release the saving flag, because the same form
    // is saved again below.
    f.server.on("POST", kPath, FixtureResponse::json(500, parse(R"({"message":"nope"})")));
    EXPECT_FALSE(runTask(form.save()));
    EXPECT_EQ(f.ui.messages("error").last(), "Operation failed");
    EXPECT_EQ(form.identifier(), " 123456 ");
    EXPECT_FALSE(form.isSaving());

    f.server.on("POST", kPath, FixtureResponse::json(201, parse(R"({"success":true,"data":{"id":1}})")));
    EXPECT_TRUE(runTask(form.save()));
    const QJsonObject sent = f.server.lastRequest().jsonBody();
    EXPECT_EQ(sent.value("identifier").toString(), " 123456 ");
    EXPECT_EQ(sent.value("channel_type").toString(), "bank");
    EXPECT_FALSE(sent.value("is_active").toBool());
    // The count catches an extra key such as bank_id, which serves only to find the accounts.
    EXPECT_EQ(sent.keys().size(), 5);
}

TEST(PaymentChannelForm, LateAccountsOfAnEarlierBankAreDropped)
{
    FormFixture f;
    auto slow = FixtureResponse::json(200, parse(R"({"success":true,"data":[{"id":11}]})"));
    // The delay makes the answer for bank 1 arrive after the one for bank 2.
    slow.delayMs = 300;
    f.server.on("GET", "/api/agent/banking/banks/1/accounts", slow);
    PaymentChannelForm form(std::nullopt, &f.portal, &f.banking);
    runTask(form.start());
    form.selectBank(1);
    form.selectBank(2);
    // Waiting for the loading flag could end before the late answer arrives; 500 ms outlasts the
    // 300 ms delay. If that answer were applied, one account with id 11 would replace the two of
    // bank 2.
    spinFor(500);
    EXPECT_EQ(form.selectedBankId(), 2);
    EXPECT_EQ(form.shownAccountId(), 21);
    ASSERT_EQ(form.accounts().size(), 2);
}

TEST(PaymentChannelForm, ValidationStopsTheSave)
{
    FormFixture f;
    PaymentChannelForm form(std::nullopt, &f.portal, &f.banking);
    runTask(form.start());
    // start() has already sent requests, so the count is compared with this value and not with
    // zero.
    const int before = f.server.requestCount();
    EXPECT_FALSE(runTask(form.save()));
    EXPECT_EQ(f.server.requestCount(), before);
    ASSERT_EQ(f.ui.shown.size(), 1);
    EXPECT_EQ(f.ui.shown.first().title, "Validation");
    EXPECT_EQ(f.ui.shown.first().message, "Please fix the form errors");
}

} // namespace
