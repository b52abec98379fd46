/*
 * Drives the settings page and the support page against a fixture HTTP server and checks the
 * widgets, the requests that reached the server and the router's location. The settings tests
 * build a session first, point HTTP at its server and make a router the root, and only then create
 * the page; on the way out the page goes before the root router is cleared. Server answers come in
 * through the event loop, so the tests spin it, for a fixed time or until a condition holds,
 * before looking at results that depend on them. Counting recorded requests is how they show that
 * something loaded or was sent exactly once.
 */
#include "app/page_factory.h"
#include "lookups/api/lookups_api_service.h"
#include "support_fixture.h"
#include "account/controllers/notification_preferences_controller.h"
#include "account/screens/notification_settings_page.h"
#include "account/screens/settings_page.h"
#include "agent_portal/screens/payment_channels_view.h"
#include "app/router_outlet.h"
#include "banking/api/agent_banking_api_service.h"
#include "auth/api/auth_api_service.h"
#include "auth/auth_test_support.h"
#include "foundation/http/http_helper.h"
#include "foundation/i18n/language_controller.h"
#include "foundation/storage/local_store.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "realtime/api/notification_api_service.h"
#include "support/api/support_api_service.h"
#include "support/controllers/support_controller.h"
#include "support/screens/support_screen.h"
#include "support/fixture_answers.h"
#include "support/test_app.h"
#include "ui/dialogs/modal_host.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <optional>

