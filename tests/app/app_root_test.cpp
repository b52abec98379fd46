/*
 * Runs the whole application root against a fixture server and checks mainly that a theme or
 * language switch updates the widgets already on screen instead of replacing them. The AppRoot
 * fixture makes a new, signed-out MyApp for each test; tests that need the shell sign in through
 * session.auth before they navigate. They put state into the widgets, such as typed text, a scroll
 * position or an open dialog, then call switchTheme or switchLanguage and look for the same state
 * again. QPointer variables turn null when their widget is deleted, which exposes a page that was
 * rebuilt.
 */
#include "account/screens/settings_item.h"
#include "account/screens/settings_page.h"
#include "account/screens/user_profile.h"
#include "agent_portal/screens/payment_channels_view.h"
#include "app/main_layout.h"
#include "app/my_app.h"
#include "app/page_factory.h"
#include "app/router_outlet.h"
#include "app_version/screens/app_version_block_screen.h"
#include "financials/screens/financials.h"
#include "landlords/screens/landlords_screen.h"
#include "system_logs/screens/system_logs_page.h"
#include "auth/auth_test_support.h"
#include "auth/screens/login_page.h"
#include "foundation/http/http_helper.h"
#include "foundation/i18n/translations.h"
#include "foundation/router/router_delegate.h"
#include "foundation/storage/local_store.h"
#include "shell/screens/app_bar_custom.h"
#include "support/screens/support_screen.h"
#include "support/test_app.h"
#include "ui/dialogs/modal_host.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/appearance_notifier.h"
#include "ui/theme/theme_controller.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The application root on a fixture back end; nobody signed in at first.
struct AppRoot : ::testing::Test {
    // Declared before app, so the server and the session exist before the application is made.
    authtest::Session session;
    std::unique_ptr<MyApp> app;

    AppRoot()
    {
        // The switches below are kept in the store: each test starts from the defaults.
        LocalStore::instance().erase(QStringLiteral("theme_mode"));
        LocalStore::instance().erase(QStringLiteral("selected_language"));
        // The default address is set before MyApp is constructed, so whatever the application
        // creates already finds the fixture server's address there.
        HttpHelper::setDefaultBaseUrlForTesting(session.server.baseUrl());
        app = std::make_unique<MyApp>();
        app->show();
    }
    ~AppRoot() override
    {
        // The application goes first, while the session and its server still exist; as members
        // they are destroyed only after this body. The default address and the locale outlive the
        // fixture, so they are put back for the next test, which would otherwise start in Swahili.
        app.reset();
        HttpHelper::setDefaultBaseUrlForTesting(QString());
        Translations::setCurrentLocale(QStringLiteral("en_US"));
    }

    // Switches, then waits until the root has applied the switch once more.
    void switchTheme()
    {
        // The count is taken before the switch starts, since a rebuild finished before the reading
        // would never be waited for. The wait asks for exactly one more build, so a count that has
        // already run past it does not pass.
        const int builds = app->buildCount();
        runTask(app->themeController()->setDarkTheme());
        ASSERT_TRUE(spinUntil([&] { return app->buildCount() == builds + 1; }));
    }
    void switchLanguage()
    {
        // Works like switchTheme, but also requires changeLanguage to report success. An ASSERT
        // that fails in either helper only leaves the helper; the calling test goes on.
        const int builds = app->buildCount();
        ASSERT_TRUE(runTask(app->languageController()->changeLanguage(QStringLiteral("sw_KE"))));
        ASSERT_TRUE(spinUntil([&] { return app->buildCount() == builds + 1; }));
    }

    // Renders the widget and reads the colour really painted, which a palette check cannot show
    // for a widget that paints its own ground. The point is in pixels of the grabbed image.
    QColor pixel(QWidget* w, QPoint at) { return w->grab().toImage().pixelColor(at); }
};

// A null root or a missing label gives a text such as "<no loginTitle>", so a failed comparison
// names the missing label instead of crashing.
QString labelText(QWidget* root, const char* name)
{
    auto* label = root ? root->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
    return label ? label->text() : QStringLiteral("<no %1>").arg(QString::fromLatin1(name));
}

