/*
 * Drives the forgot-password and reset-password dialogs through a login screen whose requests are
 * answered by a fixture HTTP server. DialogsTest holds the screen and finds fields and buttons by
 * object name in the topmost dialog, so a dialog must be open before those helpers are used.
 * Replies and closings arrive later, so the tests spin the event loop until a state is reached.
 * The main path runs from the forgot dialog, whose reply names the user, to the reset dialog,
 * whose request carries that user on; the controller holds typed values between openings.
 */
#include "login_test_support.h"

#include "auth/screens/forgot_password_dialog.h"
#include "foundation/async.h"
#include "auth/screens/reset_password_dialog.h"
#include "auth/screens/sign_in_controls.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/card.h"

#include <gtest/gtest.h>

using namespace logintest;

namespace {

struct DialogsTest : ::testing::Test {
    // ASSERT_TRUE returns from this helper alone when the dialog fails to appear; the calling test
    // would carry on.
    void openForgot()
    {
        s.press("forgotPasswordButton");
        ASSERT_TRUE(spinUntil([&] { return s.dialog<ForgotPasswordDialog>() != nullptr; }));
    }
    // Looks in whichever dialog is on top, so the same call serves both dialogs. It needs an open
    // dialog, and gives null for a name that dialog does not have.
    QLineEdit* field(const QString& name) const { return s.topDialog()->findChild<QLineEdit*>(name); }
    BusyButton* button(const QString& name) const { return s.topDialog()->findChild<BusyButton*>(name); }
    // Clears first, so the text replaces what the field held, then sends key events to the field
    // as typing would.
    void fill(const QString& name, const QString& text) const
    {
        QLineEdit* f = field(name);
        f->clear();
        QTest::keyClicks(f, text);
    }
    LoginScreen s;
};

TEST_F(DialogsTest, ForgotPasswordFailureKeepsTheDialogAndTheAddress)
{
    auto failing = FixtureResponse::json(404, QJsonObject{{"success", false}, {"message", "No account uses that address"}});
    // The delay keeps the request running long enough to look at the busy button and to press Esc
    // meanwhile.
    failing.delayMs = 150;
    s.server().on("POST", "/api/auth/forgot-password", failing);
    openForgot();
    // Nothing typed: the controller's check, no request.
    button("sendResetCodeButton")->click();
    ASSERT_TRUE(spinUntil([&] { return s.session.ui.count("error") == 1; }));
    EXPECT_EQ(s.session.ui.shown.last().message, "Please fill in your email address");
    EXPECT_EQ(s.server().requestCount(), 0);

    // The surrounding blanks are deliberate: the request must carry the trimmed address, while the
    // field and the controller keep the text exactly as typed.
    fill("forgotEmailField", " wanjiru@example.co.ke ");
    EXPECT_EQ(field("forgotEmailField")->accessibleName(), "Email");
    button("sendResetCodeButton")->click();
    ASSERT_TRUE(spinUntil([&] { return s.auth().isSubmittingForgotPassword(); }));
    EXPECT_TRUE(button("sendResetCodeButton")->isBusy());
    EXPECT_FALSE(button("sendResetCodeButton")->isEnabled());
    QTest::keyClick(field("forgotEmailField"), Qt::Key_Escape); // not while the request runs
    EXPECT_NE(s.dialog<ForgotPasswordDialog>(), nullptr);
    ASSERT_TRUE(spinUntil([&] { return !s.auth().isSubmittingForgotPassword(); }));
    EXPECT_EQ(s.server().lastRequest().jsonBody().value("email").toString(), "wanjiru@example.co.ke");
    EXPECT_EQ(s.session.ui.shown.last().message, "No account uses that address");
    EXPECT_EQ(s.session.ui.shown.last().title, "Failed");
    // A close that was merely queued gets 30 ms to happen, so the next check proves that the
    // dialog really stays open after the refusal.
    spinFor(30);
    ASSERT_NE(s.dialog<ForgotPasswordDialog>(), nullptr);
    EXPECT_EQ(field("forgotEmailField")->text(), " wanjiru@example.co.ke ");
    EXPECT_TRUE(button("sendResetCodeButton")->isEnabled());

    // Esc is a step back: the dialog closes and the address stays for the next time.
    QTest::keyClick(field("forgotEmailField"), Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return s.topDialog() == nullptr; }));
    EXPECT_EQ(s.auth().forgotEmail(), " wanjiru@example.co.ke ");
    openForgot();
    EXPECT_EQ(field("forgotEmailField")->text(), " wanjiru@example.co.ke ");

    // Cancel empties the address; reopening shows the controller's value.
    QTest::mouseClick(s.topDialog()->findChild<QPushButton*>("forgotCancelButton"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return s.topDialog() == nullptr; }));
    EXPECT_TRUE(s.auth().forgotEmail().isEmpty());
    // Set on the controller and not typed, so the text seen after reopening can have come from
    // nowhere else.
    s.auth().setForgotEmail("kept@example.co.ke");
    openForgot();
    EXPECT_EQ(field("forgotEmailField")->text(), "kept@example.co.ke");
}