namespace {

TEST(SettingsScreen, SectionFromLocationAndPrimaryAdminGuard)
{
    authtest::Session session;
    QJsonObject user = authtest::userJson();
    user.insert(QStringLiteral("role"), QStringLiteral("Manager"));
    session.auth->setCurrentUser(User::fromJson(user));
    DefaultBaseUrlAt backEnd(session.server);
    fixture::answerPortalSettings(session.server);
    RouterDelegate router(QStringLiteral("/settings/payment-channels"));
    RouterDelegate::setRoot(&router);
    {
        // The context names "/settings" while the router stands at "/settings/payment-channels",
        // so the notice can only appear if the page takes its section from the router. The inner
        // block destroys the page while the router is still the root.
        Settings page(PageFactory::contextFor(QStringLiteral("/settings")));
        spinFor(20);
        auto* only = page.findChild<QLabel*>(QStringLiteral("primaryAdminOnly"));
        ASSERT_NE(only, nullptr);
        EXPECT_EQ(only->text(), "Only the primary administrator can access this section.");
        // No outlet is involved here: the same page object has to follow the router and swap the
        // notice for the list of items.
        router.toNamed(QStringLiteral("/settings"));
        spinFor(20);
        auto* manage = page.findChild<QAbstractButton*>(QStringLiteral("managePaymentChannelsItem"));
        ASSERT_NE(manage, nullptr);
        // The manager sees both agency rows out of reach, and why.
        for (const char* name : {"managePaymentChannelsItem", "paymentIntegrationItem"}) {
            auto* row = page.findChild<QAbstractButton*>(QLatin1String(name));
            ASSERT_NE(row, nullptr) << name;
            EXPECT_TRUE(row->property("outOfReach").toBool()) << name;
            EXPECT_NE(row->graphicsEffect(), nullptr) << name;
            EXPECT_EQ(row->accessibleDescription(), "Only the primary administrator can use this.") << name;
        }
        // The row looks out of reach but must stay enabled, because QAbstractButton::click() does
        // nothing on a disabled button. The click has to end in one error message and leave the
        // location unchanged.
        manage->click();
        ASSERT_TRUE(spinUntil([&] { return session.ui.count("error") == 1; }));
        EXPECT_EQ(session.ui.shown.last().title, "Access Denied");
        EXPECT_EQ(router.currentLocation(), "/settings");
    }
    RouterDelegate::setRoot(nullptr);
}

// The settings page as the shell shows it: the outlet makes a new page for
// every location. Each section loads once, and neither the late portal
// settings nor a changed user record rebuild an open section.
TEST(SettingsScreen, SectionsInTheOutletLoadOnceAndSurviveLateAnswers)
{
    authtest::Session session;
    QJsonObject user = authtest::userJson();
    user.insert(QStringLiteral("is_primary_contact"), true);
    session.auth->setCurrentUser(User::fromJson(user));
    FixtureHttpServer& server = session.server;
    HttpHelper::setDefaultBaseUrlForTesting(server.baseUrl());
    Registry::instance().put(new NotificationApiService(HttpHelper(server.baseUrl())));
    Registry::instance().put(new AgentBankingApiService(HttpHelper(server.baseUrl())));
    Registry::instance().put(new LookupsApiService(HttpHelper(server.baseUrl())));
    const QString portalPath = QStringLiteral("/api/agent/agent-settings/portal");
    const QString channelsPath = portalPath + QStringLiteral("/payment-channels");
    const QString preferencesPath = QStringLiteral("/api/agent/notifications/preferences");
    auto portal = FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"payment_integration_enabled":true}})"));
    // The delay leaves a stretch after each navigation in which the new page exists but its portal
    // settings have not arrived. The payment channels part below depends on it.
    portal.delayMs = 150;
    server.on("GET", portalPath, portal);
    server.on("GET", preferencesPath, FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"preferences":{}}})")));
    server.on("GET", channelsPath, FixtureResponse::json(200, QByteArray(R"({"success":true,"data":[]})")));
    server.on("GET", "/api/agent/banking/banks", FixtureResponse::json(200, QByteArray(R"({"success":true,"data":[{"id":1,"name":"KCB"}]})")));
    // Counts recorded GETs of a path; an empty channel matches any request. The three notification
    // channels share one path and differ only in the query, so if each loads once, the count for
    // "push" is 1 while the count without a channel would be 3.
    auto gets = [&](const QString& path, const QString& channel = {}) {
        int n = 0;
        for (const auto& r : server.requests())
            n += r.method == "GET" && r.path == path && (channel.isEmpty() || r.queryValue(QStringLiteral("channel")) == channel);
        return n;
    };
    RouterDelegate router(QStringLiteral("/settings"));
    RouterDelegate::setRoot(&router);
    {
        QWidget window;
        window.resize(1200, 800);
        auto* outlet = new RouterOutlet(&router, &window);
        (new QVBoxLayout(&window))->addWidget(outlet);
        window.show();
        // Looked up afresh on each call, because the outlet replaces the page on navigation and a
        // kept pointer would refer to the old one. The cast gives null when the current page is
        // not a Settings.
        auto page = [&] { return qobject_cast<Settings*>(outlet->currentPage()); };
        // The page now shown has its portal settings.
        auto answered = [&] { return spinUntil([&] { return page() && page()->paymentIntegrationEnabled(); }); };
        ASSERT_TRUE(answered());

        router.toNamed(QStringLiteral("/settings/notifications"));
        ASSERT_TRUE(answered());
        auto* preferences = page()->findChild<NotificationSettingsPage*>();
        ASSERT_NE(preferences, nullptr);
        ASSERT_TRUE(spinUntil([&] { return !preferences->controller()->loading(); }));
        // Gives a wrongly repeated load time to reach the server, so that the counts below would
        // show it.
        spinFor(50);
        EXPECT_EQ(page()->findChildren<NotificationSettingsPage*>().size(), 1);
        for (const char* channel : {"push", "email", "sms"})
            EXPECT_EQ(gets(preferencesPath, QString::fromLatin1(channel)), 1) << channel;

        // The channel dialog opens before the portal settings answer, and stays.
        router.toNamed(QStringLiteral("/settings/payment-channels"));
        // There is no spin after the navigation, so the outlet must have swapped the page and
        // built the section by the time toNamed returns.
        auto* view = page()->findChild<PaymentChannelsView*>();
        ASSERT_NE(view, nullptr);
        // Makes sure the portal answer is still pending; otherwise the dialog would not be open
        // when it arrives and the case would go untested.
        ASSERT_FALSE(page()->paymentIntegrationEnabled());
        view->showEditDialog(std::nullopt);
        // A QPointer turns null when its widget is deleted, so a rebuilt section shows up as a
        // failed check and not as a dangling pointer. The search starts at the window, which holds
        // the dialog wherever its layer is placed.
        QPointer<QWidget> dialog = window.findChild<QWidget*>(QStringLiteral("paymentChannelDialog"));
        ASSERT_FALSE(dialog.isNull());
        auto* identifier = dialog->findChild<QLineEdit*>(QStringLiteral("identifierField"));
        QTest::keyClicks(identifier, QStringLiteral("123456"));
        ASSERT_TRUE(answered());
        spinFor(50);
        // Also guards the plain identifier pointer, which is valid only while the dialog lives.
        // The typed text below then shows that the form was kept and not filled anew.
        ASSERT_FALSE(dialog.isNull());
        EXPECT_NE(ModalHost::hostOf(dialog), nullptr);
        EXPECT_EQ(identifier->text(), "123456");
        EXPECT_EQ(gets(channelsPath), 1);
        EXPECT_EQ(gets(QStringLiteral("/api/agent/banking/banks")), 1);

        // A new record of the same administrator leaves the section alone; one
        // who may not manage channels gets the notice instead.
        user.insert(QStringLiteral("profile_picture"), QStringLiteral("https://cdn.example/p.png"));
        session.auth->setCurrentUser(User::fromJson(user));
        spinFor(30);
        ASSERT_FALSE(dialog.isNull());
        // The same pointer as before means the view was kept, not replaced by an equal one.
        EXPECT_EQ(page()->findChild<PaymentChannelsView*>(), view);
        EXPECT_EQ(gets(channelsPath), 1);
        // Inserting an existing key replaces its value, so the record that said true until now
        // says false, with the rest of the user unchanged apart from the role.
        user.insert(QStringLiteral("is_primary_contact"), false);
        user.insert(QStringLiteral("role"), QStringLiteral("Manager"));
        session.auth->setCurrentUser(User::fromJson(user));
        // The notice must replace the section on the page already shown, without a navigation and
        // without another request for the channels.
        ASSERT_TRUE(spinUntil([&] { return page()->findChild<QLabel*>(QStringLiteral("primaryAdminOnly")) != nullptr; }));
        EXPECT_EQ(gets(channelsPath), 1);
    }
    RouterDelegate::setRoot(nullptr);
    HttpHelper::setDefaultBaseUrlForTesting(QString());
}

