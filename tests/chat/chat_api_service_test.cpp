#include "chat/api/chat_api_service.h"
#include "chat_fixture.h"
#include "foundation/app_exception.h"
#include "foundation/auth_gateway.h"
#include "foundation/config/durations.h"
#include "foundation/registry.h"
#include "support/fixture_http_server.h"
#include "support/test_app.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Signed in for good with a fixed token, which the request table expects back as "Bearer
// chat-token" and the storage test expects not to see. logout completes at once and changes
// nothing.
class ChatApiSignedIn : public AuthGateway {
public:
    std::optional<QString> getAccessToken() const override { return QStringLiteral("chat-token"); }
    bool isLoggedIn() const override { return true; }
    QCoro::Task<void> logout() override { co_return; }
};

using chattest::C;

// Googletest builds a new fixture for each test, so request counts, queued answers and routes do
// not carry over from one test to the next.
struct ChatApiTest : ::testing::Test {
    void SetUp() override
    {
        Registry::instance().put(new ChatApiSignedIn());
        // The object is registered under its own type, which is known only in this file. The alias
        // is what lets code asking for AuthGateway reach it.
        Registry::instance().alias<AuthGateway, ChatApiSignedIn>();
        // Here data is an empty object and not null, because generateUploadUrl treats null as a
        // failure and the request table runs it against this answer.
        server.setFallback([](const RecordedRequest&) {
            return FixtureResponse::json(200, QByteArray(R"({"success":true,"message":"OK","data":{}})"));
        });
    }
    FixtureHttpServer server;
    // Must stay below server: members are initialised in declaration order, and this initialiser
    // already calls server.baseUrl().
    ChatApiService api{HttpHelper(server.baseUrl())};
};

// Runs the task and turns its outcome into text, so one comparison covers both a wrong message and
// a missing failure. Only AppException is caught; another exception type escapes and fails the
// test.
QString failureOf(QCoro::Task<void>&& task)
{
    try {
        runTask(std::move(task));
    } catch (const AppException& e) {
        return e.text();
    }
    return QStringLiteral("(no failure)");
}

// Drops a task's result so that calls of different types fit one std::function and failureOf. The
// task is taken by value so that this coroutine owns it while suspended; a reference would outlive
// the temporary passed in. Exceptions pass through co_await unchanged.
template <class T>
QCoro::Task<void> ignoring(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// QJsonObject returns its keys sorted, so the order in which they were sent does not matter. A
// body that is not a JSON object gives an empty list.
QStringList keysOf(const QByteArray& body) { return QJsonDocument::fromJson(body).object().keys(); }

} // namespace

