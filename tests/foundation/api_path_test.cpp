/*
 * Tests for building request paths from a fixed prefix, ids and literal parts. Parts are chained
 * onto an ApiPath, and path() gives the finished string, or nothing once an id has been refused.
 * Most tests compare strings; the last one sends a built path through HttpHelper to a fixture
 * server and reads back what arrived.
 */
#include "foundation/http/api_path.h"
#include "foundation/http/http_helper.h"
#include "support/fixture_http_server.h"
#include "support/test_app.h"

#include <gtest/gtest.h>
#include <limits>

struct SegmentCase {
    QString id;
    QString expected;
};

class ApiPathSegment : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(ApiPathSegment, AnIdIsOneEncodedSegment)
{
    const auto& c = GetParam();
    // The literal after the id shows where the segment ends: a/b must give /api/x/a%2Fb/read, so a
    // slash in the id adds no segment.
    EXPECT_EQ(ApiPath(QStringLiteral("/api/x")).id(c.id).lit(QStringLiteral("read")).path(),
              QStringLiteral("/api/x/") + c.expected + QStringLiteral("/read"));
}

// An id that already looks encoded is encoded again: %41 becomes %2541, which decodes to %41 and
// not to A. Three dots are an ordinary name, unlike one or two.
INSTANTIATE_TEST_SUITE_P(Ids, ApiPathSegment,
                         ::testing::Values(SegmentCase{"42", "42"}, SegmentCase{"a/b", "a%2Fb"},
                                           SegmentCase{"x?y=1#z", "x%3Fy%3D1%23z"}, SegmentCase{"%41", "%2541"},
                                           SegmentCase{"a b+c", "a%20b%2Bc"}, SegmentCase{"...", "..."},
                                           SegmentCase{QString::fromUtf8("K\u00e9"), "K%C3%A9"}));

TEST(ApiPath, IdsThatCannotBeASegmentSpoilThePath)
{
    for (const QString& id : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
        ApiPath p(QStringLiteral("/api/x"));
        // Adding a good literal afterwards does not repair the path; the refusal sticks.
        p.id(id).lit(QStringLiteral("y"));
        EXPECT_FALSE(p.isValid()) << id.toStdString();
        EXPECT_FALSE(p.path().has_value()) << id.toStdString();
    }
    EXPECT_EQ(ApiPath(QStringLiteral("/api/x")).id(qint64(-7)).path(), QStringLiteral("/api/x/-7"));
}

TEST(ApiPath, StrictIntegerIds)
{
    struct Case {
        QString text;
        std::optional<qint64> value;
    };
    // The path is built from the number, not the text, so 007 gives /api/t/7/units. The largest
    // qint64 passes and one more is refused instead of wrapping.
    const Case cases[] = {
        {"12", 12},
        {"0", 0},
        {"-3", -3},
        {"007", 7},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"+5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"5.0", std::nullopt},
        {"1e3", std::nullopt},
        {"12a", std::nullopt},
        {"0x1F", std::nullopt},
        {QString::fromUtf8("\u0661\u0662"), std::nullopt}, // Arabic-Indic digits
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ApiPath::strictInteger(c.text), c.value) << c.text.toStdString();
        const auto path = ApiPath(QStringLiteral("/api/t")).intId(c.text).lit(QStringLiteral("units")).path();
        if (c.value)
            EXPECT_EQ(path, QStringLiteral("/api/t/%1/units").arg(*c.value)) << c.text.toStdString();
        else
            EXPECT_FALSE(path.has_value()) << c.text.toStdString();
    }
}

// The encoded segment reaches the server as one segment, decoded back to the id.
TEST(ApiPath, TheServerSeesTheIdAsOneSegment)
{
    FixtureHttpServer server;
    server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, QByteArray("{}")); });
    HttpHelper helper(server.baseUrl());
    const QString id = QStringLiteral("a/b?c=d&e#f %");
    runTask(helper.get(*ApiPath(QStringLiteral("/api/x")).id(id).lit(QStringLiteral("y")).path()));
    ASSERT_EQ(server.requestCount(), 1);
    // An unencoded question mark would have moved the rest of the id into the query.
    EXPECT_TRUE(server.lastRequest().rawQuery.isEmpty());
    EXPECT_EQ(server.lastRequest().path, QStringLiteral("/api/x/") + id + QStringLiteral("/y"));
}