// The same lookup for a settings row, whose text comes from SettingsItem::label.
QString itemLabel(QWidget* root, const char* name)
{
    auto* item = root ? root->findChild<SettingsItem*>(QString::fromLatin1(name)) : nullptr;
    return item ? item->label() : QStringLiteral("<no %1>").arg(QString::fromLatin1(name));
}

} // namespace

TEST_F(AppRoot, TheFirstFrameIsBuiltInTheApplicationsFont)
{
    // Read before the event loop has run once: a window made before the
    // application's font is set takes the platform's, and its pages load that
    // font to lay out their texts, to be laid out again when the change arrives.
    ASSERT_NE(app->window(), nullptr);
    EXPECT_EQ(app->window()->font().family(), AppFonts::family());
    auto* login = app->window()->findChild<LoginPage*>();
    ASSERT_NE(login, nullptr);
    // The page is checked besides its window, because the font has to have reached the child
    // widgets by now as well.
    EXPECT_EQ(login->font().family(), AppFonts::family());
    EXPECT_EQ(login->font().pixelSize(), 14);
}

TEST_F(AppRoot, ThemeAndLanguageSwitchesRebuildInPlaceAndKeepThePage)
{
    ASSERT_NE(app->themeController(), nullptr);
    ASSERT_NE(app->languageController(), nullptr);
    // Code that looks the controller up in the registry must get the very object the application
    // uses; switching another one would not reach this root.
    EXPECT_EQ(Registry::instance().tryFind<ThemeController>(), app->themeController());
    // Navigating while signed out keeps the requested location although the login page is shown.
    // The end of the test checks that neither the location nor the history was touched by the
    // switches.
    app->router()->toNamed(QStringLiteral("/agent/tenants"));
    const QStringList history = app->router()->history();

    // Nobody is signed in: the gate shows the login page; the user types.
    QPointer<MainLayout> layout = app->mainLayout();
    ASSERT_NE(layout, nullptr);
    // The guarded pointer tells a kept page from a new one: it turns null on deletion, even if a
    // new page were to land at the same address.
    QPointer<LoginPage> login = qobject_cast<LoginPage*>(layout->content());
    ASSERT_NE(login, nullptr);
    auto* email = login->findChild<QLineEdit*>(QStringLiteral("emailField"));
    ASSERT_NE(email, nullptr);
    // Typed text lives only in the widget here, so a page that was built anew would come up with
    // an empty field.
    QTest::keyClicks(email, QStringLiteral("wanjiru@example.co.ke"));
    EXPECT_EQ(labelText(login, "loginTitle"), "User Login");
    EXPECT_EQ(login->palette().color(QPalette::Window), QColor::fromRgba(0xFFF5F7FA));

    switchTheme();
    EXPECT_EQ(app->mainLayout(), layout.data()) << "the layout is kept";
    // Keeping the old layout is not enough; a second one added beside it would fail here.
    EXPECT_EQ(app->window()->findChildren<MainLayout*>().size(), 1);
    ASSERT_FALSE(login.isNull()) << "the page is kept";
    EXPECT_EQ(layout->content(), login.data());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(login->palette().color(QPalette::Window), QColor::fromRgba(0xFF121212)) << "its colours follow";
    EXPECT_EQ(login->findChild<QLineEdit*>(QStringLiteral("emailField"))->text(), "wanjiru@example.co.ke");
    // A theme switch alone must leave the language as it was.
    EXPECT_EQ(labelText(login, "loginTitle"), "User Login");

    switchLanguage();
    EXPECT_EQ(trKey(QStringLiteral("welcome")), "Karibu!");
    EXPECT_EQ(app->mainLayout(), layout.data());
    ASSERT_FALSE(login.isNull());
    EXPECT_EQ(layout->content(), login.data());
    EXPECT_EQ(labelText(login, "loginTitle"), "Ingia kwa Mtumiaji") << "its texts follow";
    EXPECT_EQ(login->findChild<QLineEdit*>(QStringLiteral("emailField"))->text(), "wanjiru@example.co.ke");
    // The language switch rebuilds too and must not fall back to the light colours, so the dark
    // ground is checked again.
    EXPECT_EQ(login->palette().color(QPalette::Window), QColor::fromRgba(0xFF121212));

    EXPECT_EQ(app->router()->currentLocation(), "/agent/tenants");
    EXPECT_EQ(app->router()->history(), history);
}