// Every operation: its method, the path as sent, the query in its order
// (page and limit written into the list paths, keys left out when absent,
// no empty partner type) and the body it carries.
TEST_F(ChatApiTest, EachOperationSendsItsRequest)
{
    // The query is kept as raw bytes, so both order and encoding count. An empty body means that
    // the body is not compared for that case.
    struct Case {
        const char* name;
        std::function<QCoro::Task<void>(ChatApiService&)> call;
        QString method;
        QString path;
        QByteArray query;
        QJsonObject body{};
    };
    const QJsonObject send{{"chatType", "direct"}, {"messageText", "Rent paid"}, {"recipientType", "tenant"}, {"recipientId", 5}};
    // A default QJsonValue is null, not undefined, so both partner keys stay in the object. An
    // undefined value would leave them out.
    const QJsonObject read{{"chatType", "group"}, {"groupId", 9}, {"partnerType", QJsonValue()}, {"partnerId", QJsonValue()},
                           {"messageId", 40}};
    const QJsonArray members{QJsonObject{{"user_type", "tenant"}, {"user_id", 5}}};
    // Watch the argument order: getChatMedia takes the limit before the page, so 5, 2, 7 becomes
    // page=2&limit=5 and partnerId=7, while getChatHistory takes the page and then the partner id.
    // Group and member lists, like history, are given no limit here and send 20.
    const QList<Case> cases{
        {"chat list", [](auto& a) { return ignoring(a.getChatList(2)); }, "GET", C + "/list", "page=2&limit=20"},
        {"group list", [](auto& a) { return ignoring(a.getGroupList(1)); }, "GET", C + "/groups/list", "page=1&limit=20"},
        {"members", [](auto& a) { return ignoring(a.getGroupMembers("9", 3)); }, "GET", C + "/groups/9/members",
         "page=3&limit=20"},
        {"direct history", [](auto& a) { return ignoring(a.getChatHistory("direct", std::nullopt, 1, 5, "tenant")); },
         "GET", C + "/history", "chatType=direct&page=1&limit=20&partnerType=tenant&partnerId=5"},
        {"group history", [](auto& a) { return ignoring(a.getChatHistory("group", 9, 2, std::nullopt, "")); }, "GET",
         C + "/history", "chatType=group&page=2&limit=20&groupId=9"},
        {"history, empty partner type", [](auto& a) { return ignoring(a.getChatHistory("direct", std::nullopt, 1, 5, "")); },
         "GET", C + "/history", "chatType=direct&page=1&limit=20&partnerId=5"},
        {"media", [](auto& a) { return ignoring(a.getChatMedia("direct", std::nullopt, 5, 2, 7, "agent_staff")); }, "GET",
         C + "/media", "chatType=direct&page=2&limit=5&partnerType=agent_staff&partnerId=7"},
        {"group media", [](auto& a) { return ignoring(a.getChatMedia("group", 9, 15, 1, std::nullopt, "")); }, "GET",
         C + "/media", "chatType=group&page=1&limit=15&groupId=9"},
        {"send", [send](auto& a) { return ignoring(a.sendMessage(send)); }, "POST", C + "/send", "", send},
        {"mark read", [read](auto& a) { return ignoring(a.markAsRead(read)); }, "POST", C + "/read", "", read},
        {"contact details", [](auto& a) { return ignoring(a.getContactDetails("landlord", "12")); }, "GET",
         C + "/contact-details/landlord/12", ""},
        {"upload url", [](auto& a) { return ignoring(a.generateUploadUrl("Photo.JPG", 2048, "image/jpg")); }, "POST",
         C + "/attachments/generate-upload-url", "",
         QJsonObject{{"file_name", "Photo.JPG"}, {"file_type", "image/jpg"}, {"file_size", 2048}}},
        {"failed upload", [](auto& a) { return ignoring(a.deleteFailedUploadFile("chat/1/k/x.png")); }, "POST",
         C + "/attachments/failed-upload", "", QJsonObject{{"s3Key", "chat/1/k/x.png"}}},
        {"block", [](auto& a) { return ignoring(a.blockDirectUser("tenant", 5)); }, "POST", C + "/direct/block", "",
         QJsonObject{{"partnerType", "tenant"}, {"partnerId", 5}}},
        {"unblock", [](auto& a) { return ignoring(a.unblockDirectUser("tenant", 5)); }, "POST", C + "/direct/unblock", "",
         QJsonObject{{"partnerType", "tenant"}, {"partnerId", 5}}},
        {"report", [](auto& a) { return ignoring(a.reportDirectUser("landlord", 3, "Spam & abuse")); }, "POST",
         C + "/direct/report", "", QJsonObject{{"partnerType", "landlord"}, {"partnerId", 3}, {"reason", "Spam & abuse"}}},
        {"clear", [](auto& a) { return ignoring(a.clearDirectChat("tenant", 5)); }, "DELETE", C + "/direct/clear",
         "partnerType=tenant&partnerId=5"},
        {"create group", [members](auto& a) { return ignoring(a.createGroup("Team A+B", members)); }, "POST",
         C + "/groups", "", QJsonObject{{"groupName", "Team A+B"}, {"members", members}}},
        {"delete group", [](auto& a) { return ignoring(a.deleteGroup("9")); }, "DELETE", C + "/groups/9", ""},
        {"add member", [](auto& a) {
             return ignoring(a.addGroupMember({{"groupId", 9}, {"userType", "tenant"}, {"userId", 5}}));
         },
         "POST", C + "/groups/members", "", QJsonObject{{"groupId", 9}, {"userType", "tenant"}, {"userId", 5}}},
        {"remove member", [](auto& a) {
             // The fields of this object travel in the query, not in a body. The double 7.0 must
             // come out as 7, and the order groupId, userType, userId is not the sorted key order
             // that QJsonObject would give.
             return ignoring(a.removeGroupMember({{"groupId", 9}, {"userType", "agent_staff"}, {"userId", 7.0}}));
         },
         "DELETE", C + "/groups/members", "groupId=9&userType=agent_staff&userId=7"},
        {"toggle admin", [](auto& a) {
             return ignoring(a.toggleGroupAdmin({{"groupId", 9}, {"userType", "tenant"}, {"userId", 5}}));
         },
         "POST", C + "/groups/members/toggle-admin", "", QJsonObject{{"groupId", 9}, {"userType", "tenant"}, {"userId", 5}}},
        {"edit", [](auto& a) { return ignoring(a.editMessage("31", {{"newText", "Fixed"}})); }, "PATCH", C + "/message/31",
         "", QJsonObject{{"newText", "Fixed"}}},
        {"delete message", [](auto& a) { return ignoring(a.deleteMessage("31")); }, "DELETE", C + "/message/31", ""},
        {"receipts", [](auto& a) { return ignoring(a.getMessageReadReceipts("31")); }, "GET",
         C + "/message/31/read-receipts", ""},
    };
    for (const Case& c : cases) {
        // Resets the count, so that exactly one request can be demanded of each case.
        server.clear();
        runTask(c.call(api));
        // Stops the test here, since without a request lastRequest() would have nothing of this
        // case to show.
        ASSERT_EQ(server.requestCount(), 1) << c.name;
        const RecordedRequest r = server.lastRequest();
        EXPECT_EQ(r.method, c.method) << c.name;
        EXPECT_EQ(QString::fromLatin1(r.rawPath), c.path) << c.name;
        EXPECT_EQ(r.rawQuery, c.query) << c.name;
        EXPECT_EQ(r.header("authorization"), "Bearer chat-token") << c.name;
        if (!c.body.isEmpty()) {
            EXPECT_EQ(r.jsonBody(), c.body) << c.name;
            // Absent values travel as JSON null where the body names them.
            EXPECT_EQ(keysOf(r.body), c.body.keys()) << c.name;
        }
    }
}

