/*
 * Checks how the answer to the app version request becomes a policy, a notice, a user message and
 * a download address. Each test sets a prepared answer on a local server, registers a controller
 * through the fixture and waits until loading ends, then reads the controller's state. The
 * controller sits in the shared registry, so a test that loads more than once removes the old one
 * first. The tables fix what matters to the user: whether the application is blocked, which text
 * appears and which addresses may be opened.
 */
#include "services/app_version/app_version_controller.h"
#include "foundation/config/app_info.h"
#include "support/fixture_http_server.h"
#include "support/test_app.h"

#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

struct AppVersionTest : ::testing::Test {
    // Returns once the check has ended, whether it succeeded or failed, so callers can read the
    // result directly. The base URL is set before put, because registering the controller is what
    // starts the request. The reference must not be used after the controller is removed from the
    // registry.
    AppVersionController& start(const FixtureResponse& answer)
    {
        server.on(QStringLiteral("GET"), QStringLiteral("/api/public/app-version"), answer);
        auto* c = new AppVersionController();
        c->setBaseUrlForTesting(server.baseUrl());
        controller = Registry::instance().put(c);
        spinUntil([&] { return !controller->isLoading(); });
        return *controller;
    }
    // Wraps the policy in a successful answer. A null latest version or address leaves its key out
    // of the data altogether, which is how the tests stand for a server that does not send it.
    static FixtureResponse policy(const QJsonObject& policy, const QJsonValue& latest = QJsonValue::Null,
                                  const QJsonValue& url = QJsonValue::Null)
    {
        QJsonObject data{{"policy", policy}};
        if (!latest.isNull())
            data.insert(QStringLiteral("latestVersion"), latest);
        if (!url.isNull())
            data.insert(QStringLiteral("downloadUrl"), url);
        return FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", data}});
    }
    QString installed() const { return AppInfo::version(); }

    FixtureHttpServer server;
    // Null until start has run; the registry holds the object.
    AppVersionController* controller = nullptr;
};

} // namespace

TEST_F(AppVersionTest, SendsPlatformVersionAndBuildInOrder)
{
    start(policy(QJsonObject{{"status", "ok"}}));
    ASSERT_EQ(server.requestCount(), 1);
    const auto q = server.lastRequest().query;
    // The size is asserted first so that the reads by index stay in range. Reading by index is
    // what pins the order of the parameters.
    ASSERT_EQ(q.size(), 3);
    EXPECT_EQ(q[0], qMakePair(QStringLiteral("platform"), QStringLiteral("windows")));
    EXPECT_EQ(q[1], qMakePair(QStringLiteral("version"), installed()));
    EXPECT_EQ(q[2], qMakePair(QStringLiteral("build"), AppInfo::buildNumber()));
}

TEST_F(AppVersionTest, WarningNoticeIsShownOnceWithItsDate)
{
    auto& c = start(policy(QJsonObject{{"status", "warning"}, {"showDialog", true}, {"supportExpiresAt", "2026-03-05T00:00:00Z"}},
                           QJsonObject{{"version", "2.0.0"}, {"build", 40}}, QStringLiteral("https://example.com/dl")));
    EXPECT_FALSE(c.hasBlockingUpdate());
    EXPECT_TRUE(c.hasSoftNotice());
    const auto notice = c.maybeShowNotice();
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->title, QStringLiteral("Update Needed Soon"));
    // The expiry comes in UTC but is shown in local time, so the expected day is worked out the
    // same way: midnight UTC on 5 March is still 4 March in zones west of Greenwich. The English
    // locale fixes the month's name.
    const QString date = QLocale(QLocale::English).toString(QDateTime::fromString(QStringLiteral("2026-03-05T00:00:00Z"), Qt::ISODate).toLocalTime(), QStringLiteral("d MMM yyyy"));
    EXPECT_EQ(notice->message, QStringLiteral("Your version ") + installed() + QStringLiteral(" will become obsolete on ") + date
                                   + QStringLiteral(". Please update to 2.0.0 before then."));
    EXPECT_TRUE(notice->offersUpdate);
    // The first call used the notice up, so a second one gives nothing although the policy has not
    // changed.
    EXPECT_FALSE(c.maybeShowNotice().has_value());
}