TEST_F(AppRoot, TheShellKeepsItsPageAndPlaceWhileTextsAndColoursChange)
{
    // The login answer must be registered before login runs. Only a signed-in user gets past the
    // gate to the shell, which is asserted below before the shell's parts are used.
    session.server.on(QStringLiteral("POST"), QStringLiteral("/api/auth/login"),
                      FixtureResponse::json(200, authtest::signInAnswer(authtest::tokenExpiringIn(3600),
                                                                        QStringLiteral("r"), QStringLiteral("agent_staff"))));
    session.auth->setEmail(QStringLiteral("wanjiru@example.co.ke"));
    session.auth->setPassword(QStringLiteral("Secret#2025"));
    runTask(session.auth->login());
    ASSERT_TRUE(session.auth->isLoggedIn());
    // Short enough for the settings list to scroll.
    app->window()->resize(1280, 420);
    app->router()->toNamed(QStringLiteral("/settings"));

    MainLayout* layout = app->mainLayout();
    ASSERT_EQ(layout->gate(), MainLayout::Gate::Shell);
    QPointer<MainShell> shell = layout->shell();
    QPointer<RouterOutlet> outlet = layout->outlet();
    ASSERT_TRUE(shell && outlet);
    // Ends the page change at once, so that the current page is read in a settled state and no
    // animation is running when pixels and positions are compared.
    outlet->finishTransition();
    QPointer<QWidget> page = outlet->currentPage();
    ASSERT_NE(qobject_cast<Settings*>(page.data()), nullptr);
    AppBarCustom* bar = layout->appBar();
    ASSERT_NE(bar, nullptr);

    // Looks the list up afresh on each call, so it stays valid if the page replaces its contents,
    // and gives null once the page itself is gone.
    auto list = [&] { return page ? page->findChild<QScrollArea*>(QStringLiteral("mainSettings")) : nullptr; };
    // A scroll bar clamps its value to its maximum. Setting 40 before the layout has given it a
    // range above 40 would store a smaller number and spoil the later comparisons.
    ASSERT_TRUE(spinUntil([&] { return list() && list()->verticalScrollBar()->maximum() > 40; }));
    list()->verticalScrollBar()->setValue(40);
    EXPECT_EQ(labelText(page, "settingsTitle"), "Settings");
    EXPECT_EQ(itemLabel(page, "themeItem"), "Light Mode");
    EXPECT_EQ(itemLabel(page, "passwordSecurityItem"), "Password Security");
    // The bar's ground left of the brand chip.
    EXPECT_EQ(pixel(bar, QPoint(4, 4)), QColor(Qt::white));

    switchTheme();
    EXPECT_EQ(layout->shell(), shell.data());
    EXPECT_EQ(layout->outlet(), outlet.data());
    ASSERT_FALSE(page.isNull()) << "the open page is kept";
    EXPECT_EQ(outlet->currentPage(), page.data());
    // The row names the current mode, so its text has to change on a theme switch although the
    // language stays the same.
    EXPECT_EQ(itemLabel(page, "themeItem"), "Dark Mode");
    EXPECT_EQ(pixel(bar, QPoint(4, 4)), QColor::fromRgba(0xFF1E1E1E));
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("settingsTitle"))->palette().color(QPalette::WindowText),
              QColor(Qt::white));
    // The position is waited for, not read once, which allows the page to lay itself out again and
    // return to 40 afterwards.
    EXPECT_TRUE(spinUntil([&] { return list() && list()->verticalScrollBar()->value() == 40; }))
        << "the list stays where it was scrolled to";

    switchLanguage();
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(outlet->currentPage(), page.data());
    EXPECT_EQ(layout->shell(), shell.data());
    EXPECT_EQ(labelText(page, "settingsTitle"), "Mipangilio");
    EXPECT_EQ(itemLabel(page, "passwordSecurityItem"), "Usalama wa Nenosiri");
    // Both switches show in one text: dark mode from the first, Swahili from the second.
    EXPECT_EQ(itemLabel(page, "themeItem"), "Hali ya Giza");
    EXPECT_TRUE(spinUntil([&] { return list() && list()->verticalScrollBar()->value() == 40; }));
    EXPECT_EQ(app->router()->currentLocation(), "/settings");
}