// Ids that go into a path must be integers; the contact type one of the three.
TEST_F(ChatApiTest, AnIdThatIsNoIntegerSendsNothing)
{
    // Each bad id breaks the rule in its own way: a slash that would change the path, a trailing
    // letter, a fraction, an empty text and a percent escape. "%33" would decode to 3, so the
    // check has to look at the text as given.
    EXPECT_EQ(failureOf(ignoring(api.getGroupMembers("9/../x", 1))), "Invalid group ID");
    EXPECT_EQ(failureOf(ignoring(api.deleteGroup("12a"))), "Invalid group ID");
    EXPECT_EQ(failureOf(ignoring(api.editMessage("1.5", {}))), "Invalid message ID");
    EXPECT_EQ(failureOf(ignoring(api.deleteMessage(""))), "Invalid message ID");
    EXPECT_EQ(failureOf(ignoring(api.getMessageReadReceipts("%33"))), "Invalid message ID");
    EXPECT_EQ(failureOf(ignoring(api.getContactDetails("tenant", "five"))), "Invalid user ID");
    // The id is valid in these two calls, so the refusal can only come from the type; in the call
    // before them it is the other way round.
    EXPECT_EQ(failureOf(ignoring(api.getContactDetails("guest", "5"))), "Invalid user type");
    EXPECT_EQ(failureOf(ignoring(api.getContactDetails("../tenant", "5"))), "Invalid user type");
    // One count covers all the calls above, as a new fixture starts with no requests.
    EXPECT_EQ(server.requestCount(), 0);
}

