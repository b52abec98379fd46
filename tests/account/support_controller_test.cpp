/*
 * Checks how the support controller loads contacts and tickets and how it submits a ticket,
 * against scripted answers. Looking the controller up in the registry creates it and starts its
 * first load, so the server has to be scripted before that. The load asks the primary address
 * first and turns to the global contacts when that answer is unusable; a successful submission
 * loads again. Loops reset the registry after each round so that the next one gets a new
 * controller.
 */
#include "auth/auth_test_support.h"
#include "support/api/support_api_service.h"
#include "support/controllers/support_controller.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

const char* kData = "/api/agent/support/data";
const char* kContacts = "/api/global/support/contacts";
const char* kTickets = "/api/agent/support/tickets";

// Registers the service and the controller without creating the controller, which leaves a test
// time to script the first load.
struct SupportFixture {
    FixtureHttpServer server;
    RecordingUiBridge ui;

    SupportFixture()
    {
        Registry::instance().put(new SupportApiService(HttpHelper(server.baseUrl())));
        Registry::instance().lazyPut<SupportController>();
    }
    // Returns the controller after its first load has ended; a test that wants to see the loading
    // state has to use the registry directly.
    SupportController& controller()
    {
        auto& c = Registry::instance().find<SupportController>();
        spinUntil([&] { return !c.isLoading(); });
        return c;
    }
};

TEST(SupportController, LoadingAndFallbackTable)
{
    struct Case {
        const char* what;
        FixtureResponse primary;
        FixtureResponse fallback;
        int contacts;
        int tickets;
        bool error;
        int requests;
    };
    const QByteArray contactsList = R"({"success":true,"data":[{"department":"Billing"},{"department":"IT"}]})";
    // The fallback is used after an error status, a false success flag or contacts that are not a
    // list. A successful answer without data is valid and means empty lists, so it costs one
    // request. The error flag is set only when the fallback gives no list either.
    const Case cases[] = {
        {"primary answers", FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"contacts":[{"department":"A"}],
             "tickets":[{"id":1},{"id":2},{"id":3}]}})")),
         FixtureResponse::json(500, QByteArray("{}")), 1, 3, false, 1},
        {"primary without data", FixtureResponse::json(200, QByteArray(R"({"success":true})")),
         FixtureResponse::json(500, QByteArray("{}")), 0, 0, false, 1},
        {"primary 403, fallback list", FixtureResponse::json(403, QByteArray(R"({"message":"no"})")),
         FixtureResponse::json(200, contactsList), 2, 0, false, 2},
        {"contacts not a list", FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"contacts":{}}})")),
         FixtureResponse::json(200, contactsList), 2, 0, false, 2},
        {"success false", FixtureResponse::json(200, QByteArray(R"({"success":false})")),
         FixtureResponse::json(200, contactsList), 2, 0, false, 2},
        {"fallback without a list", FixtureResponse::json(500, QByteArray("{}")),
         FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{}})")), 0, 0, true, 2},
        {"both fail", FixtureResponse::json(500, QByteArray("{}")), FixtureResponse::json(502, QByteArray("{}")), 0, 0, true, 2},
    };
    for (const Case& c : cases) {
        SupportFixture f;
        f.server.on("GET", kData, c.primary);
        f.server.on("GET", kContacts, c.fallback);
        SupportController& controller = f.controller();
        EXPECT_EQ(controller.contacts().size(), c.contacts) << c.what;
        EXPECT_EQ(controller.tickets().size(), c.tickets) << c.what;
        EXPECT_EQ(controller.hasContactsError(), c.error) << c.what;
        EXPECT_EQ(f.server.requestCount(), c.requests) << c.what;
        // Load failures are reported through the error flag alone and raise no message.
        EXPECT_TRUE(f.ui.shown.isEmpty()) << c.what;
        Registry::instance().reset();
    }
}

TEST(SupportController, FallbackKeepsEarlierTickets)
{
    SupportFixture f;
    f.server.on("GET", kData, FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"tickets":[{"id":1}]}})")));
    SupportController& controller = f.controller();
    EXPECT_TRUE(controller.isLoading() == false);
    // Both addresses now fail. The ticket from the first load must survive, while the contacts are
    // flagged as failed.
    f.server.on("GET", kData, FixtureResponse::json(500, QByteArray("{}")));
    f.server.on("GET", kContacts, FixtureResponse::json(500, QByteArray("{}")));
    runTask(controller.loadSupportData());
    EXPECT_EQ(controller.tickets().size(), 1);
    EXPECT_TRUE(controller.hasContactsError());
    EXPECT_FALSE(controller.isLoading());
}