TEST_F(AppRoot, PagesHearOneAnnouncementPerSwitchAfterTheRootHasAppliedIt)
{
    // What a page sees when its hook runs: the new palette and the new language.
    QWidget page;
    // The hook appends what it sees at the moment it runs. The lists thus record both how often it
    // was called and whether the new values were already in place.
    QList<QColor> windows;
    QStringList welcomes;
    onThemeOrLanguageChange(&page, [&] {
        windows << QApplication::palette().color(QPalette::Window);
        welcomes << trKey(QStringLiteral("welcome"));
    });
    // These two count the narrower hooks, each of which must stay silent when the other kind of
    // switch happens.
    int themeOnly = 0, languageOnly = 0;
    onThemeChange(&page, [&] { ++themeOnly; });
    onLanguageChange(&page, [&] { ++languageOnly; });

    switchTheme();
    // switchTheme returns as soon as the build count has moved. The extra spin gives a surplus
    // announcement time to arrive, which would otherwise slip past the checks.
    spinFor(20);
    EXPECT_EQ(windows, (QList<QColor>{QColor(Qt::black)})) << "a mode and a brightness change make one";
    EXPECT_EQ(themeOnly, 1);
    EXPECT_EQ(languageOnly, 0);

    switchLanguage();
    spinFor(20);
    // "Welcome!" was recorded during the theme switch, when English was still active, and
    // "Karibu!" during the language switch. Two entries in all mean one call for each.
    EXPECT_EQ(welcomes, (QStringList{"Welcome!", "Karibu!"}));
    EXPECT_EQ(themeOnly, 1);
    EXPECT_EQ(languageOnly, 1);

    // The language already shown, chosen again, still redoes the texts.
    const int builds = app->buildCount();
    ASSERT_TRUE(runTask(app->languageController()->changeLanguage(QStringLiteral("sw_KE"))));
    ASSERT_TRUE(spinUntil([&] { return app->buildCount() == builds + 1; }));
    EXPECT_EQ(languageOnly, 2);
}