// The settings page shown at "/settings", and the dialog layer an item opens.
struct SettingsOnScreen {
    // Declaration order matters: backEnd takes the session's server, so the session must be built
    // before it and, as members are destroyed in reverse, outlive it.
    authtest::Session session;
    DefaultBaseUrlAt backEnd{session.server};
    RouterDelegate router{QStringLiteral("/settings")};
    // Optional so that the constructor body can prepare the server's answers and the root router
    // first; a plain member would be built before that body runs.
    std::optional<Settings> page;

    SettingsOnScreen()
    {
        fixture::answerPortalSettings(session.server);
        RouterDelegate::setRoot(&router);
        page.emplace(PageFactory::contextFor(QStringLiteral("/settings")));
        page->resize(1200, 800);
        page->show();
        spinFor(20);
    }
    // The page is reset by hand because members are destroyed only after this body, when the root
    // router would already be cleared.
    ~SettingsOnScreen()
    {
        page.reset();
        RouterDelegate::setRoot(nullptr);
    }
    // Clicks the item with this object name, which must exist on the page, and spins until a
    // dialog is on top. The lambda stores each probe in layer, so the caller gets null if no
    // dialog appears in time.
    ModalHost* open(const char* item)
    {
        page->findChild<QAbstractButton*>(QString::fromLatin1(item))->click();
        ModalHost* layer = nullptr;
        spinUntil([&] { return (layer = ModalHost::topDialog(&*page)) != nullptr; });
        return layer;
    }
    // Closes nothing itself: it waits for the top dialog to go and returns false if one is still
    // there when the wait ends.
    bool closes() { return spinUntil([&] { return ModalHost::topDialog(&*page) == nullptr; }); }
};