TEST_F(AppVersionTest, PolicyTable)
{
    struct Row {
        const char* name;
        QJsonObject policy;
        QJsonValue latest;
        bool blocks;
        QString message;
    };
    // The expected texts are built from the installed version, so raising that version does not
    // break the rows.
    const QString V = AppInfo::version();
    // A forced update blocks even under the status ok, while allowLogin sent as the text "false"
    // does not block. A day count sent as text is still read: "7" gives "in 7 day(s)". An unknown
    // status blocks nothing and gets a neutral sentence.
    const QList<Row> rows = {
        {"update available, no latest", {{"status", "update_available"}}, QJsonValue::Null, false,
         QStringLiteral("A newer version is available. You are currently using ") + V + QStringLiteral(".")},
        {"forced ok", {{"status", "ok"}, {"forceUpdate", true}}, QJsonValue::Null, true,
         QStringLiteral("You are using version ") + V + QStringLiteral(".")},
        {"allowLogin as text", {{"status", "ok"}, {"allowLogin", "false"}}, QJsonValue::Null, false,
         QStringLiteral("You are using version ") + V + QStringLiteral(".")},
        {"allowLogin false", {{"status", "blocked"}, {"allowLogin", false}}, QJsonValue::Null, true,
         QStringLiteral("Your version ") + V + QStringLiteral(" is no longer supported. Please update to continue.")},
        {"days as text", {{"status", "warning"}, {"daysToExpiry", "7"}}, QJsonObject{{"version", "2.1.0"}}, false,
         QStringLiteral("Your version ") + V + QStringLiteral(" will become obsolete in 7 day(s). Please update to 2.1.0.")},
        {"unknown status", {{"status", "beta"}}, QJsonValue::Null, false,
         QStringLiteral("Version information is available for your current build ") + V + QStringLiteral(".")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Removed first so that each row is judged on a new controller with a request of its own.
        Registry::instance().remove<AppVersionController>(true);
        auto& c = start(policy(row.policy, row.latest));
        ASSERT_TRUE(c.currentPolicy().has_value());
        EXPECT_EQ(c.hasBlockingUpdate(), row.blocks);
        EXPECT_EQ(c.buildUserMessage(*c.currentPolicy()), row.message);
        spinFor(5);
    }
}

TEST_F(AppVersionTest, AFailedCheckBlocksNothing)
{
    auto& c = start(FixtureResponse::json(503, QByteArray("{}")));
    EXPECT_FALSE(c.currentPolicy().has_value());
    EXPECT_EQ(c.error(), QStringLiteral("Exception: Unable to fetch app version policy."));
    EXPECT_FALSE(c.hasBlockingUpdate());
    EXPECT_EQ(c.displayVersion(), AppInfo::version() + QStringLiteral("+") + AppInfo::buildNumber());
    Registry::instance().remove<AppVersionController>(true);
    // Here the status is 200 but the policy is a number and not an object. That counts as an error
    // as well, and it still blocks nothing.
    auto& d = start(FixtureResponse::json(200, QJsonObject{{"data", QJsonObject{{"policy", 5}}}}));
    EXPECT_TRUE(d.error().has_value());
    EXPECT_FALSE(d.hasBlockingUpdate());
}

TEST_F(AppVersionTest, DownloadAddressOpensOnlyWhenSafe)
{
    QList<QUrl> opened;
    // The opener is set for the whole class and not for one controller, so it stays in force while
    // the rows replace the controller. It records the address in place of opening a browser.
    AppVersionController::setUrlOpener([&opened](const QUrl& u) {
        opened << u;
        return true;
    });
    const QList<QPair<QString, bool>> rows = {
        {QStringLiteral("https://example.com/quorvel.msi"), true},
        {QStringLiteral("http://127.0.0.1:8787/dl"), true},
        {QStringLiteral("http://example.com/dl"), false},
        {QStringLiteral("javascript:alert(1)"), false},
        {QStringLiteral("file:///etc/passwd"), false},
        {QString(), false},
    };
    // The list is emptied for each row, so the count is 1 or 0 for that row alone.
    for (const auto& [url, opens] : rows) {
        Registry::instance().remove<AppVersionController>(true);
        opened.clear();
        auto& c = start(policy(QJsonObject{{"status", "ok"}, {"forceUpdate", true}}, QJsonValue::Null, url));
        runTask(c.openDownloadPage());
        EXPECT_EQ(opened.size(), opens ? 1 : 0) << url.toStdString();
        spinFor(5);
    }
    // The opener refers to the local list, so it has to be taken out before the test returns.
    AppVersionController::setUrlOpener({});
}

TEST_F(AppVersionTest, TheNoticeOffersUpdateOnlyForAddressesItWouldOpen)
{
    // The scheme is compared without regard to case, and localhost counts like the loopback
    // address. Free text, an address without a scheme and https without a host are all refused.
    const QList<QPair<QString, bool>> rows = {
        {QStringLiteral("https://example.com/quorvel.msi"), true},
        {QStringLiteral("HTTPS://example.com/dl"), true},
        {QStringLiteral("http://127.0.0.1:8787/dl"), true},
        {QStringLiteral("http://localhost/dl"), true},
        {QStringLiteral("http://example.com/dl"), false},
        {QStringLiteral("ftp://example.com/quorvel.msi"), false},
        {QStringLiteral("javascript:alert(1)"), false},
        {QStringLiteral("file:///tmp/quorvel.msi"), false},
        {QStringLiteral("mailto:support@example.com"), false},
        {QStringLiteral("download the new version from our site"), false},
        {QStringLiteral("example.com/dl"), false},
        {QStringLiteral("https://"), false},
        {QString(), false},
    };
    for (const auto& [url, offers] : rows) {
        SCOPED_TRACE(url.toStdString());
        Registry::instance().remove<AppVersionController>(true);
        auto& c = start(policy(QJsonObject{{"status", "update_available"}, {"showDialog", true}}, QJsonValue::Null, url));
        const auto notice = c.maybeShowNotice();
        ASSERT_TRUE(notice.has_value());
        EXPECT_EQ(notice->offersUpdate, offers);
        // Offer and address are held to the same flag, so a notice cannot offer an update that has
        // no address to open.
        EXPECT_EQ(c.safeDownloadUrl().has_value(), offers);
        spinFor(5);
    }
}
