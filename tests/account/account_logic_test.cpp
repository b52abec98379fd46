/*
 * Checks the account rules and controllers without their pages: password validation and saving,
 * the code step with its countdown, role and section rules, and notification preferences. The
 * controllers talk through real API services to a fixture server whose answers the tests script,
 * while a recording bridge collects the messages shown to the user. Registering a route again
 * replaces its answer, which is how one test moves from refusal to success. Tasks are run to their
 * end with runTask; saves started by a toggle hand back no task and are awaited with spinUntil.
 */
#include "account/account_timings.h"
#include "foundation/config/durations.h"
#include "account/controllers/notification_preferences_controller.h"
#include "account/controllers/password_change_controller.h"
#include "account/controllers/settings_rules.h"
#include "app/feature_modules.h"
#include "auth/api/auth_api_service.h"
#include "realtime/api/notification_api_service.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Malformed JSON gives an empty object, so a broken literal shows up as missing fields.
QJsonObject parse(const QByteArray& text) { return QJsonDocument::fromJson(text).object(); }

// Outer spaces count as part of a password: " abc123 " reaches the eight characters only with
// them, and a trailing space in the confirmation is a mismatch. Eight spaces alone still count as
// nothing entered.
TEST(PasswordChange, ValidationTakesPasswordsAsTyped)
{
    // Inputs first, then the message expected for each field; an empty string means no message.
    struct Case {
        const char *current, *next, *confirm;
        const char *currentError, *newError, *confirmError;
    };
    const Case cases[] = {
        {"", "", "", "Please enter your current password", "Please enter a new password", "Please confirm your new password"},
        {"old", "        ", "        ", "", "Please enter a new password", "Please confirm your new password"},
        {"old", "short", "short", "", "Password must be at least 8 characters", ""},
        {"old", " abc123 ", " abc123 ", "", "", ""},
        {"old", "abc12345", "abc12345 ", "", "", "Passwords do not match"},
    };
    for (const Case& c : cases) {
        const auto e = PasswordChangeController::validate(c.current, c.next, c.confirm);
        EXPECT_EQ(e.current, c.currentError) << c.next;
        EXPECT_EQ(e.newPassword, c.newError) << c.next;
        EXPECT_EQ(e.confirm, c.confirmError) << c.next;
    }
}

// Walks one controller through three saves: the password refused, the code refused, then both
// accepted. What a failure must keep is checked before the next save relies on it.
TEST(PasswordChange, SendsExactlyAsTypedAndHandlesTheCodeStep)
{
    FixtureHttpServer server;
    RecordingUiBridge ui;
    AuthApiService api{HttpHelper(server.baseUrl())};
    PasswordChangeController controller(&api);
    // Edit mode is switched on by hand so that the later isEditing checks have something to show.
    controller.setEditing(true);
    controller.currentPassword = QStringLiteral(" old pass ");
    controller.newPassword = controller.confirmPassword = QStringLiteral(" new pass 1 ");

    server.on("POST", "/api/auth/change-password",
              FixtureResponse::json(400, parse(R"({"success":false,"message":"Current password is incorrect"})")));
    EXPECT_FALSE(runTask(controller.savePassword()));
    // An ASSERT, because shown.last() below needs an entry.
    ASSERT_EQ(ui.count("error"), 1);
    EXPECT_EQ(ui.shown.last().title, "Error");
    EXPECT_EQ(controller.newPassword, " new pass 1 "); // the form keeps its values
    EXPECT_FALSE(controller.isLoading());
    const QJsonObject body = server.lastRequest().jsonBody();
    EXPECT_EQ(body.value("oldPassword").toString(), " old pass ");
    EXPECT_EQ(body.value("newPassword").toString(), " new pass 1 ");

    server.on("POST", "/api/auth/change-password",
              FixtureResponse::json(200, parse(R"({"success":true,"data":{"mfaRequired":true}})")));
    QString askedFor;
    // Takes the place of the code dialog: it verifies a fixed code at once, and its result decides
    // what savePassword returns.
    controller.setVerificationPrompt([&](QString email) -> QCoro::Task<bool> {
        askedFor = email;
        co_return co_await controller.verifyCode(QStringLiteral("123456"));
    });
    server.on("POST", "/api/auth/verify-mfa-change-password", FixtureResponse::json(400, parse(R"({"success":false})")));
    EXPECT_FALSE(runTask(controller.savePassword()));
    // The server's answer names no email, so the prompt receives this general wording.
    EXPECT_EQ(askedFor, "your email");
    EXPECT_EQ(ui.shown.last().title, "Verification Failed");
    EXPECT_TRUE(controller.isEditing());

    server.on("POST", "/api/auth/verify-mfa-change-password",
              FixtureResponse::json(200, parse(R"({"success":true,"data":{}})")));
    // The second attempt sends both requests again, so the last one recorded is the verification
    // with its code.
    EXPECT_TRUE(runTask(controller.savePassword()));
    EXPECT_EQ(server.lastRequest().jsonBody().value("code").toString(), "123456");
    EXPECT_EQ(ui.messages("success"), QStringList{"Password updated successfully"});
    // Success leaves edit mode and empties the passwords, the reverse of both failures above.
    EXPECT_FALSE(controller.isEditing());
    EXPECT_TRUE(controller.newPassword.isEmpty());
}

