#include "foundation/http/http_helper.h"
#include "foundation/registry.h"
#include "support/fixture_http_server.h"
#include "support/test_app.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

// This program links only the widget-free core: no GUI application exists,
// and the core's request road still works against a real server.
TEST(CoreOnly, RunsOnACoreApplicationAndReachesAServer)
{
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    EXPECT_FALSE(QCoreApplication::instance()->inherits("QGuiApplication"));

    FixtureHttpServer server;
    server.on(QStringLiteral("GET"), QStringLiteral("/api/ping"), FixtureResponse::json(200, QByteArray(R"({"ok":true})")));
    HttpHelper helper(server.baseUrl());
    const HttpResponse answer = runTask(helper.get(QStringLiteral("/api/ping"), {{"q", QStringLiteral("a+b&c=d")}}));
    EXPECT_EQ(answer.statusCode, 200);
    EXPECT_EQ(answer.body, R"({"ok":true})");
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.lastRequest().queryValue(QStringLiteral("q")), "a+b&c=d");
}