TEST_F(AppRoot, SupportProfileChannelsAndVersionScreensRecolourInPlace)
{
    session.server.on(QStringLiteral("POST"), QStringLiteral("/api/auth/login"),
                      FixtureResponse::json(200, authtest::signInAnswer(authtest::tokenExpiringIn(3600),
                                                                        QStringLiteral("r"), QStringLiteral("agent_staff"))));
    session.auth->setEmail(QStringLiteral("wanjiru@example.co.ke"));
    session.auth->setPassword(QStringLiteral("Secret#2025"));
    runTask(session.auth->login());
    ASSERT_TRUE(session.auth->isLoggedIn());
    // The support page is the one opened through the router, so it is checked inside the outlet;
    // the other three stand in a window of their own.
    app->router()->toNamed(QStringLiteral("/support"));
    MainLayout* layout = app->mainLayout();
    ASSERT_EQ(layout->gate(), MainLayout::Gate::Shell);
    QPointer<RouterOutlet> outlet = layout->outlet();
    ASSERT_TRUE(outlet);
    outlet->finishTransition();
    QPointer<SupportScreen> support = qobject_cast<SupportScreen*>(outlet->currentPage());
    ASSERT_NE(support, nullptr);
    support->showReportIssueDialog();
    auto* subject = support->reportDialog()->findChild<QLineEdit*>(QStringLiteral("subjectField"));
    ASSERT_NE(subject, nullptr);
    // The unsent subject is the state to be preserved: closing or remaking the form would lose it.
    QTest::keyClicks(subject, QStringLiteral("Receipt missing"));

    // The profile, the channel list and the version block appear outside the
    // outlet as well: each one is checked where it stands.
    QWidget others;
    auto* column = new QVBoxLayout(&others);
    QPointer<UserProfile> profile = new UserProfile();
    QPointer<PaymentChannelsView> channels = new PaymentChannelsView();
    QPointer<AppVersionBlockScreen> block = new AppVersionBlockScreen(nullptr);
    // Adding them to the layout makes the three widgets children of the window, which deletes them
    // when the test ends. The casts give the braced list one common element type.
    for (QWidget* w : {static_cast<QWidget*>(profile), static_cast<QWidget*>(channels), static_cast<QWidget*>(block)})
        column->addWidget(w);
    others.resize(1280, 2000);
    others.show();

    // Pairs a page with the object name of its title label, so the same colour check can run over
    // all four. The pointer is guarded to reveal a page deleted by a switch.
    struct Shown {
        QPointer<QWidget> page;
        const char* title;
    };
    const Shown shown[] = {{support.data(), "supportTitle"}, {profile.data(), "profileTitle"},
                           {channels.data(), "listTitle"}, {block.data(), "blockTitle"}};
    // A missing page or label gives an invalid colour, which does not equal the theme's, so the
    // comparison fails without a crash.
    auto titleColour = [](QWidget* page, const char* name) {
        auto* label = page ? page->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
        return label ? label->palette().color(QPalette::WindowText) : QColor();
    };
    // Read before the switch, because current() gives the dark set afterwards.
    const QColor light = ThemeController::current().textPrimary;
    for (const Shown& s : shown)
        EXPECT_EQ(titleColour(s.page, s.title), light) << s.title;

    // The page, the form and the typed subject are checked together after each switch. A failed
    // ASSERT leaves only this lambda, so the colour checks after it still run.
    auto stillThere = [&] {
        ASSERT_EQ(outlet->currentPage(), support.data()) << "the open page is kept";
        EXPECT_NE(ModalHost::hostOf(support->reportDialog()), nullptr) << "the open form is kept";
        EXPECT_EQ(subject->text(), "Receipt missing");
        for (const Shown& s : shown)
            ASSERT_FALSE(s.page.isNull()) << s.title;
    };
    switchTheme();
    stillThere();
    const QColor dark = ThemeController::current().textPrimary;
    // If both themes had the same text colour, the checks that follow would pass without any
    // recolouring.
    ASSERT_NE(dark, light);
    for (const Shown& s : shown)
        EXPECT_EQ(titleColour(s.page, s.title), dark) << s.title << " follows the theme";

    switchLanguage();
    stillThere();
    // After the language switch the expected colour is still the dark one.
    for (const Shown& s : shown)
        EXPECT_EQ(titleColour(s.page, s.title), dark) << s.title;
}