TEST(PasswordChange, CodeDialogCountdownAndResend)
{
    // With ticks of 2 ms the 120 steps need at least 240 ms instead of two minutes. The override
    // object is held until the test ends.
    Durations values = Durations::current();
    values.of<AccountTimings>().passwordChangeResendTick = std::chrono::milliseconds(2);
    const auto shortTicks = Durations::overrideForTesting(values);
    int verifies = 0, resends = 0;
    PasswordChangeMfaState state(
        QStringLiteral("a@b.c"),
        [&](QString) -> QCoro::Task<bool> {
            ++verifies;
            co_return false;
        },
        [&]() -> QCoro::Task<void> {
            ++resends;
            co_return;
        });
    // Counted from the start: the ticks run on while the code is checked below.
    QSignalSpy ticks(&state, &PasswordChangeMfaState::countdownChanged);
    state.startTimer();
    // The countdown has just begun, so this request must not reach the resend callback.
    runTask(state.handleResend());
    EXPECT_EQ(resends, 0); // not offered yet
    // Letters are dropped, and the four digits left are too few for handleVerify to send.
    state.setCode(QStringLiteral("12ab34"));
    EXPECT_EQ(state.code(), "1234");
    runTask(state.handleVerify());
    EXPECT_EQ(verifies, 0);
    // Cut to six digits. Reaching six starts the check by itself, as no handleVerify call follows.
    state.setCode(QStringLiteral("1234567"));
    EXPECT_EQ(state.code(), "123456");
    // The counter rises before the refusal has been dealt with, so the wait covers isVerifying as
    // well.
    ASSERT_TRUE(spinUntil([&] { return verifies == 1 && !state.isVerifying(); }));
    EXPECT_EQ(state.code(), "123456"); // kept after a refusal

    ASSERT_TRUE(spinUntil([&] { return state.canResend(); }));
    EXPECT_EQ(state.countdown(), 0);
    // One signal per step from 119 down to 0; setting the start value of 120 adds none.
    EXPECT_EQ(ticks.count(), 120);
    runTask(state.handleResend());
    EXPECT_EQ(resends, 1);
    EXPECT_FALSE(state.canResend());
    EXPECT_EQ(state.countdown(), 120);
    EXPECT_TRUE(state.code().isEmpty());
}

