/*
 * Pins down how notification JSON becomes records and how the API service talks to the server. The
 * record test needs no network; the others queue or register answers on a local HTTP server, run
 * one API call to its end and compare both the result and the recorded request. Failures come back
 * in three ways: list calls return an empty page, mark-read and token removal return false, and
 * preference calls throw.
 */
#include "fake_session.h"

#include "foundation/app_exception.h"
#include "realtime/api/notification_api_service.h"
#include "realtime/models/app_notification.h"
#include "support/fixture_answers.h"
#include "support/fixture_http_server.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <QTimeZone>
#include <gtest/gtest.h>

using fixture::obj;
using namespace std::chrono_literals;

namespace {
}

TEST(AppNotificationRecord, ReadsRowsByItsRules)
{
    // Taken before parsing, so a createdAt at or after it shows that the current time was filled
    // in.
    const QDateTime before = QDateTime::currentDateTime();
    struct Case {
        const char* json;
        qint64 id;
        QString title;
        QString body;
        bool isRead;
        bool timeIsNow;
    };
    // Missing and odd values fall back without an error: id 17.9 is cut to 17, a missing id reads
    // as 0, an unreadable date becomes now, a numeric title 7 becomes "7" and a null body becomes
    // empty. For isRead just the JSON value true counts, so "true" and 1 both read as unread.
    const QList<Case> cases = {
        {R"({"dispatchDetailId":5,"eventType":"rent_paid","notification":{"title":"Rent","body":"Paid"},"createdAt":"2026-03-01T10:00:00.000Z","isRead":true})",
         5, QStringLiteral("Rent"), QStringLiteral("Paid"), true, false},
        {R"({"dispatchDetailId":17.9})", 17, QStringLiteral("Notification"), QString(), false, true},
        {R"({"createdAt":"yesterday","isRead":"true"})", 0, QStringLiteral("Notification"), QString(), false, true},
        {R"({"isRead":1,"notification":{}})", 0, QStringLiteral("Notification"), QString(), false, true},
        {R"({"notification":{"title":7,"body":null}})", 0, QStringLiteral("7"), QString(), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto n = AppNotification::fromJson(obj(c.json));
        EXPECT_EQ(n.dispatchDetailId, c.id);
        EXPECT_EQ(n.title, c.title);
        EXPECT_EQ(n.body, c.body);
        EXPECT_EQ(n.isRead, c.isRead);
        if (c.timeIsNow)
            EXPECT_GE(n.createdAt, before);
        else
            EXPECT_EQ(n.createdAt, QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC));
    }
    // A numeric event type is turned into text, while data is kept as an object with its own value
    // types.
    const auto full = AppNotification::fromJson(obj(R"({"eventType":3,"data":{"ticketId":42}})"));
    EXPECT_EQ(full.eventType, QStringLiteral("3"));
    EXPECT_EQ(full.data->value(QStringLiteral("ticketId")).toInt(), 42);
    // markedRead returns a changed copy; the record it was called on stays unread, which lets a
    // caller keep the old one.
    const auto read = full.markedRead();
    EXPECT_TRUE(read.isRead);
    EXPECT_EQ(read.data, full.data);
    EXPECT_FALSE(full.isRead);

    // A value of the wrong kind raises here, unlike a missing one: a text id, a notification that
    // is no object, data that is an array. The last check does the same for a row that is not an
    // object at all.
    for (const char* bad : {R"({"dispatchDetailId":"17"})", R"({"notification":"hi"})", R"({"data":[1]})"})
        EXPECT_THROW(AppNotification::fromJson(obj(bad)), AppException) << bad;
    EXPECT_THROW(AppNotification::fromJson(QJsonValue(QStringLiteral("x"))), AppException);
}

class NotificationApiTest : public ::testing::Test {
protected:
    FixtureHttpServer server;
    // Built from the server's address, so the server has to stay declared above it; members are
    // initialised in order of declaration.
    NotificationApiService api{HttpHelper(server.baseUrl())};
};

TEST_F(NotificationApiTest, BasePathFollowsTheUserType)
{
    auto& session = FakeSession::install();
    // An unknown type and a missing type both end on the agent path.
    const QList<QPair<std::optional<QString>, QString>> cases = {
        {QStringLiteral("tenant"), QStringLiteral("/api/tenant/notifications")},
        {QStringLiteral("landlord"), QStringLiteral("/api/landlord/notifications")},
        {QStringLiteral("agent_staff"), QStringLiteral("/api/agent/notifications")},
        {QStringLiteral("guest"), QStringLiteral("/api/agent/notifications")},
        {std::nullopt, QStringLiteral("/api/agent/notifications")},
    };
    server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, obj(R"({"success":true,"data":{"items":[]}})")); });
    for (const auto& [type, path] : cases) {
        // The same api object serves all cases, so the path has to be worked out from the session
        // at each call rather than once at construction.
        session.userType = type;
        // Drops the previous case's request, so the count of 1 below belongs to this case.
        server.clear();
        const QJsonObject data = runTask(api.getNotifications(5, 1, false));
        EXPECT_TRUE(data.value(QStringLiteral("items")).isArray());
        ASSERT_EQ(server.requestCount(), 1);
        const auto request = server.lastRequest();
        EXPECT_EQ(request.method, QStringLiteral("GET"));
        EXPECT_EQ(request.path, path);
        // The arguments are limit first, then page: (5, 1, false) becomes page=1 and limit=5.
        EXPECT_EQ(request.rawQuery, QByteArray("page=1&limit=5&unreadOnly=false"));
        EXPECT_EQ(request.header("authorization"), QByteArray("Bearer good-token"));
    }
}

