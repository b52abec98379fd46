/*
 * Checks uploads to storage against a local HTTP server, and the rule for which addresses may be
 * used. The fixture first registers a signed-in session, so that a request carrying its token
 * would show it in the headers the server records. The fixture's tests run an upload to its end
 * with runTask, then read either the recorded request or the exception that came out. The last
 * test needs no server, as it checks a plain calculation.
 */
#include "foundation/app_exception.h"
#include "foundation/auth_gateway.h"
#include "foundation/config/durations.h"
#include "foundation/http/storage_network.h"
#include "foundation/http/storage_upload.h"
#include "foundation/registry.h"
#include "support/fixture_http_server.h"
#include "support/test_app.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

// A signed-in session, to show its token never reaches storage.
class StorageSignedIn : public AuthGateway {
public:
    std::optional<QString> getAccessToken() const override { return QStringLiteral("bearer-secret"); }
    bool isLoggedIn() const override { return true; }
    QCoro::Task<void> logout() override { co_return; }
};

// The QFile closes when it leaves scope, so buffered bytes are on disk before the caller hands the
// path to an upload.
QString writeUploadFile(const QString& name, const QByteArray& bytes)
{
    const QString path = testDataDir() + QLatin1Char('/') + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

struct StorageUploadTest : ::testing::Test {
    void SetUp() override
    {
        // The stub is registered under its own type and then aliased to AuthGateway, the interface
        // by which other code would ask for the session.
        Registry::instance().put(new StorageSignedIn());
        Registry::instance().alias<AuthGateway, StorageSignedIn>();
    }
    // Ends a shortened upload limit together with the test that set it, so it does not carry over
    // into the next one.
    void TearDown() override { shortLimit.reset(); }
    std::optional<Durations::TestOverride> shortLimit;
    // A signed address carries its signature in the query.
    QString signedUrl(const QString& path) const
    {
        return server.baseUrl() + path + QStringLiteral("?X-Amz-Signature=abc123&X-Amz-Credential=key");
    }
    FixtureHttpServer server;
};

} // namespace

TEST_F(StorageUploadTest, TheFileArrivesWholeWithoutTokenOrCookies)
{
    server.on("PUT", "/bucket/pic.png", FixtureResponse::text(200, ""));
    QByteArray bytes(3 * 1024 * 1024 + 17, '\0');
    // Taking i * 31 modulo the prime 251 gives a pattern that repeats after 251 bytes. That length
    // does not divide a power-of-two block, so a lost block shifts what follows and shows in the
    // comparison.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 31 % 251);
    const QString path = writeUploadFile(QStringLiteral("pic.png"), bytes);
    // A cookie the storage network was offered earlier is never sent back.
    StorageNetwork::manager().cookieJar()->setCookiesFromUrl({QNetworkCookie("session", "s1")}, QUrl(server.baseUrl()));

    runTask(StorageUpload::putFile(signedUrl(QStringLiteral("/bucket/pic.png")), path, QStringLiteral("image/png")));

    ASSERT_EQ(server.requestCount(), 1);
    const RecordedRequest r = server.lastRequest();
    EXPECT_EQ(r.method, "PUT");
    EXPECT_EQ(r.header("content-type"), "image/png");
    EXPECT_EQ(r.header("content-length"), QByteArray::number(bytes.size()));
    EXPECT_TRUE(r.header("authorization").isEmpty());
    EXPECT_TRUE(r.header("cookie").isEmpty());
    EXPECT_EQ(r.queryValue("X-Amz-Signature"), "abc123");
    // Compared as a bool so that a mismatch prints the size received instead of dumping three
    // mebibytes.
    EXPECT_TRUE(r.body == bytes) << "got " << r.body.size() << " bytes";

    runTask(StorageUpload::putBytes(signedUrl(QStringLiteral("/bucket/pic.png")), "small", QStringLiteral("image/png")));
    EXPECT_EQ(server.lastRequest().body, "small");
}