TEST(SettingsRules, RolesGuardAndSections)
{
    auto user = [](const char* json) { return std::optional<User>(User::fromJson(parse(json))); };
    // No user reads as "User". A role that is present but empty is returned as it is, while absent
    // role and job title fall through to the department, ahead of the user type.
    EXPECT_EQ(SettingsRules::extractUserRole(std::nullopt), "User");
    EXPECT_EQ(SettingsRules::extractUserRole(user(R"({"role":"","job_title":"","department":"Ops"})")), "");
    EXPECT_EQ(SettingsRules::extractUserRole(user(R"({"department":"Ops","user_type":"agent_staff"})")), "Ops");
    // Outer spaces and case do not matter for the role, and "super_admin" passes the guard below
    // too. A primary contact qualifies with another role.
    EXPECT_TRUE(SettingsRules::isPrimaryAdmin(user(R"({"role":"  Super Admin ","is_primary_contact":false})")));
    EXPECT_TRUE(SettingsRules::isPrimaryAdmin(user(R"({"role":"Manager","is_primary_contact":true})")));
    EXPECT_FALSE(SettingsRules::isPrimaryAdmin(std::nullopt));

    RecordingUiBridge ui;
    EXPECT_FALSE(runTask(SettingsRules::guardPrimaryAdminAccess(user(R"({"role":"Manager"})"))));
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_EQ(ui.shown.first().title, "Access Denied");
    EXPECT_EQ(ui.shown.first().message,
              "Access denied to your role: Manager. Only the primary administrator can access this section.");
    EXPECT_TRUE(runTask(SettingsRules::guardPrimaryAdminAccess(user(R"({"role":"super_admin"})"))));
    // Still one message: granted access shows nothing.
    EXPECT_EQ(ui.shown.size(), 1);

    using S = SettingsRules::Section;
    // The settings route's own match among its hosted routes.
    auto section = [](const char* location) { return SettingsRules::sectionForLocation(AppPages::match(location).hosted()); };
    // A trailing slash or a deeper path stays in its section, and payment channels are recognised
    // with a hyphen or an underscore.
    EXPECT_EQ(section("/settings"), S::Main);
    EXPECT_EQ(section("/settings/"), S::Main);
    EXPECT_EQ(section("/settings/notifications"), S::Notifications);
    EXPECT_EQ(section("/settings/notifications/x"), S::Notifications);
    EXPECT_EQ(section("/settings/payment-channels"), S::PaymentChannels);
    EXPECT_EQ(section("/settings/payment_channels"), S::PaymentChannels);
    EXPECT_EQ(section("/settings/other"), S::Other);
    EXPECT_EQ(SettingsRules::titleForSection(section("/settings/payment-channels")), "Manage Payment Channels");
    EXPECT_EQ(SettingsRules::titleForSection(section("/settings/other")), "Settings");
    EXPECT_EQ(SettingsRules::titleForSection(S::Main), "Settings");

    // JSON true and the number 1 switch the integration on; the same values as strings do not, and
    // an absent key means off.
    for (auto [json, on] : {std::pair{R"({"payment_integration_enabled":true})", true},
                            std::pair{R"({"payment_integration_enabled":1})", true},
                            std::pair{R"({"payment_integration_enabled":"true"})", false},
                            std::pair{R"({"payment_integration_enabled":"1"})", false},
                            std::pair{R"({"payment_integration_enabled":0})", false}, std::pair{"{}", false}})
        EXPECT_EQ(SettingsRules::paymentIntegrationEnabled(parse(json)), on) << json;
}

struct PrefsFixture {
    // Declared first because the API service below is built from the server's address.
    FixtureHttpServer server;
    RecordingUiBridge ui;
    NotificationApiService api{HttpHelper(server.baseUrl())};
    const QString path = QStringLiteral("/api/agent/notifications/preferences");
};

TEST(NotificationPreferences, FailedChannelSendsNothing)
{
    PrefsFixture f;
    // Fails the email channel alone. The other two answer with one known category switched off and
    // one key the controller's categories lack.
    f.server.on("GET", f.path, [](const RecordedRequest& r) {
        if (r.queryValue("channel") == "email")
            return FixtureResponse::json(500, parse(R"({"message":"Server down"})"));
        return FixtureResponse::json(200, parse(R"({"success":true,"data":{"preferences":{"tenant_payments":false,"other":true}}})"));
    });
    NotificationPreferencesController c(&f.api, QStringLiteral("agent_staff"));
    runTask(c.loadPreferences());
    // One request for each of push, email and sms.
    EXPECT_EQ(f.server.requestCount(), 3);
    EXPECT_TRUE(c.channelFailed("email"));
    EXPECT_FALSE(c.channelFailed("push"));
    EXPECT_FALSE(c.value("push", "tenant_payments"));
    // A category the server leaves out counts as on.
    EXPECT_TRUE(c.value("push", "tenant_management"));
    EXPECT_EQ(f.ui.count("error"), 1);
    EXPECT_EQ(f.ui.shown.first().title, "Notifications");

    c.togglePreference("tenant_management", "email", false);
    // Gives a wrongly sent request time to arrive before the count is read.
    spinFor(50);
    EXPECT_EQ(f.server.requestCount(), 3);

    // A retry that loads makes the channel usable again.
    f.server.on("GET", f.path, FixtureResponse::json(200, parse(R"({"success":true,"data":{"preferences":{}}})")));
    runTask(c.retryChannel("email"));
    EXPECT_FALSE(c.channelFailed("email"));
}

