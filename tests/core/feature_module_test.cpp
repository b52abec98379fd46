/*
 * Exercises the collector that features fill with registrations, routes, page builders, sign-out
 * clearers and start hooks. Registrations are sorted by the names they provide and need, and
 * routes are gathered into one tree under a root. A repeated route or page throws at the call that
 * adds it, while a bad registration or an unknown host throws only when the order or the table is
 * asked for. Sorting runs no registration; the tests run the steps themselves.
 */
#include "foundation/feature_module.h"
#include "foundation/registry.h"

#include <gtest/gtest.h>

namespace {
using Ran = QStringList;

// Builds a registration that, when run, adds its first provided name to ran, so the real running
// order can be compared with the planned one. It keeps a reference to ran, which must outlive the
// module.
FeatureModule::Binding step(Ran& ran, QStringList provides, QStringList needs = {})
{
    // The name is copied out first because the next statement moves provides away.
    const QString name = provides.value(0);
    return {.provides = std::move(provides), .needs = std::move(needs),
            .run = [&ran, name](Registry&) { ran << name; }};
}

} // namespace

// Features add their registrations in folder order; each runs after what it
// needs, the rest in the order they were added.
TEST(FeatureModule, ARegistrationRunsAfterWhatItNeeds)
{
    Ran ran;
    FeatureModule m;
    // "account" comes first in folder order, "auth" before "realtime".
    m.bind(step(ran, {"SupportApiService"}));
    m.bind(step(ran, {"SessionManager"}, {"AuthController"}));
    // RealtimeChannel is the second name of a registration added later, so a need can be met by
    // any provided name and not just the first.
    m.bind(step(ran, {"AuthController", "AuthGateway"}, {"RealtimeChannel"}));
    m.bind(step(ran, {"AuthApiService"}));
    m.bind(step(ran, {"NotificationApiService"}));
    m.bind(step(ran, {"SocketService", "RealtimeChannel"}));
    m.bind(step(ran, {"PictureController"}, {"AuthGateway", "AuthApiService"}));
    std::vector<QString> order;
    for (const auto& s : m.bindingSteps())
        order.push_back(s.provides.first());
    // The order fits taking, at each step, the earliest added registration whose needs are met.
    // SocketService frees AuthController, which frees SessionManager, and that one was added
    // before PictureController.
    const std::vector<QString> expected{"SupportApiService", "AuthApiService", "NotificationApiService",
                                        "SocketService",     "AuthController", "SessionManager",
                                        "PictureController"};
    EXPECT_EQ(order, expected);
    // These steps come from a fresh bindingSteps() call, so ran also shows that asking again gives
    // the same order.
    for (const auto& s : m.bindingSteps())
        s.run(Registry::instance());
    EXPECT_EQ(ran, QStringList(expected.begin(), expected.end()));
}

// A `last` registration runs once every other one has, wherever its feature
// comes in folder order; one that others need is refused.
TEST(FeatureModule, ALastRegistrationRunsAfterAllOthers)
{
    Ran ran;
    FeatureModule m;
    FeatureModule::Binding chat = step(ran, {"ChatController"});
    // Set on a named copy because the same registration is bound again to the refused module
    // below.
    chat.last = true;
    m.bind(chat);
    m.bind(step(ran, {"SessionManager"}, {"AuthController"}));
    m.bind(step(ran, {"AuthController"}));
    m.bind(step(ran, {"Router"}, {"AuthController"}));
    std::vector<QString> order;
    for (const auto& s : m.bindingSteps())
        order.push_back(s.provides.first());
    // ChatController was added first and needs nothing, yet it comes last. SessionManager stays
    // ahead of Router because both wait for AuthController and keep their added order.
    EXPECT_EQ(order, (std::vector<QString>{"AuthController", "SessionManager", "Router", "ChatController"}));

    FeatureModule refused;
    refused.bind(chat);
    refused.bind(step(ran, {"Screen"}, {"ChatController"}));
    // Caught by hand because the message is checked too: it must name both the registration and
    // the need that broke the rule.
    try {
        (void)refused.bindingSteps();
        ADD_FAILURE() << "a registration needing a last one was accepted";
    } catch (const FeatureModule::BindingError& e) {
        EXPECT_NE(std::string(e.what()).find("Screen needs ChatController, which runs last"), std::string::npos)
            << e.what();
    }
    EXPECT_TRUE(ran.isEmpty());
}