TEST_F(AppRoot, BusinessPagesAndAnOpenChannelDialogFollowASwitchInPlace)
{
    session.server.on(QStringLiteral("POST"), QStringLiteral("/api/auth/login"),
                      FixtureResponse::json(200, authtest::signInAnswer(authtest::tokenExpiringIn(3600),
                                                                        QStringLiteral("r"), QStringLiteral("agent_staff"))));
    session.auth->setEmail(QStringLiteral("wanjiru@example.co.ke"));
    session.auth->setPassword(QStringLiteral("Secret#2025"));
    runTask(session.auth->login());
    ASSERT_TRUE(session.auth->isLoggedIn());

    QWidget host;
    auto* column = new QVBoxLayout(&host);
    // Kept under its own type besides the case list, because the dialog is opened through the
    // view's own method.
    QPointer<PaymentChannelsView> channels = new PaymentChannelsView();
    // One page with the field and label picked from it. They are found before the switch and held
    // by guarded pointers, so afterwards the very same widgets are examined.
    struct Case {
        const char* name;
        QPointer<QWidget> page;
        QPointer<QWidget> scope; // where the typed field and the coloured label are looked for
        QPointer<QLineEdit> field;
        QPointer<QLabel> label;
        bool typed = true; // false: the page shows no field until a section is opened
    };
    // The channel dialog has to stay the last entry, because cases.back() is used to set its scope
    // and to check that it is still open.
    std::vector<Case> cases = {
        {"landlords", new LandlordsScreen(), {}, {}, {}},
        {"banking", new Financials(PageFactory::contextFor(QStringLiteral("/agent/financials/banking"))), {}, {}, {}, false},
        {"system logs", new SystemLogs(), {}, {}, {}},
        {"channel dialog", channels.data(), {}, {}, {}},
    };
    for (Case& c : cases)
        column->addWidget(c.page);
    host.resize(1280, 3600);
    host.show();
    channels->showEditDialog(std::nullopt);
    // The search for a field and a label is narrowed to the dialog, so that widgets of the channel
    // list behind it are not picked.
    cases.back().scope = host.findChild<QWidget*>(QStringLiteral("paymentChannelDialog"));
    ASSERT_TRUE(cases.back().scope);

    const QColor light = ThemeController::current().textPrimary;
    for (Case& c : cases) {
        // The first three cases have no scope of their own and are searched as whole pages.
        QWidget* scope = c.scope ? c.scope.data() : c.page.data();
        // A shown field if there is one; otherwise one on a sub-tab not shown yet.
        for (bool shownOnly : {true, false})
            for (QLineEdit* f : scope->findChildren<QLineEdit*>())
                if (!c.field && (!shownOnly || f->isVisibleTo(scope)) && !f->isReadOnly())
                    c.field = f;
        // Works in both directions: a page expected to have a field must have one, and the banking
        // page must have none, not even a hidden one.
        ASSERT_EQ(!c.field.isNull(), c.typed) << c.name << " has a field to type in";
        // A visible field gets real key events; a hidden one has the text inserted directly. The
        // empty branch is for the page without a field.
        if (!c.field)
            ;
        else if (c.field->isVisibleTo(scope))
            QTest::keyClicks(c.field, QStringLiteral("Kamau"));
        else
            c.field->insert(QStringLiteral("Kamau"));
        // WA_SetPalette marks a widget that was given a palette of its own. Only such a label is
        // useful here: its colour was set explicitly and has to be set again on a switch, while
        // others could simply inherit the new one.
        for (QLabel* l : scope->findChildren<QLabel*>())
            if (l->testAttribute(Qt::WA_SetPalette) && l->palette().color(QPalette::WindowText) == light) {
                c.label = l;
                break;
            }
        ASSERT_TRUE(c.label) << c.name << " has a label in the theme's text colour";
    }
    // A page without a field answers with the expected text, so the loops below need no special
    // case, and a deleted field answers with a text that cannot match.
    auto typed = [](const Case& c) {
        return !c.typed ? QStringLiteral("Kamau") : c.field ? c.field->text() : QStringLiteral("<field gone>");
    };

    switchTheme();
    const QColor dark = ThemeController::current().textPrimary;
    ASSERT_NE(dark, light);
    for (const Case& c : cases) {
        ASSERT_FALSE(c.page.isNull()) << c.name << " is kept";
        ASSERT_FALSE(c.label.isNull()) << c.name;
        // Tests for containment because a field may have held text before the typing, with the
        // name added to it.
        EXPECT_TRUE(typed(c).contains(QStringLiteral("Kamau"))) << c.name << ": " << typed(c).toStdString();
        EXPECT_EQ(c.label->palette().color(QPalette::WindowText), dark) << c.name << " follows the theme";
    }
    ASSERT_FALSE(cases.back().scope.isNull()) << "the dialog stays open";

    switchLanguage();
    for (const Case& c : cases) {
        ASSERT_FALSE(c.page.isNull()) << c.name << " is kept";
        EXPECT_TRUE(typed(c).contains(QStringLiteral("Kamau"))) << c.name;
        // The labels found before the first switch must survive the second one as well, still in
        // the dark colour.
        ASSERT_FALSE(c.label.isNull()) << c.name;
        EXPECT_EQ(c.label->palette().color(QPalette::WindowText), dark) << c.name << " is not coloured twice";
    }
}