TEST(SettingsScreen, PasswordItemOpensALayerOfTheWindow)
{
    SettingsOnScreen s;
    Registry::instance().put(new AuthApiService(HttpHelper(s.session.server.baseUrl())));
    // A dialog with a window of its own would raise this count by one; a layer inside the page's
    // window leaves it as it is.
    const int windowsBefore = int(QApplication::topLevelWidgets().size());
    ModalHost* layer = s.open("passwordSecurityItem");
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->content(), nullptr);
    EXPECT_EQ(layer->content()->objectName(), "PasswordSecurityDialog");
    EXPECT_EQ(int(QApplication::topLevelWidgets().size()), windowsBefore);
    layer->content()->findChild<QAbstractButton*>(QStringLiteral("closeButton"))->click();
    EXPECT_TRUE(s.closes());
}

TEST(SettingsScreen, LanguageDialogFollowsTheLanguageAndClosesOnAChoice)
{
    SettingsOnScreen s;
    auto* language = Registry::instance().put(new LanguageController());
    ModalHost* layer = s.open("languageItem");
    ASSERT_NE(layer, nullptr);
    QPointer<QAbstractButton> english = layer->findChild<QAbstractButton*>(QStringLiteral("language_en_US"));
    QPointer<QAbstractButton> swahili = layer->findChild<QAbstractButton*>(QStringLiteral("language_sw_KE"));
    ASSERT_TRUE(english && swahili);
    // On opening, the current language is already fully selected: the selection property runs from
    // 0.0 for unselected to 1.0 for selected, with no easing at the start.
    EXPECT_TRUE(english->isChecked());
    EXPECT_EQ(english->property("selection").toReal(), 1.0);
    EXPECT_EQ(swahili->property("selection").toReal(), 0.0);

    EXPECT_EQ(english->text(), "English");
    EXPECT_EQ(swahili->text(), "Swahili");

    // A change made elsewhere moves the selection, easing rather than jumping,
    // and the titles follow the language.
    runTask(language->changeLanguage(QStringLiteral("sw_KE")));
    EXPECT_EQ(english->text(), "Kiingereza");
    EXPECT_EQ(english->accessibleName(), "Kiingereza");
    EXPECT_EQ(swahili->text(), "Kiswahili");
    EXPECT_EQ(layer->findChild<QLabel*>(QStringLiteral("languageDialogTitle"))->text(), "Lugha");
    EXPECT_TRUE(swahili->isChecked());
    EXPECT_FALSE(english->isChecked());
    // The checked state flips at once while the drawn selection lags behind, so right after the
    // change both values must still be short of their ends. The wait that follows expects them to
    // land exactly on 1.0 and 0.0.
    EXPECT_LT(swahili->property("selection").toReal(), 1.0);
    EXPECT_GT(english->property("selection").toReal(), 0.0);
    ASSERT_TRUE(spinUntil([&] {
        return swahili->property("selection").toReal() == 1.0 && english->property("selection").toReal() == 0.0;
    }));
    // A language change from outside must leave the dialog open; only a choice made in it closes
    // it.
    EXPECT_EQ(ModalHost::topDialog(&*s.page), layer);

    // Choosing an option changes the language, stores it and closes the dialog.
    english->click();
    // Nothing spins between the click and these two checks, so both the current language and the
    // stored one must be updated before click() returns.
    EXPECT_EQ(language->getCurrentLanguageCode(), "en_US");
    EXPECT_EQ(LocalStore::instance().value(QStringLiteral("selected_language")).toString(), "en_US");
    EXPECT_TRUE(s.closes());
}