// The envelope keeps `data` as sent and the top-level figures; one list
// reader for every list: data.data or a bare array, hasMore at the top or inside.
TEST_F(ChatApiTest, AnswersKeepTheirDataAndTheListReaderTakesEveryShape)
{
    struct Case {
        const char* name;
        QByteArray body;
        // Tells an empty list from an answer that holds no list: {"total":4} is usable with 0
        // rows, while null data and a refusal are not usable, even if the refusal carries a row.
        bool usable;
        int rows;
        bool hasMore;
    };
    // Elements that are not objects are skipped, so [{"id":1},7,{"id":3}] gives 2 rows. Only a
    // JSON true counts for hasMore, and a false at the top level beats a true inside data.
    const QList<Case> cases{
        {"rows in data.data, more inside", R"({"success":true,"data":{"data":[{"id":1},{"id":2}],"hasMore":true}})", true, 2,
         true},
        {"a bare array, more at the top", R"({"success":true,"hasMore":true,"data":[{"id":1}]})", true, 1, true},
        {"the top level wins", R"({"success":true,"hasMore":false,"data":{"data":[{"id":1}],"hasMore":true}})", true, 1,
         false},
        {"a bare array, nothing said", R"({"success":true,"data":[{"id":1},7,{"id":3}]})", true, 2, false},
        {"an object without rows", R"({"success":true,"data":{"total":4}})", true, 0, false},
        {"hasMore as text is no yes", R"({"success":true,"data":{"data":[],"hasMore":"true"}})", true, 0, false},
        {"data null", R"({"success":true,"data":null})", false, 0, false},
        {"a refusal", R"({"success":false,"message":"No","data":{"data":[{"id":1}]}})", false, 0, false},
    };
    for (const Case& c : cases) {
        server.enqueue(FixtureResponse::json(200, c.body));
        // A refusal sent with status 200 comes back as a reply and does not throw; readList is
        // what judges it.
        const ChatApiService::Response reply = runTask(api.getChatList(1));
        const ChatApiService::ListPage page = ChatApiService::readList(reply);
        EXPECT_EQ(page.usable, c.usable) << c.name;
        EXPECT_EQ(page.rows.size(), c.rows) << c.name;
        EXPECT_EQ(page.hasMore, c.hasMore) << c.name;
    }

    server.enqueue(FixtureResponse::json(
        200, QByteArray(R"({"success":true,"data":null,"total":18,"hasMore":true,"meta":{"partner_is_online":true}})")));
    const auto reply = runTask(api.getChatMedia("direct", std::nullopt, 15, 1, 5, "tenant"));
    // A null that was sent is a present value holding null, and a missing key is an empty
    // optional, as the last check of this test shows. The assertion also guards the dereference
    // that follows.
    ASSERT_TRUE(reply.data.has_value());
    EXPECT_TRUE(reply.data->isNull());
    EXPECT_EQ(reply.total, 18);
    EXPECT_EQ(reply.hasMore, true);
    EXPECT_EQ(reply.meta->value("partner_is_online"), QJsonValue(true));
    server.enqueue(FixtureResponse::json(200, QByteArray(R"({"success":true})")));
    EXPECT_FALSE(runTask(api.getChatMedia("direct", std::nullopt, 15, 1, 5, "tenant")).data.has_value());
}