TEST_F(NotificationApiTest, ListFailuresReadAsAnEmptyPage)
{
    // The reference value for a failed list. A 500, a data field that is an array instead of an
    // object, a body that is not JSON and a timeout all have to give exactly this.
    const QJsonObject empty = NotificationApiService::emptyListResult();
    server.enqueue(FixtureResponse::json(500, obj(R"({"message":"Boom"})")));
    EXPECT_EQ(runTask(api.getNotifications(1, 1, true)), empty);
    EXPECT_EQ(server.lastRequest().queryValue(QStringLiteral("unreadOnly")), QStringLiteral("true"));
    server.enqueue(FixtureResponse::json(200, obj(R"({"success":true,"data":[1,2]})")));
    EXPECT_EQ(runTask(api.getNotifications(1, 1, false)), empty);
    server.enqueue(FixtureResponse::text(200, "<html>"));
    EXPECT_EQ(runTask(api.getNotifications(1, 1, false)), empty);

    // The next two answers never come, so each call lasts until the timeout; 200 ms keeps the test
    // short.
    api.http().setTimeoutForTesting(200ms);
    server.enqueue(FixtureResponse::never());
    EXPECT_EQ(runTask(api.getNotifications(5, 1, false)), empty);
    server.enqueue(FixtureResponse::never());
    // Returns nullopt on failure, so its caller can tell a failed fetch from an inbox that is
    // really empty. getNotifications gives the same value for both.
    EXPECT_FALSE(runTask(api.tryGetNotifications(5, 1, false)).has_value());
}

TEST_F(NotificationApiTest, MarkReadReadAllAndTokenRemovalReportOnlySuccessTrue)
{
    struct Case {
        FixtureResponse response;
        bool expected;
    };
    // Success needs a good status and a JSON true together: the text "true", a missing field, and
    // a 404 that carries true all give false.
    const QList<Case> answers = {
        {FixtureResponse::json(200, obj(R"({"success":true})")), true},
        {FixtureResponse::json(200, obj(R"({"success":"true"})")), false},
        {FixtureResponse::json(200, obj(R"({})")), false},
        {FixtureResponse::json(404, obj(R"({"success":true,"message":"gone"})")), false},
    };
    for (const auto& a : answers) {
        server.clear();
        // Queued three times, one answer for each of the three calls below.
        server.enqueue(a.response);
        server.enqueue(a.response);
        server.enqueue(a.response);
        EXPECT_EQ(runTask(api.markNotificationAsRead(17)), a.expected);
        EXPECT_EQ(runTask(api.markAllNotificationsAsRead()), a.expected);
        // The token holds a slash, a space and a question mark. Sent unescaped, the part from "?x"
        // on would arrive as a query, so the empty rawQuery below matters as much as the path.
        EXPECT_EQ(runTask(api.deactivateDeviceToken(QStringLiteral("fcm/tok en?x"))), a.expected);
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 3);
        EXPECT_EQ(requests[0].method, QStringLiteral("PATCH"));
        EXPECT_EQ(requests[0].path, QStringLiteral("/api/agent/notifications/17/read"));
        EXPECT_TRUE(requests[0].body.isEmpty());
        EXPECT_EQ(requests[1].method, QStringLiteral("PATCH"));
        EXPECT_EQ(requests[1].path, QStringLiteral("/api/agent/notifications/read-all"));
        EXPECT_EQ(requests[2].method, QStringLiteral("DELETE"));
        // The token stays one path segment.
        EXPECT_EQ(requests[2].path, QStringLiteral("/api/agent/notifications/tokens/fcm/tok en?x"));
        EXPECT_TRUE(requests[2].rawQuery.isEmpty());
    }
}

TEST_F(NotificationApiTest, PreferencesReadOnlyTrueAsTrueAndRaiseOnFailure)
{
    server.on(QStringLiteral("GET"), QStringLiteral("/api/agent/notifications/preferences"),
              FixtureResponse::json(200, obj(R"({"success":true,"data":{"preferences":{"rent":true,"sms":1,"mail":"true","x":false}}})")));
    const auto prefs = runTask(api.getNotificationPreferences(QStringLiteral("push")));
    // The keys whose values are not true stay in the map as false: 1 and "true" are not converted.
    EXPECT_EQ(prefs, (QMap<QString, bool>{{QStringLiteral("rent"), true}, {QStringLiteral("sms"), false},
                                          {QStringLiteral("mail"), false}, {QStringLiteral("x"), false}}));
    EXPECT_EQ(server.lastRequest().queryValue(QStringLiteral("channel")), QStringLiteral("push"));

    server.on(QStringLiteral("PUT"), QStringLiteral("/api/agent/notifications/preferences"),
              FixtureResponse::json(200, obj(R"({"success":true,"data":{}})")));
    const auto updated = runTask(api.updateNotificationPreferences({{QStringLiteral("rent"), true}}, QStringLiteral("sms")));
    // The result comes from the answer, not from what was sent: without preferences in data the
    // map is empty, although rent was sent as true.
    EXPECT_TRUE(updated.isEmpty());
    EXPECT_EQ(server.lastRequest().jsonBody(), obj(R"({"channel":"sms","preferences":{"rent":true}})"));

    // Takes the place of the GET answer registered above for the same path.
    server.on(QStringLiteral("GET"), QStringLiteral("/api/agent/notifications/preferences"),
              FixtureResponse::json(422, obj(R"({"success":false,"message":"Unknown channel"})")));
    // Caught by hand instead of with EXPECT_THROW, because the server's message has to be found in
    // the exception's text.
    try {
        runTask(api.getNotificationPreferences(QStringLiteral("fax")));
        FAIL() << "no failure";
    } catch (const AppException& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("Unknown channel"))) << e.text().toStdString();
    }
}