TEST(SupportScreenTest, ValidationAndOneRequestPerSubmit)
{
    SupportFixture f(QJsonObject{{"contacts", QJsonArray()}, {"tickets", QJsonArray()}});
    FixtureHttpServer& server = f.server;
    auto slow = FixtureResponse::json(201, QByteArray(R"({"success":true})"));
    // Keeps the first POST unanswered while the second click arrives, which is the case the single
    // request count is about.
    slow.delayMs = 150;
    server.on("POST", "/api/agent/support/tickets", slow);
    SupportScreen page;
    auto& controller = f.controller();
    ASSERT_TRUE(spinUntil([&] { return !controller.isLoading(); }));
    page.showReportIssueDialog();
    auto* dialog = page.reportDialog();
    ASSERT_NE(ModalHost::hostOf(dialog), nullptr);
    dialog->findChild<QLineEdit*>(QStringLiteral("subjectField"))->setText(QStringLiteral("  Lift  "));
    // Nine digits between two spaces: 11 characters as typed, but 9 once trimmed. The error below
    // therefore shows that the minimum of 10 applies to the trimmed text.
    dialog->findChild<QPlainTextEdit*>(QStringLiteral("descriptionField"))->setPlainText(QStringLiteral(" 123456789 "));
    auto* submit = dialog->findChild<QPushButton*>(QStringLiteral("submitTicketButton"));
    submit->click();
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("descriptionError"))->text(),
              "Description must be at least 10 characters");
    // Ten digits after trimming, exactly on the limit, so this one must pass.
    dialog->findChild<QPlainTextEdit*>(QStringLiteral("descriptionField"))->setPlainText(QStringLiteral(" 1234567890 "));
    // Forgets the requests recorded so far, so that the counting starts at the submit.
    server.clear();
    submit->click();
    submit->click();
    // The POST alone makes a count of 1, so this also waits for one further request before the
    // recorded ones are examined.
    ASSERT_TRUE(spinUntil([&] { return !controller.isSubmitting() && server.requestCount() >= 2; }));
    // The page's first load may still be answered after the clear, so the POST is found by its method.
    int posts = 0;
    QJsonObject body;
    for (const auto& r : server.requests())
        if (r.method == "POST") {
            ++posts;
            body = r.jsonBody();
        }
    EXPECT_EQ(posts, 1);
    // The subject typed as "  Lift  " and the padded description must go out trimmed. Priority and
    // department were never touched: the first is sent as "medium", the second is left out of the
    // body altogether.
    EXPECT_EQ(body.value("subject").toString(), "Lift");
    EXPECT_EQ(body.value("description").toString(), "1234567890");
    EXPECT_EQ(body.value("priority").toString(), "medium");
    EXPECT_FALSE(body.contains("department"));
    EXPECT_TRUE(dialog->findChild<QLineEdit*>(QStringLiteral("subjectField"))->text().isEmpty());
    // A created ticket closes the layer; the emptied form goes back to the page.
    ASSERT_TRUE(spinUntil([&] { return ModalHost::hostOf(dialog) == nullptr; }));
    // The dialog widget outlives its layer and returns to the page as its child, which is why the
    // plain pointer may still be used here.
    EXPECT_EQ(dialog->parentWidget(), &page);
    EXPECT_EQ(SupportScreen::statusColor("CANCELLED"), "red");
    EXPECT_EQ(SupportScreen::priorityColor("Medium"), "blue");
    // The date comes out day first, so 5 March reads 05/03, and the expected text keeps the 14:07
    // of the UTC input.
    EXPECT_EQ(SupportScreen::ticketDate("2024-03-05T14:07:00Z"), "05/03/2024 14:07");
}

} // namespace