TEST_F(StorageUploadTest, OnlySecureOrLoopbackAddressesAreUsed)
{
    struct Case {
        const char* url;
        bool allowed;
    };
    // Plain http passes for loopback hosts alone. A loopback host does not rescue ftp, and https
    // without a host is refused too.
    const Case cases[] = {
        {"https://bucket.example.com/a?sig=1", true},
        {"http://127.0.0.1:9/a", true},
        {"http://localhost:9/a", true},
        {"http://[::1]:9/a", true},
        {"http://bucket.example.com/a", false},
        {"ftp://127.0.0.1/a", false},
        {"file:///etc/passwd", false},
        {"https:///nohost", false},
        {"not a url", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StorageNetwork::isAllowedUrl(QUrl(QString::fromLatin1(c.url))), c.allowed) << c.url;

    // Refused before any request: a listener on the port would see nothing.
    QTcpServer listener;
    // Port 0 lets the system pick a free port, which serverPort then reports.
    listener.listen(QHostAddress::LocalHost, 0);
    const QString plain = QStringLiteral("http://storage.example.com:%1/a").arg(listener.serverPort());
    try {
        runTask(StorageUpload::putBytes(plain, "x", QStringLiteral("image/png")));
        // FAIL returns from the test, so the listener is examined only once the refusal has been
        // caught.
        FAIL() << "expected a refusal";
    } catch (const AppException& e) {
        EXPECT_EQ(e.text(), "The storage address from the server is not a secure address.");
    }
    EXPECT_FALSE(listener.hasPendingConnections());
}

TEST_F(StorageUploadTest, FailuresNeverCarryTheSignedAddress)
{
    FixtureHttpServer elsewhere;
    server.on("PUT", "/bucket/denied", FixtureResponse::text(403, "<Error>SignatureDoesNotMatch</Error>"));
    server.on("PUT", "/bucket/slow", FixtureResponse::never());
    // A 307 asks the client to repeat the same method and body at the new address, so following it
    // would deliver the file to the second server.
    FixtureResponse moved = FixtureResponse::text(307, "");
    moved.headers.append({"Location", (elsewhere.baseUrl() + "/steal").toUtf8()});
    server.on("PUT", "/bucket/moved", moved);
    const QString path = writeUploadFile(QStringLiteral("f.bin"), "bytes");

    struct Case {
        QString path;
        QString text;
        bool timeout;
    };
    Durations values = Durations::current();
    // Nothing is added per started MiB, so the five-byte file gets 300 ms in total and the request
    // that is never answered ends quickly.
    values.uploads = {.base = std::chrono::milliseconds(300), .perStartedMiB = std::chrono::milliseconds(0)};
    shortLimit.emplace(Durations::overrideForTesting(values));
    const Case cases[] = {
        {QStringLiteral("/bucket/denied"), QStringLiteral("Failed to upload file to storage: 403"), false},
        {QStringLiteral("/bucket/moved"), QStringLiteral("Failed to upload file to storage: 307"), false},
        {QStringLiteral("/bucket/slow"), QStringLiteral("The upload to storage timed out."), true},
    };
    for (const auto& c : cases) {
        try {
            runTask(StorageUpload::putFile(signedUrl(c.path), path, QStringLiteral("application/octet-stream")));
            // Unlike FAIL, ADD_FAILURE lets the loop go on to the remaining cases.
            ADD_FAILURE() << c.path.toStdString() << ": expected a failure";
        } catch (const AppException& e) {
            EXPECT_EQ(e.text(), c.text);
            // The cast tells the failure types apart: the unanswered upload must arrive as a
            // TimeoutException, the 403 and the 307 must not.
            EXPECT_EQ(dynamic_cast<const TimeoutException*>(&e) != nullptr, c.timeout) << c.path.toStdString();
            EXPECT_FALSE(e.text().contains(QStringLiteral("abc123")));
            EXPECT_FALSE(e.printed().contains(QStringLiteral("127.0.0.1")));
        }
    }
    EXPECT_EQ(elsewhere.requestCount(), 0) << "a redirect never carries the bytes elsewhere";

    quint16 closed = 0;
    {
        // The listener is destroyed at the end of this block, which leaves a port number with
        // nothing listening on it.
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        closed = s.serverPort();
    }
    try {
        runTask(StorageUpload::putBytes(QStringLiteral("http://127.0.0.1:%1/a?sig=abc123").arg(closed), "x",
                                        QStringLiteral("image/png")));
        FAIL() << "expected a failure";
    } catch (const SocketException& e) {
        EXPECT_EQ(e.text(), "Could not reach the storage service.");
    }
}

// The limit is 30 s plus 10 s for each MiB begun: 0 bytes gives 30000, 1 byte and exactly 1 MiB
// both give 40000, and one byte more begins a second MiB for 50000.
TEST(StorageUploadLimit, GrowsWithTheSize)
{
    EXPECT_EQ(StorageUpload::timeoutFor(0).count(), 30000);
    EXPECT_EQ(StorageUpload::timeoutFor(1).count(), 40000);
    EXPECT_EQ(StorageUpload::timeoutFor(1024 * 1024).count(), 40000);
    EXPECT_EQ(StorageUpload::timeoutFor(1024 * 1024 + 1).count(), 50000);
}