TEST(SupportController, LoadingFromCreationUntilTheFirstLoadEnds)
{
    SupportFixture f;
    auto slow = FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{}})"));
    // The delay keeps the first load pending long enough for the flag to be seen right after
    // creation.
    slow.delayMs = 200;
    f.server.on("GET", kData, slow);
    auto& controller = Registry::instance().find<SupportController>();
    EXPECT_TRUE(controller.isLoading());
    ASSERT_TRUE(spinUntil([&] { return !controller.isLoading(); }));
}

TEST(SupportController, SubmitSendsOnceAndReloads)
{
    SupportFixture f;
    f.server.on("GET", kData, FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{}})")));
    SupportController& controller = f.controller();
    // Drops the request of the first load, so that index 0 below is the POST.
    f.server.clear();
    auto slow = FixtureResponse::json(201, QByteArray(R"({"success":true})"));
    // Keeps the first submission pending while the second one is tried.
    slow.delayMs = 150;
    f.server.on("POST", kTickets, slow);

    // Each starts with the opposite of its expected value, so a submission that does not finish
    // cannot pass.
    bool first = false, second = true;
    auto a = [&]() -> QCoro::Task<void> {
        first = co_await controller.submitTicket(std::nullopt, QStringLiteral("The lift is broken"), QStringLiteral("medium"),
                                                 QStringLiteral("Lift"));
    };
    auto b = [&]() -> QCoro::Task<void> {
        second = co_await controller.submitTicket(QStringLiteral("IT"), QStringLiteral("Another one"), QStringLiteral("low"),
                                                  QStringLiteral("Second"));
    };
    // The coroutine runs up to its first suspension at once, so the flag is already set on the
    // next line. It uses locals by reference, so the test waits for it to end before leaving.
    auto running = a();
    EXPECT_TRUE(controller.isSubmitting());
    runTask(b());
    EXPECT_FALSE(second);
    ASSERT_TRUE(spinUntil([&] { return !controller.isSubmitting(); }));
    EXPECT_TRUE(first);
    const auto requests = f.server.requests();
    // The refused second submission sends nothing. The two requests are the POST and the reload,
    // which must have arrived by the time the flag drops.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests.at(0).method, "POST");
    const QJsonObject body = requests.at(0).jsonBody();
    // Without a department the key is left out of the body, not sent as null.
    EXPECT_EQ(body.keys(), QStringList({"description", "priority", "subject"}));
    EXPECT_EQ(body.value("subject").toString(), "Lift");
    EXPECT_EQ(requests.at(1).path, kData);
    EXPECT_EQ(f.ui.messages("success"), QStringList{"Support ticket created successfully. We will get back to you soon."});
}

TEST(SupportController, SubmitFailuresShowTheirText)
{
    struct Case {
        FixtureResponse answer;
        const char* message;
    };
    // The server's own message is shown if there is one, otherwise a fixed text.
    const Case cases[] = {
        {FixtureResponse::json(200, QByteArray(R"({"success":false,"message":"Subject too short"})")), "Subject too short"},
        {FixtureResponse::json(200, QByteArray(R"({"success":false})")), "Failed to create support ticket."},
    };
    for (const Case& c : cases) {
        SupportFixture f;
        f.server.on("GET", kData, FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{}})")));
        SupportController& controller = f.controller();
        f.server.on("POST", kTickets, c.answer);
        EXPECT_FALSE(runTask(controller.submitTicket(QStringLiteral("IT"), QStringLiteral("d"), QStringLiteral("high"),
                                                     QStringLiteral("s"))));
        EXPECT_EQ(f.ui.messages("error"), QStringList{QString::fromLatin1(c.message)});
        EXPECT_FALSE(controller.isSubmitting());
        // The last request is still the POST, so a failed submission does not reload.
        EXPECT_EQ(f.server.lastRequest().jsonBody().value("department").toString(), "IT");
        Registry::instance().reset();
    }
}

} // namespace
