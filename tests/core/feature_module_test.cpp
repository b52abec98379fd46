#include "foundation/feature_module.h"
#include "foundation/registry.h"

#include <gtest/gtest.h>

// Features add their binding rows in folder order; the binding must still run
// them in the order of its table, rows added by one feature in any order.
TEST(FeatureModule, BindingStepsRunByRowWhateverOrderTheFeaturesAddThem)
{
    FeatureModule m;
    QStringList ran;
    auto step = [&ran](const char* name) { return [&ran, name](Registry&) { ran << QString::fromLatin1(name); }; };
    // "account" adds rows 18 and 50, "auth" rows 2 and 4, "realtime" rows 1 and 24.
    m.bind(18, step("service 18"));
    m.bind(50, step("factory 50"));
    m.bind(4, step("service 4"));
    m.bind(2, step("controller 2"));
    m.bind(24, step("service 24"));
    m.bind(1, step("socket 1"));
    m.bind(18, step("second at 18"));
    for (const auto& s : m.bindingSteps())
        s.run(Registry::instance());
    EXPECT_EQ(ran, (QStringList{"socket 1", "controller 2", "service 4", "service 18", "second at 18", "service 24",
                                "factory 50"}));
}

TEST(FeatureModule, PagesAreFoundByTypeAndATypeHasOneBuilder)
{
    FeatureModule m;
    QWidget* const marker = reinterpret_cast<QWidget*>(0x1);
    m.page(QStringLiteral("SupportScreen"), [marker](const PageContext& c) -> QWidget* {
        return c.params.value(QStringLiteral("id")) == QLatin1String("7") ? marker : nullptr;
    });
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
    ASSERT_EQ(m.clearers().size(), 2u);
    EXPECT_EQ(m.clearers()[0].name, "SupportController");
    EXPECT_EQ(m.clearers()[1].name, "notifications");
    for (const auto& c : m.clearers())
        c.clear();
    for (const auto& h : m.startHooks())
        h();
    EXPECT_EQ(ran, (QStringList{"support", "notifications", "hook"}));
}
