/*
 * Checks how rows of tenants, landlords and staff become people who can be added to a chat. The
 * first tests call the pure steps directly: choosing a name, turning a row into a candidate, and
 * moving existing members to the end. The last one runs the whole load through the registered
 * lookup service against a scripted server, with its query keys, answer shapes and failures.
 */
#include "chat/controllers/chat_people.h"

#include "foundation/registry.h"
#include "lookups/api/lookups_api_service.h"
#include "support/fixture_http_server.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

// Wraps the data in the success envelope that the lookups answer with.
FixtureResponse ok(const QJsonValue& data)
{
    return FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", data}});
}

} // namespace

TEST(ChatPeople, DisplayNames)
{
    // The role decides first: a business name that is not empty wins, but for landlords only. Next
    // comes `name` whenever the key is present, and only without it the first and last name,
    // joined with no stray space when one is missing.
    const struct {
        QJsonObject row;
        QString role;
        QString name;
    } cases[] = {
        {{{"name", "Grace Achieng"}, {"first_name", "G"}}, "tenant", "Grace Achieng"},
        {{{"name", ""}, {"first_name", "Grace"}}, "tenant", "Unknown"}, // an empty name is still the name
        {{{"first_name", "Grace"}, {"last_name", "Achieng"}}, "tenant", "Grace Achieng"},
        {{{"last_name", "Achieng"}}, "agent_staff", "Achieng"},
        {{}, "agent_staff", "Unknown"},
        {{{"name", "John Kamau"}, {"business_name", "Kamau Holdings"}}, "landlord", "Kamau Holdings"},
        {{{"name", "John Kamau"}, {"business_name", ""}}, "landlord", "John Kamau"},
        {{{"name", "John Kamau"}, {"business_name", "Kamau Holdings"}}, "tenant", "John Kamau"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChatPeople::displayName(c.row, c.role), c.name) << c.name.toStdString();
}

// A landlord or tenant is chatted with as their account (user_id); a staff
// row's id is the account; a row without one is not offered.
TEST(ChatPeople, CandidatesAreAccounts)
{
    const auto tenant = ChatPeople::candidateOf({{"id", 3}, {"user_id", 41}, {"name", "Grace"}, {"email", "g@x.ke"}}, "tenant");
    ASSERT_TRUE(tenant);
    EXPECT_EQ(tenant->id, 41);
    EXPECT_EQ(tenant->email, "g@x.ke");
    // A null user_id counts as missing; the row's own id 3 must not be used in its place.
    EXPECT_FALSE(ChatPeople::candidateOf({{"id", 3}, {"user_id", QJsonValue::Null}, {"name", "No account"}}, "tenant"));
    EXPECT_FALSE(ChatPeople::candidateOf({{"id", 3}, {"name", "No account"}}, "landlord"));
    const auto staff = ChatPeople::candidateOf({{"id", 12}, {"name", "Amina"}}, "agent_staff");
    ASSERT_TRUE(staff);
    EXPECT_EQ(staff->id, 12);
}

// Members of the chosen role only are marked and go last, each class in its order.
TEST(ChatPeople, MembersSortLast)
{
    const QList<QJsonObject> members{{{"user_type", "tenant"}, {"user_id", 2}}, {{"user_type", "landlord"}, {"user_id", 3}}};
    const QSet<qint64> ids = ChatPeople::memberIds(members, "tenant");
    EXPECT_EQ(ids, (QSet<qint64>{2}));
    // Only id 2 is a member, so 1, 3 and 4 keep their order and 2 moves behind them.
    const QList<ChatPeople::Candidate> sorted =
        ChatPeople::markMembers({{1, "A", {}, false}, {2, "B", {}, false}, {3, "C", {}, false}, {4, "D", {}, false}}, ids);
    QStringList names;
    for (const auto& c : sorted)
        names << c.name + (c.alreadyMember ? "*" : "");
    EXPECT_EQ(names, (QStringList{"A", "C", "D", "B*"})) << "the landlord 3 is no member as a tenant";
}

TEST(ChatPeople, SourcesAndQueries)
{
    FixtureHttpServer server;
    // load() is given no service, so the one it uses has to be registered, pointing at this
    // server, before the first call.
    Registry::instance().put(new LookupsApiService(HttpHelper(server.baseUrl())));
    // The second row has no account and is dropped, which is why one candidate is expected from
    // two rows.
    server.on("GET", "/api/agent/tenants",
              ok(QJsonArray{QJsonObject{{"id", 1}, {"user_id", 41}, {"name", "Grace"}}, QJsonObject{{"id", 2}, {"name", "X"}}}));
    // These rows sit one `data` level deeper than the tenants' plain array; both shapes have to be
    // read.
    server.on("GET", "/api/agent/landlords",
              ok(QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 7}, {"user_id", 52}, {"business_name", "Kamau Ltd"}}}}}));
    server.on("GET", "/api/agent/staff", ok(QJsonArray{QJsonObject{{"id", 12}, {"first_name", "Amina"}}}));

    const auto tenants = runTask(ChatPeople::load("tenant", "  gra "));
    ASSERT_EQ(tenants.size(), 1);
    EXPECT_EQ(tenants.first().id, 41);
    EXPECT_EQ(server.lastRequest().queryValue("search"), "gra") << "trimmed";
    EXPECT_EQ(server.lastRequest().queryValue("dropdown"), "true");

    runTask(ChatPeople::load("landlord", "   "));
    EXPECT_FALSE(server.lastRequest().hasQueryKey("search")) << "a blank search is left out";
    EXPECT_EQ(server.lastRequest().queryValue("forDropdowns"), "true");
    EXPECT_EQ(runTask(ChatPeople::load("landlord", {})).first().name, "Kamau Ltd");

    EXPECT_EQ(runTask(ChatPeople::load("agent_staff", {})).first().id, 12);
    // The answer still carries a usable row, so the empty result can only come from the success
    // flag.
    server.on("GET", "/api/agent/staff",
              FixtureResponse::json(200, QJsonObject{{"success", false}, {"data", QJsonArray{QJsonObject{{"id", 12}}}}}));
    EXPECT_TRUE(runTask(ChatPeople::load("agent_staff", {})).isEmpty()) << "staff only when success is true";

    server.on("GET", "/api/agent/tenants", FixtureResponse::json(500, QJsonObject{{"message", "Down"}}));
    // An HTTP error is passed on to the caller and is not turned into an empty list.
    EXPECT_THROW(runTask(ChatPeople::load("tenant", {})), std::exception);
}