TEST(FeatureModule, ACycleAMissingNeedAndATwiceProvidedNameAreRefused)
{
    Ran ran;
    {
        FeatureModule m;
        m.bind(step(ran, {"A"}, {"C"}));
        m.bind(step(ran, {"B"}, {"A"}));
        m.bind(step(ran, {"C"}, {"B"}));
        // D needs nothing and is not part of the cycle, so the message has to pick out A, C and B,
        // each followed by what it needs.
        m.bind(step(ran, {"D"}));
        try {
            (void)m.bindingSteps();
            ADD_FAILURE() << "a cycle was accepted";
        } catch (const FeatureModule::BindingError& e) {
            EXPECT_NE(std::string(e.what()).find("A needs C needs B needs A"), std::string::npos) << e.what();
        }
    }
    {
        FeatureModule m;
        m.bind(step(ran, {"A"}, {"A"}));
        EXPECT_THROW((void)m.bindingSteps(), FeatureModule::BindingError) << "a registration that needs itself";
    }
    {
        FeatureModule m;
        m.bind(step(ran, {"A"}, {"Typo"}));
        EXPECT_THROW((void)m.bindingSteps(), FeatureModule::BindingError);
    }
    {
        FeatureModule m;
        m.bind(step(ran, {"A"}));
        // The clash is on the second provided name, so every name of a registration has to be
        // unique, not only its first.
        m.bind(step(ran, {"B", "A"}));
        EXPECT_THROW((void)m.bindingSteps(), FeatureModule::BindingError);
    }
    EXPECT_TRUE(ran.isEmpty()) << "nothing runs from a refused binding";
}

// Modules declare routes in any order: a literal goes before the parameter
// route that would hide it, a second route of one shape is refused, and
// hosted routes land under their host, hosts inside hosts included.
TEST(FeatureModule, RoutesAndHostedRoutesFormTheTable)
{
    FeatureModule m;
    m.route({.pattern = "/agent/staff/:staffId", .page = "StaffDetailsScreen"});
    m.route({.pattern = "/agent/staff", .page = "StaffScreen"});
    m.route({.pattern = "/agent/staff/create", .page = "AddStaffScreen"});
    // Parameter names do not count in a route's shape: :id clashes with the earlier :staffId.
    EXPECT_THROW(m.route({.pattern = "/agent/staff/:id", .page = "Other"}), FeatureModule::DuplicateRoute);
    EXPECT_THROW(m.route({.pattern = "/agent/staff", .page = "Other"}), FeatureModule::DuplicateRoute);
    // A hosted route declared before its host, and one hosted by a hosted route.
    m.hostedRoute("/area/banking", {.pattern = "/area/banking/banks", .page = "Banking", .section = 1});
    m.hostedRoute("/area", {.pattern = "/area/cash/:cashId", .page = "CashDetails", .section = 2});
    m.hostedRoute("/area", {.pattern = "/area/banking", .page = "Banking", .section = 1});
    m.route({.pattern = "/area", .page = "Area"});
    // Hosted routes follow the same rule, and the clash is found at once although the table has
    // not been built yet.
    EXPECT_THROW(m.hostedRoute("/area", {.pattern = "/area/cash/:other", .page = "X"}), FeatureModule::DuplicateRoute);
    m.hostedRoute("/settings", {.pattern = "/settings/cash", .page = "X"});
    m.route({.pattern = "/settings", .page = "Settings"});

    // The table holds a single root entry, and the routes without a host become its children.
    const QList<RouteEntry> table{m.routeTable(RouteEntry{.pattern = "/", .page = "Root"})};
    QStringList order;
    for (const RouteEntry& e : table.first().children)
        order << e.pattern;
    // Only the literal create route moves, to just before :staffId, which would otherwise take
    // "create" as an id. The others keep their declared order, and hosted routes do not appear at
    // this level.
    EXPECT_EQ(order, (QStringList{"/agent/staff/create", "/agent/staff/:staffId", "/agent/staff", "/area", "/settings"}));
    EXPECT_EQ(AppPages::match(table, "/agent/staff/create").page(), QString("AddStaffScreen"));
    EXPECT_EQ(AppPages::match(table, "/agent/staff/4").param("staffId"), QString("4"));

    // The outer match is the host page and carries no parameters; cashId belongs to the hosted
    // match inside it.
    const RouteMatch cash = AppPages::match(table, "/area/cash/7");
    EXPECT_EQ(cash.page(), QString("Area"));
    EXPECT_TRUE(cash.params.isEmpty());
    EXPECT_EQ(cash.hosted().page(), QString("CashDetails"));
    EXPECT_EQ(cash.hosted().param("cashId"), QString("7"));
    EXPECT_EQ(cash.hosted().section(), 2);
    // This address is three levels deep: Area, then /area/banking, then /area/banking/banks. The
    // first hosted() call has already stepped past Area.
    const RouteMatch banks = AppPages::match(table, "/area/banking/banks").hosted();
    EXPECT_EQ(banks.page(), QString("Banking"));
    EXPECT_EQ(banks.hosted().page(), QString("Banking"));
    EXPECT_EQ(banks.hosted().section(), 1);

    FeatureModule orphan;
    // Accepted here, since a host may still be declared later; only building the table can tell
    // that it is absent.
    orphan.hostedRoute("/nowhere", {.pattern = "/nowhere/x", .page = "X"});
    EXPECT_THROW((void)orphan.routeTable(RouteEntry{.pattern = "/", .page = "Root"}), FeatureModule::UnknownHost);
}