TEST_F(DialogsTest, ForgotThenResetMainPath)
{
    s.server().on("POST", "/api/auth/forgot-password",
                  FixtureResponse::json(200, QJsonObject{{"success", true},
                                                         {"data", QJsonObject{{"userId", 7}, {"userType", "tenant"},
                                                                              {"message", "Code sent"}}}}));
    // Counts the reset requests that reach the server. The handler captures it by reference and
    // picks its reply by it: 400 for the first, 200 from the second on.
    int resets = 0;
    s.server().on("POST", "/api/auth/reset-password", [&](const RecordedRequest&) {
        // The first attempt fails (expired code), the second succeeds.
        return ++resets == 1 ? FixtureResponse::json(400, QJsonObject{{"message", "The code has expired"}})
                             : FixtureResponse::json(200, QJsonObject{{"success", true}});
    });
    openForgot();
    fill("forgotEmailField", "tenant@example.co.ke");
    button("sendResetCodeButton")->click();
    ASSERT_TRUE(spinUntil([&] { return s.dialog<ResetPasswordDialog>() != nullptr; }));
    EXPECT_EQ(s.session.ui.messages("success").last(), "Code sent");
    EXPECT_EQ(s.session.ui.shown.last().title, "code_sent");
    EXPECT_EQ(ModalHost::openHosts(s.window.get()).size(), 1); // the forgot dialog has closed

    // Empty fields: the controller's message, dialog and text kept.
    fill("resetCodeField", "123456");
    button("resetPasswordButton")->click();
    ASSERT_TRUE(spinUntil([&] { return s.session.ui.count("error") == 1; }));
    EXPECT_EQ(s.session.ui.shown.last().message, "Please fill in all fields");
    EXPECT_EQ(field("resetCodeField")->text(), "123456");
    EXPECT_EQ(field("newPasswordField")->echoMode(), QLineEdit::Password);

    fill("newPasswordField", "new secret");
    fill("confirmPasswordField", "new secret");
    button("resetPasswordButton")->click();
    // The counter rises while the server is still making its reply, so the wait also needs the
    // controller to have finished with that reply.
    ASSERT_TRUE(spinUntil([&] { return resets == 1 && !s.auth().isSubmittingResetPassword(); }));
    EXPECT_EQ(s.session.ui.shown.last().message, "The code has expired");
    ASSERT_NE(s.dialog<ResetPasswordDialog>(), nullptr);
    EXPECT_EQ(field("newPasswordField")->text(), "new secret");

    // Nothing is typed again: the second attempt succeeds with the entries that were kept after
    // the failure.
    button("resetPasswordButton")->click();
    ASSERT_TRUE(spinUntil([&] { return s.topDialog() == nullptr; }));
    // The user id 7 and the type "tenant" were never entered; they come from the forgot-password
    // reply and must be carried into the reset request.
    const QJsonObject body = s.server().lastRequest().jsonBody();
    EXPECT_EQ(body.value("code").toString(), "123456");
    EXPECT_EQ(body.value("newPassword").toString(), "new secret");
    EXPECT_EQ(body.value("userId").toInt(), 7);
    EXPECT_EQ(body.value("userType").toString(), "tenant");
    EXPECT_EQ(s.session.ui.messages("success").last(), "Password reset successful. You can now login.");
    // Success empties the controller's values, so neither the code, the password nor the address
    // shows up at the next opening.
    EXPECT_TRUE(s.auth().resetCode().isEmpty());
    EXPECT_TRUE(s.auth().newPassword().isEmpty());
    EXPECT_TRUE(s.auth().forgotEmail().isEmpty());
}

TEST_F(DialogsTest, ResetDialogWaitsForTheCodeSentMessage)
{
    // With the real dialogs installed the "code sent" message comes first and
    // the reset dialog follows once it is closed.
    UiBridge::install(DialogUtils::bridge());
    s.server().on("POST", "/api/auth/forgot-password",
                  FixtureResponse::json(200, QJsonObject{{"success", true},
                                                         {"data", QJsonObject{{"userId", 7}, {"userType", "tenant"}}}}));
    openForgot();
    fill("forgotEmailField", "tenant@example.co.ke");
    button("sendResetCodeButton")->click();
    // A dialog on top that is not the forgot dialog is the message; the reset dialog must not
    // exist yet at this point.
    ASSERT_TRUE(spinUntil([&] { return s.topDialog() && s.dialog<ForgotPasswordDialog>() == nullptr; }));
    EXPECT_EQ(s.dialog<ResetPasswordDialog>(), nullptr);
    s.topDialog()->finish(ModalHost::Accepted);
    ASSERT_TRUE(spinUntil([&] { return s.dialog<ResetPasswordDialog>() != nullptr; }));
    // Esc closes it and keeps what was typed; Cancel empties the three fields.
    fill("resetCodeField", "99");
    QTest::keyClick(field("resetCodeField"), Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return s.topDialog() == nullptr; }));
    EXPECT_EQ(s.auth().resetCode(), "99");
    // Opened directly, without asking for a new code, to show that the typed "99" was held by the
    // controller and not by the closed dialog.
    fireAndForget(ResetPasswordDialog::open(&s.auth(), s.window.get()), QStringLiteral("test"));
    ASSERT_TRUE(spinUntil([&] { return s.dialog<ResetPasswordDialog>() != nullptr; }));
    EXPECT_EQ(field("resetCodeField")->text(), "99");
    QTest::mouseClick(s.topDialog()->findChild<QPushButton*>("resetCancelButton"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return s.topDialog() == nullptr; }));
    EXPECT_TRUE(s.auth().resetCode().isEmpty());
    // Puts the recording bridge back in place of the real dialogs installed at the start of this
    // test.
    UiBridge::install(&s.session.ui);
}

TEST_F(DialogsTest, CardsStayWhiteOnTheDarkTheme)
{
    Registry::instance().put(new ThemeController());
    // The theme is switched before the dialog is built, so the card is created while dark is the
    // current theme.
    runTask(Registry::instance().find<ThemeController>().setDarkTheme());
    ASSERT_TRUE(ThemeController::currentIsDark());
    openForgot();
    auto* card = s.topDialog()->findChild<Card*>("ForgotPasswordDialogCard");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->fill(), QColor(Qt::white));
}

} // namespace