TEST(NotificationPreferences, QuickTogglesOfOneChannelRunInOrder)
{
    PrefsFixture f;
    f.server.on("GET", f.path, FixtureResponse::json(200, parse(R"({"success":true,"data":{"preferences":{}}})")));
    f.server.on("PUT", f.path, [](const RecordedRequest& r) {
        QJsonObject data{{"preferences", r.jsonBody().value("preferences")}};
        FixtureResponse answer = FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", data}});
        // The delay keeps the first save running while the next toggles are made.
        answer.delayMs = 100;
        return answer;
    });
    NotificationPreferencesController c(&f.api, QStringLiteral("agent_staff"));
    runTask(c.loadPreferences());
    // Forgets the recorded requests; the routes stay and still answer below.
    f.server.clear();
    c.togglePreference("tenant_management", "email", false);
    c.togglePreference("tenant_management", "email", true); // same switch while saving: ignored
    c.togglePreference("tenant_payments", "email", false);
    // Marked as saving although its request is still waiting behind the first.
    EXPECT_TRUE(c.isSaving("email", "tenant_payments"));
    ASSERT_TRUE(spinUntil([&] { return !c.isSaving("email", "tenant_payments"); }));
    const auto puts = f.server.requests();
    ASSERT_EQ(puts.size(), 2);
    const QJsonObject first = puts.at(0).jsonBody().value("preferences").toObject();
    const QJsonObject second = puts.at(1).jsonBody().value("preferences").toObject();
    // Each save sends the full map of nine categories. The first does not yet hold the queued
    // change; the second is built on the first's result and holds both.
    EXPECT_EQ(first.size(), 9);
    EXPECT_FALSE(first.value("tenant_management").toBool());
    EXPECT_TRUE(first.value("tenant_payments").toBool());
    EXPECT_FALSE(second.value("tenant_management").toBool());
    EXPECT_FALSE(second.value("tenant_payments").toBool());
    EXPECT_FALSE(c.value("email", "tenant_payments"));
    EXPECT_EQ(f.ui.messages("success").first(), "Email Notifications was disabled for Tenant Management.");
}

TEST(NotificationPreferences, FailedSaveKeepsTheFormerValue)
{
    PrefsFixture f;
    f.server.on("GET", f.path, FixtureResponse::json(200, parse(R"({"success":true,"data":{"preferences":{}}})")));
    f.server.on("PUT", f.path, FixtureResponse::json(500, parse(R"({"message":"Nope"})")));
    NotificationPreferencesController c(&f.api, QStringLiteral("tenant"));
    // The number of categories depends on the user type, and an unknown type has none.
    EXPECT_EQ(c.options().size(), 6);
    EXPECT_EQ(NotificationPreferencesController::optionsForUserType(QStringLiteral("landlord")).size(), 5);
    EXPECT_TRUE(NotificationPreferencesController::optionsForUserType(QStringLiteral("guest")).isEmpty());
    runTask(c.loadPreferences());
    c.togglePreference("deposit_updates", "sms", false);
    ASSERT_TRUE(spinUntil([&] { return !c.isSaving("sms", "deposit_updates"); }));
    // The category was on by default, and the refused save leaves it on.
    EXPECT_TRUE(c.value("sms", "deposit_updates"));
    EXPECT_EQ(f.ui.count("error"), 1);
}

} // namespace