TEST(FeatureModule, PagesAreFoundByTypeAndATypeHasOneBuilder)
{
    FeatureModule m;
    // Stands in for a widget so that no GUI is needed. It is only compared and must not be
    // dereferenced.
    QWidget* const marker = reinterpret_cast<QWidget*>(0x1);
    m.page(QStringLiteral("SupportScreen"), [marker](const PageContext& c) -> QWidget* {
        return c.params.value(QStringLiteral("id")) == QLatin1String("7") ? marker : nullptr;
    });
    // pageBuilder() answers a pointer to the stored function, null for an unknown type, so it is
    // checked before the call below dereferences it.
    ASSERT_NE(m.pageBuilder(QStringLiteral("SupportScreen")), nullptr);
    EXPECT_EQ((*m.pageBuilder(QStringLiteral("SupportScreen")))(PageContext{"/x", {{"id", "7"}}, {}}), marker);
    EXPECT_EQ(m.pageBuilder(QStringLiteral("Settings")), nullptr);
    EXPECT_THROW(m.page(QStringLiteral("SupportScreen"), [](const PageContext&) -> QWidget* { return nullptr; }),
                 FeatureModule::DuplicatePage);
    EXPECT_EQ(m.pageTypes(), QStringList{"SupportScreen"});
}

TEST(FeatureModule, ClearersAndStartHooksKeepTheirOrder)
{
    FeatureModule m;
    QStringList ran;
    m.clearOnSignOut(QStringLiteral("SupportController"), [&ran] { ran << "support"; });
    m.atStart([&ran] { ran << "hook"; });
    m.clearOnSignOut(QStringLiteral("notifications"), [&ran] { ran << "notifications"; });
    // Stops the test here on a wrong count, because the next lines index into the list.
    ASSERT_EQ(m.clearers().size(), 2u);
    EXPECT_EQ(m.clearers()[0].name, "SupportController");
    EXPECT_EQ(m.clearers()[1].name, "notifications");
    for (const auto& c : m.clearers())
        c.clear();
    for (const auto& h : m.startHooks())
        h();
    // The hook was added between the two clearers but is kept in a list of its own; it comes last
    // because this test runs that list second.
    EXPECT_EQ(ran, (QStringList{"support", "notifications", "hook"}));
}