// Unlike the list calls, generateUploadUrl unwraps the envelope itself: it returns the data object
// or throws with the server's message, falling back to a fixed text when there is none. Success
// with null data counts as a failure too.
TEST_F(ChatApiTest, TheUploadUrlIsTheDataObjectOrTheRefusalsText)
{
    server.enqueue(FixtureResponse::json(
        200, QByteArray(R"({"success":true,"data":{"presignedUrl":"http://127.0.0.1:1/s","s3Key":"chat/1/k"}})")));
    const QJsonObject data = runTask(api.generateUploadUrl("a.pdf", 10, "application/pdf"));
    EXPECT_EQ(data.value("s3Key").toString(), "chat/1/k");
    const QList<QPair<QByteArray, QString>> refusals{
        {R"({"success":false,"message":"This file type cannot be sent"})", "This file type cannot be sent"},
        {R"({"success":false})", "Failed to generate upload URL"},
        {R"({"success":true,"data":null})", "Failed to generate upload URL"},
    };
    for (const auto& [body, text] : refusals) {
        server.enqueue(FixtureResponse::json(200, body));
        EXPECT_EQ(failureOf(ignoring(api.generateUploadUrl("a.pdf", 10, "application/pdf"))), text) << body.constData();
    }
    // A refusal with an error status carries the server's message too.
    server.enqueue(FixtureResponse::json(422, QByteArray(R"x({"success":false,"message":"File is too large (max 25 MB)"})x")));
    // The size is passed on unchecked and the text comes from the server. The queued answer needs
    // the x delimiter because its message contains a bracket followed by a quote, which would end
    // a plain raw string.
    EXPECT_EQ(failureOf(ignoring(api.generateUploadUrl("film.mp4", 30000000, "video/mp4"))), "File is too large (max 25 MB)");
}

// The bytes go straight to the signed address with only their type: no
// token, 2xx passes, any other status fails with it, an address that is
// neither https nor loopback http sends nothing, a silent store times out.
TEST_F(ChatApiTest, TheStoragePutCarriesOnlyTheFileAndItsType)
{
    const QString path = testDataDir() + QStringLiteral("/water-bill.pdf");
    {
        // The inner scope closes the file, which flushes the bytes to disk before the upload opens
        // the same path.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4 water bill");
    }
    const QString url = server.baseUrl() + QStringLiteral("/storage/chat/1/k/water-bill.pdf?signature=abc&expires=1");
    // The route is given without the query, although the signed address has one. Status 204 shows
    // that success is not tied to 200.
    server.on("PUT", "/storage/chat/1/k/water-bill.pdf", FixtureResponse::text(204, ""));
    runTask(api.uploadToS3("application/pdf", path, url));
    const RecordedRequest r = server.lastRequest();
    EXPECT_EQ(r.method, "PUT");
    EXPECT_EQ(r.header("content-type"), "application/pdf");
    // The gateway is signed in throughout, so a missing header means that the upload leaves the
    // token out.
    EXPECT_TRUE(r.header("authorization").isEmpty());
    EXPECT_EQ(r.body, "%PDF-1.4 water bill");

    // Setting the same route again replaces the earlier answer; the timeout case below relies on
    // this as well.
    server.on("PUT", "/storage/chat/1/k/water-bill.pdf", FixtureResponse::text(403, "denied"));
    EXPECT_EQ(failureOf(api.uploadToS3("application/pdf", path, url)), "Failed to upload file to storage: 403");
    // Earlier uploads have already been counted, so the refused address is checked by the count
    // staying the same, not by zero.
    const int before = server.requestCount();
    EXPECT_NE(failureOf(api.uploadToS3("application/pdf", path, "http://storage.example.com/chat/k?sig=1")),
              "(no failure)");
    EXPECT_EQ(server.requestCount(), before);

    // Starts from the current values so that only the upload limit changes.
    Durations values = Durations::current();
    // With nothing added per MiB, the limit is 300 ms whatever the size of the file.
    values.uploads = {.base = 300ms, .perStartedMiB = 0ms};
    // Held in a named variable so that it lives until the test ends, past the upload that depends
    // on it.
    const auto shortLimit = Durations::overrideForTesting(values);
    server.on("PUT", "/storage/chat/1/k/water-bill.pdf", FixtureResponse::never());
    EXPECT_EQ(failureOf(api.uploadToS3("application/pdf", path, url)), "The upload to storage timed out.");
}
