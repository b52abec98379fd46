// Offscreen tests of the account pages against the fixture server: what each
// page shows, what it sends, and what it keeps after a failure.
#include "account/account_timings.h"
#include "foundation/config/durations.h"
#include "lookups/api/lookups_api_service.h"
#include "support_fixture.h"
#include "account/controllers/notification_preferences_controller.h"
#include "account/controllers/password_change_controller.h"
#include "account/screens/notification_settings_page.h"
#include "account/screens/password_security_dialog.h"
#include "account/screens/user_profile.h"
#include "agent_portal/screens/payment_channels_view.h"
#include "agent_portal/controllers/payment_channels_controller.h"
#include "agent_portal/models/payment_channel_rules.h"
#include "ui/list/list_page_scaffold.h"
#include "auth/api/auth_api_service.h"
#include "auth/auth_test_support.h"
#include "banking/api/agent_banking_api_service.h"
#include "foundation/async.h"
#include "foundation/http/http_helper.h"
#include "realtime/api/notification_api_service.h"
#include "foundation/i18n/translations.h"
#include "support/api/support_api_service.h"
#include "support/controllers/support_controller.h"
#include "support/screens/support_screen.h"
#include "ui/list/stacked_card_delegate.h"
#include "support/test_app.h"
#include "ui/dialogs/modal_host.h"
#include "ui/list/list_views.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/material_colors.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/toggle_switch.h"
#include "ui/widgets/ui_kit.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// Malformed JSON gives an empty object, so a broken literal shows up later as missing fields.
QJsonObject parse(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// Compares the whole text and counts hidden labels too: it tells what was built, not what is on
// screen.
bool showsText(const QWidget* root, const QString& text)
{
    for (const auto* l : root->findChildren<QLabel*>())
        if (l->text() == text)
            return true;
    return false;
}

// A missing label returns a marker with its name, so a failed comparison says which one is gone
// instead of crashing.
QString labelText(const QWidget* root, const QString& name)
{
    const auto* l = root->findChild<QLabel*>(name);
    return l ? l->text() : QStringLiteral("<missing %1>").arg(name);
}

// Presses the barrier of the window's top layer, away from its content.
void clickOutside(QWidget* window)
{
    ModalHost* layer = ModalHost::topDialog(window);
    // Inside a helper a failed ASSERT records the failure and leaves the helper alone; the calling
    // test runs on.
    ASSERT_NE(layer, nullptr);
    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(3, 3));
}

// The discard confirmation open in `window`, if any.
QWidget* discardDialog(QWidget* window)
{
    // Looks through the open layers rather than just the top one, and skips a layer that has no
    // content.
    for (ModalHost* layer : ModalHost::openHosts(window))
        if (layer->content() && layer->content()->objectName() == "DiscardChangesDialog")
            return layer->content();
    return nullptr;
}

// Picks the button by its visible text, so the wording passed in must match the dialog's exactly.
void answerDiscard(QWidget* window, const QString& button)
{
    QWidget* dialog = discardDialog(window);
    ASSERT_NE(dialog, nullptr);
    for (auto* b : dialog->findChildren<QPushButton*>())
        if (b->text() == button) {
            // Returns right after the click, which answers the dialog; the loop must not go on
            // over its buttons.
            b->click();
            return;
        }
    FAIL() << "no button " << button.toStdString();
}

// ---- profile ----------------------------------------------------------------

TEST(UserProfileScreen, ReadOnlyCardsShowTheRecord)
{
    // Declared before the page, so it is destroyed after it and the page keeps its user and
    // services to the end.
    authtest::Session session;
    QJsonObject u = authtest::userJson();
    u.insert("email", "abcdefghijklmnopqrstuvwxyz@e.ke"); // 31 characters
    u.insert("status", "Active");
    u.insert("agent_name", "Baraka Homes");
    u.insert("is_primary_contact", true);
    u.insert("phone", "254712345678");
    session.auth->setCurrentUser(User::fromJson(u));
    UserProfile page;
    EXPECT_EQ(labelText(&page, "profileName"), "Wanjiru Kamau");
    // The 31 characters are cut to 30: the first 27 and three dots.
    EXPECT_EQ(labelText(&page, "profileEmail"), "abcdefghijklmnopqrstuvwxyz@...");
    EXPECT_EQ(labelText(&page, "row:Email"), "abcdefghijklmnopqrstuvwxyz@...");
    EXPECT_EQ(labelText(&page, "row:Full Name"), "Wanjiru Kamau");
    EXPECT_EQ(labelText(&page, "row:Phone"), "254712345678");
    auto* status = page.findChild<QLabel*>("row:Status");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), "Active");
    EXPECT_EQ(status->property("colorName").toString(), "grey"); // only "active" in small letters is green
    EXPECT_EQ(labelText(&page, "row:User Type"), "Agent Staff");
    EXPECT_EQ(labelText(&page, "row:Primary Contact"), "Yes");
    // An agent name without a job title or department shows no role section.
    EXPECT_EQ(page.findChild<QWidget*>("section:Role Information"), nullptr);
    // The agent name is on the record, but its row belongs to the role section and goes with it.
    EXPECT_EQ(page.findChild<QLabel*>("row:Agent"), nullptr);
    // Record values come from the server; as plain text, markup in a name shows as typed instead
    // of being rendered.
    for (auto* l : page.findChildren<QLabel*>())
        if (!l->text().isEmpty()) {
            EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->objectName().toStdString();
        }

    // A new record replaces the cards without leaving the page.
    u.insert("status", "active");
    // A job title is enough to bring the role section up, and the agent name then appears inside
    // it.
    u.insert("job_title", "Manager");
    session.auth->setCurrentUser(User::fromJson(u));
    // Lets the page react to the new user before its cards are looked up. Label pointers taken
    // earlier belong to the former cards and are not used again.
    spinFor(10);
    ASSERT_NE(page.findChild<QWidget*>("section:Role Information"), nullptr);
    EXPECT_EQ(labelText(page.findChild<QWidget*>("section:Role Information"), "row:Agent"), "Baraka Homes");
}

// The menu hangs on the user type and the viewer on there being a picture: a landlord with a
// picture gets the viewer without the menu, and an agent without one gets the menu without "Remove
// Picture".
TEST(UserProfileScreen, PictureMenuOnlyForAgentStaff)
{
    authtest::Session session;
    struct Case {
        const char* type;
        const char* picture;
        bool menu;
        QStringList entries;
        bool viewer;
    };
    const Case cases[] = {
        {"agent_staff", "https://cdn.example.com/me.png", true, {"Change Picture", "Remove Picture"}, true},
        {"agent_staff", "", true, {"Change Picture"}, false},
        {"landlord", "https://cdn.example.com/me.png", false, {}, true},
        {"tenant", nullptr, false, {}, false},
    };
    for (const Case& c : cases) {
        QJsonObject u = authtest::userJson(QString::fromLatin1(c.type));
        // A null picture leaves the key out, while an empty string sends it blank; both count as
        // no picture.
        if (c.picture)
            u.insert("profile_picture", QString::fromLatin1(c.picture));
        session.auth->setCurrentUser(User::fromJson(u));
        // Built after the user is set, so each case starts from its own record.
        UserProfile page;
        auto* camera = page.findChild<QToolButton*>("pictureMenuButton");
        // The button must be absent, not just disabled, for types that may not change the picture.
        EXPECT_EQ(camera != nullptr, c.menu) << c.type;
        if (camera) {
            EXPECT_FALSE(camera->accessibleName().isEmpty());
            QStringList entries;
            for (QAction* a : camera->menu()->actions())
                entries << a->text();
            EXPECT_EQ(entries, c.entries) << c.type << " " << c.picture;
        }
        EXPECT_EQ(page.findChild<QAbstractButton*>("viewPictureButton") != nullptr, c.viewer) << c.type;
    }
}

// Uses a landlord, so viewing is tested for a user who has no picture menu.
TEST(UserProfileScreen, ViewerOpensOverTheWindowAndWheelZoomIsClamped)
{
    authtest::Session session;
    QJsonObject u = authtest::userJson(QStringLiteral("landlord"));
    u.insert("profile_picture", "https://cdn.example.com/me.png");
    session.auth->setCurrentUser(User::fromJson(u));
    UserProfile page;
    page.resize(1200, 800);
    page.show();
    page.findChild<QAbstractButton*>("viewPictureButton")->click();
    auto* viewer = page.findChild<PictureViewer*>();
    ASSERT_NE(viewer, nullptr);
    spinFor(10);
    // The viewer is a layer inside the page's window; a window of its own would return itself
    // here.
    EXPECT_EQ(viewer->window(), page.window());

    QPixmap picture(200, 100);
    picture.fill(Qt::red);
    // A picture made in memory lets zooming be tested without waiting for a download.
    viewer->setPixmap(picture);
    // Sends one event per step. An angle of 120 is one notch of an ordinary mouse wheel, and its
    // sign gives the direction.
    auto wheel = [&](int steps) {
        for (int i = 0; i < std::abs(steps); ++i) {
            QWheelEvent e(QPointF(50, 50), viewer->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, steps > 0 ? 120 : -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            // sendEvent delivers before it returns, so the zoom can be read straight after the
            // loop.
            QCoreApplication::sendEvent(viewer, &e);
        }
    };
    wheel(1);
    EXPECT_GT(viewer->zoom(), 1.0);
    // Forty notches go well past the upper limit, where the zoom must stop at 4.0.
    wheel(40);
    EXPECT_DOUBLE_EQ(viewer->zoom(), 4.0);
    // Eighty notches back must end at the lower limit, so steps spent against the upper one must
    // not pile up.
    wheel(-80);
    EXPECT_DOUBLE_EQ(viewer->zoom(), 0.5);

    // QPointer turns null when the viewer is destroyed, so the wait proves it is deleted and not
    // just hidden.
    QPointer<PictureViewer> alive(viewer);
    viewer->findChild<QToolButton*>("closeViewerButton")->click();
    ASSERT_TRUE(spinUntil([&] { return alive.isNull(); }));
}

// ---- password change ----------------------------------------------------------

struct PasswordFixture {
    // Optional because the override can be made only after the constructor has worked out its
    // values.
    std::optional<Durations::TestOverride> shortTicks;
    authtest::Session session;
    // Belongs to the open layer and is not cleared when the dialog closes; open() sets it again.
    // Tests that close the dialog watch it through a QPointer.
    PasswordSecurityDialog* dialog = nullptr;
    // Declared after the session, so the window and the dialogs on it are destroyed first.
    QWidget host;
    const QString change = QStringLiteral("/api/auth/change-password");
    const QString verify = QStringLiteral("/api/auth/verify-mfa-change-password");

    PasswordFixture()
    {
        // Put in place before the first dialog opens, so password requests go to this session's
        // server.
        Registry::instance().put(new AuthApiService(HttpHelper(session.server.baseUrl())));
        Durations values = Durations::current();
        // At 5 ms a tick the 120 steps take at least 600 ms, long enough to look at the countdown
        // before the resend offer comes.
        values.of<AccountTimings>().passwordChangeResendTick = std::chrono::milliseconds(5);
        shortTicks.emplace(Durations::overrideForTesting(values));
        host.resize(1200, 800);
        host.show();
        open();
    }
    // Opens the dialog as the settings page does and finds it on its layer.
    void open()
    {
        // The task ends when the dialog closes, so waiting for it here would block the test. It is
        // passed as a parameter because the coroutine keeps its parameters; a capture would be
        // gone with the temporary lambda.
        fireAndForget([](QCoro::Task<int> shown) -> QCoro::Task<void> { co_await std::move(shown); }(
                          PasswordSecurityDialog::open(&host)),
                      QStringLiteral("test"));
        // The task runs at once up to its first wait, so the layer is already there without a turn
        // of the event loop.
        ModalHost* layer = ModalHost::topDialog(&host);
        dialog = layer ? qobject_cast<PasswordSecurityDialog*>(layer->content()) : nullptr;
        EXPECT_NE(dialog, nullptr);
        EXPECT_FALSE(dialog && dialog->isWindow());
    }
    // The normal durations return before the members are destroyed.
    ~PasswordFixture() { shortTicks.reset(); }

    QLineEdit* field(const char* name) { return dialog->findChild<QLineEdit*>(QString::fromLatin1(name)); }
    // A hidden or missing label reads as no error, so a case can expect an empty string for a
    // field without a message.
    QString error(const char* name)
    {
        auto* l = dialog->findChild<QLabel*>(QString::fromLatin1(name));
        return l && !l->isHidden() ? l->text() : QString();
    }
    // setText emits textChanged but not textEdited, so a reaction of the form to these values must
    // hang on the former.
    void fill(const QString& current, const QString& next, const QString& confirm)
    {
        field("currentPasswordField")->setText(current);
        field("newPasswordField")->setText(next);
        field("confirmPasswordField")->setText(confirm);
    }
    QPushButton* button(const char* name) { return dialog->findChild<QPushButton*>(QString::fromLatin1(name)); }
};

// Follows the form from the summary into editing and back: the fade, the messages after a click,
// the check while typing, and what Cancel clears.
TEST(PasswordScreen, ValidationMessagesAndLiveMismatch)
{
    PasswordFixture f;
    auto* form = f.dialog->findChild<QWidget*>("passwordForm");
    auto* summary = f.dialog->findChild<QWidget*>("passwordSummary");
    // isHidden asks about the widget's own flag, so the answer does not depend on whether its
    // parents are shown.
    EXPECT_TRUE(form->isHidden());
    EXPECT_TRUE(summary->graphicsEffect() == nullptr);
    // The form fades in over the summary; the fade leaves no effect behind.
    f.button("editPasswordButton")->click();
    EXPECT_FALSE(form->isHidden());
    EXPECT_TRUE(summary->isHidden());
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(form->graphicsEffect());
    ASSERT_NE(fade, nullptr);
    // No turn of the event loop has passed since the click, so the fade has barely begun.
    EXPECT_LT(fade->opacity(), 1.0);
    ASSERT_TRUE(spinUntil([&] { return form->graphicsEffect() == nullptr; }));
    struct Case {
        const char *current, *next, *confirm;
        const char *currentError, *newError, *confirmError;
    };
    // Blank input and a mismatch are reported together. "short7!" has seven characters, one too
    // few, and the last pair differs in the case of one letter.
    const Case cases[] = {
        {"", "", "", "Please enter your current password", "Please enter a new password", "Please confirm your new password"},
        {"old", "        ", "x", "", "Please enter a new password", "Passwords do not match"},
        {"old", "short7!", "short7!", "", "Password must be at least 8 characters", ""},
        {"old", "longenough", "longenougH", "", "", "Passwords do not match"},
    };
    for (const Case& c : cases) {
        f.fill(c.current, c.next, c.confirm);
        f.button("updatePasswordButton")->click();
        // Gives the click's handling time to update the labels; messages of the previous case must
        // be replaced or gone by then.
        spinFor(10);
        EXPECT_EQ(f.error("currentPasswordError"), c.currentError) << c.next;
        EXPECT_EQ(f.error("newPasswordError"), c.newError) << c.next;
        EXPECT_EQ(f.error("confirmPasswordError"), c.confirmError) << c.next;
    }
    // None of the refused inputs reached the server.
    EXPECT_EQ(f.session.server.requestCount(), 0);
    // Once the confirmation holds text, changing the new password re-checks at once.
    f.fill("old", "longenough", "longenough");
    f.button("updatePasswordButton")->click();
    f.field("newPasswordField")->setText("longenough2");
    EXPECT_EQ(f.error("confirmPasswordError"), "Passwords do not match");
    // Going back to the matching value takes the message away without another click.
    f.field("newPasswordField")->setText("longenough");
    EXPECT_EQ(f.error("confirmPasswordError"), "");
    // Leaving the form empties it and fades the summary back in.
    f.dialog->findChild<QAbstractButton*>("cancelPasswordButton")->click();
    EXPECT_TRUE(form->isHidden());
    EXPECT_FALSE(summary->isHidden());
    // The effect is there right after the click; the wait at the end checks that it is removed
    // again.
    EXPECT_NE(summary->graphicsEffect(), nullptr);
    EXPECT_TRUE(f.field("newPasswordField")->text().isEmpty());
    EXPECT_EQ(f.error("confirmPasswordError"), "");
    ASSERT_TRUE(spinUntil([&] { return summary->graphicsEffect() == nullptr; }));
}

// Takes the code dialog through its life: countdown, a code refused twice, a resend and a code
// accepted. The server's routes are changed between the steps.
TEST(PasswordScreen, VerificationDialogCountdownResendAndVerify)
{
    PasswordFixture f;
    auto& server = f.session.server;
    // The change is accepted but asks for a code, and the verification refuses whatever code is
    // sent until its route is replaced near the end.
    server.on("POST", f.change, FixtureResponse::json(200, parse(R"({"success":true,"data":{"mfaRequired":true}})")));
    server.on("POST", f.verify, FixtureResponse::json(400, parse(R"({"success":false,"message":"Wrong code"})")));
    f.button("editPasswordButton")->click();
    f.fill(" old pass ", " new password ", " new password ");
    f.button("updatePasswordButton")->click();
    PasswordChangeMfaDialog* mfa = nullptr;
    // The dialog comes after the server's answer, so it is polled for; the assignment inside the
    // condition keeps the pointer for the rest of the test.
    ASSERT_TRUE(spinUntil([&] { return (mfa = f.host.findChild<PasswordChangeMfaDialog*>()) != nullptr; }));
    // A layer of the window above the form, not a window of its own.
    EXPECT_FALSE(mfa->isWindow());
    EXPECT_EQ(ModalHost::topDialog(&f.host)->content(), mfa);
    // Sent exactly as typed.
    EXPECT_EQ(server.requests().first().jsonBody().value("oldPassword").toString(), " old pass ");
    EXPECT_EQ(server.requests().first().jsonBody().value("newPassword").toString(), " new password ");
    // The answer carried no email, so the text falls back to "your email", on a line of its own.
    EXPECT_TRUE(labelText(mfa, "verificationText").contains("\nyour email\n"));
    auto* resend = mfa->findChild<QPushButton*>("resendCodeButton");
    auto* countdown = mfa->findChild<QLabel*>("countdownText");
    // The resend button and the countdown take turns: one is hidden while the other shows.
    EXPECT_TRUE(resend->isHidden());
    EXPECT_FALSE(countdown->isHidden());
    // The shortened tick runs the whole two minutes: 120 .. 0, then the offer.
    ASSERT_TRUE(spinUntil([&] { return !resend->isHidden(); }, 60000)); // generous: a loaded machine ticks slowly
    // The label keeps its last text, and being hidden is what takes it off the screen.
    EXPECT_EQ(countdown->text(), "Resend code in 0s");
    EXPECT_TRUE(countdown->isHidden());

    // A letter-laden paste keeps six digits and verifies by itself; a refused code stays.
    auto* code = mfa->findChild<QLineEdit*>("codeField");
    code->setFocus();
    // The keys arrive one by one. The "a" is dropped, and the digit 6 completes the code, which
    // sends it without a button.
    QTest::keyClicks(code, "12a3456");
    ASSERT_TRUE(spinUntil([&] { return f.session.ui.count("error") == 1; }));
    EXPECT_EQ(f.session.ui.shown.last().title, "Verification Failed");
    EXPECT_EQ(f.session.ui.shown.last().message, "Wrong code");
    // A refused code stays in the field so that it can be corrected.
    EXPECT_EQ(code->text(), "123456");
    EXPECT_TRUE(mfa->isVisible() || !mfa->isHidden());
    // Enter in the code field presses Verify Code.
    QTest::keyClick(code, Qt::Key_Return);
    // The same code goes out a second time, so a second error proves that Enter sent it.
    ASSERT_TRUE(spinUntil([&] { return f.session.ui.count("error") == 2; })) << "Enter did not verify";
    EXPECT_EQ(f.session.ui.shown.last().message, "Wrong code");

    // Resending asks for a new code, restarts the countdown and empties the field.
    server.clear();
    resend->click();
    ASSERT_TRUE(spinUntil([&] { return f.session.ui.count("success") == 1; }));
    EXPECT_EQ(f.session.ui.shown.last().message, "A new code has been sent to your email");
    ASSERT_EQ(server.requestCount(), 1);
    // A new code is asked for by sending the change request again, which the server answers with
    // another code step.
    EXPECT_EQ(server.lastRequest().path, f.change);
    EXPECT_TRUE(code->text().isEmpty());
    // The countdown runs again, so the offer is withdrawn.
    EXPECT_TRUE(resend->isHidden());

    server.on("POST", f.verify, FixtureResponse::json(200, parse(R"({"success":true,"data":{}})")));
    QPointer<PasswordChangeMfaDialog> alive(mfa);
    // Typing starts from an empty field, so these six digits make a complete code and send
    // themselves.
    QTest::keyClicks(code, "654321");
    const bool updated = spinUntil([&] { return f.session.ui.messages("success").contains("Password updated successfully"); });
    ASSERT_TRUE(updated);
    EXPECT_EQ(server.lastRequest().jsonBody().value("code").toString(), "654321");
    // The null check comes first, because the dialog may already be deleted when the condition
    // runs.
    ASSERT_TRUE(spinUntil([&] { return alive.isNull() || alive->isHidden(); }));
    // The form closes after the code dialog, so it gets a wait of its own.
    ASSERT_TRUE(spinUntil([&] { return f.dialog->findChild<QWidget*>("passwordForm")->isHidden(); }));
    EXPECT_TRUE(f.field("currentPasswordField")->text().isEmpty());
}

TEST(PasswordScreen, FailedChangeKeepsTheForm)
{
    PasswordFixture f;
    auto answer = FixtureResponse::json(400, parse(R"({"success":false,"message":"Current password is incorrect"})"));
    // The delay leaves time to click again while the first request is still running.
    answer.delayMs = 100;
    f.session.server.on("POST", f.change, answer);
    f.button("editPasswordButton")->click();
    f.fill("oldpass", "newpassword", "newpassword");
    auto* update = f.button("updatePasswordButton");
    update->click();
    // The button is disabled inside the click itself, before the event loop gets a turn; otherwise
    // a quick second click could send another request.
    EXPECT_FALSE(update->isEnabled());
    update->click(); // ignored while the request runs
    ASSERT_TRUE(spinUntil([&] { return f.session.ui.count("error") == 1; }));
    // The error can be shown before the button is enabled again, hence a second wait.
    ASSERT_TRUE(spinUntil([&] { return update->isEnabled(); }));
    // One request for two clicks.
    EXPECT_EQ(f.session.server.requestCount(), 1);
    EXPECT_EQ(f.session.ui.shown.last().message, "Current password is incorrect");
    EXPECT_EQ(f.field("newPasswordField")->text(), "newpassword");
    EXPECT_FALSE(f.dialog->findChild<QWidget*>("passwordForm")->isHidden());
}

// Closing depends on the form's state: empty closes at once, typed input asks first, and a running
// request blocks it. The same window is used throughout, so each part starts from what the last
// one left.
TEST(PasswordScreen, OutsideClickAndEscapeCloseAskingFirstWhenTyped)
{
    PasswordFixture f;
    // The fixture's own pointer would dangle once the dialog closes; this one turns null.
    QPointer<PasswordSecurityDialog> dialog(f.dialog);
    // Nothing typed: an outside click closes at once.
    clickOutside(&f.host);
    ASSERT_TRUE(spinUntil([&] { return dialog.isNull(); }));
    EXPECT_EQ(discardDialog(&f.host), nullptr);

    // Typed passwords: Esc asks; keeping them leaves everything as it was.
    f.open();
    dialog = f.dialog;
    f.button("editPasswordButton")->click();
    f.fill("oldpass", "newpassword", "");
    // The key goes to the field being edited, so Esc has to travel from there to the dialog.
    QTest::keyClick(f.field("newPasswordField"), Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return discardDialog(&f.host) != nullptr; }));
    answerDiscard(&f.host, "Keep Editing");
    ASSERT_TRUE(spinUntil([&] { return discardDialog(&f.host) == nullptr; }));
    // Gives a close that should not happen time to show itself before the dialog is checked.
    spinFor(10);
    ASSERT_FALSE(dialog.isNull());
    EXPECT_EQ(f.field("newPasswordField")->text(), "newpassword");
    EXPECT_FALSE(f.dialog->findChild<QWidget*>("passwordForm")->isHidden());

    // While the change request runs an outside click does nothing; the
    // failure keeps the layer and the input.
    auto answer = FixtureResponse::json(400, parse(R"({"success":false,"message":"Current password is incorrect"})"));
    // Longer than the 20 ms spent after the outside click below, so the request is still running
    // when the check is made.
    answer.delayMs = 150;
    f.session.server.on("POST", f.change, answer);
    // The confirmation was left empty above; without it the validation would stop the request.
    f.field("confirmPasswordField")->setText("newpassword");
    f.button("updatePasswordButton")->click();
    ASSERT_TRUE(f.dialog->controller()->isLoading());
    clickOutside(&f.host);
    spinFor(20);
    EXPECT_EQ(discardDialog(&f.host), nullptr);
    // The error marks the end of the request, after which closing is possible again.
    ASSERT_TRUE(spinUntil([&] { return f.session.ui.count("error") == 1; }));
    ASSERT_FALSE(dialog.isNull());
    EXPECT_EQ(f.field("currentPasswordField")->text(), "oldpass");

    // An outside click asks too, and discarding closes the layer.
    clickOutside(&f.host);
    ASSERT_TRUE(spinUntil([&] { return discardDialog(&f.host) != nullptr; }));
    // The dialog stays under the question until it is answered.
    EXPECT_FALSE(dialog.isNull());
    answerDiscard(&f.host, "Discard");
    ASSERT_TRUE(spinUntil([&] { return dialog.isNull(); }));
    // Both the question and the form are gone from the window.
    EXPECT_EQ(ModalHost::topDialog(&f.host), nullptr);
}

// The size is tested on a dialog opened at each width, so the one already open is closed first.
TEST(PasswordScreen, BoxOnDesktopWholeWindowBelow)
{
    PasswordFixture f;
    struct Case {
        int width;
        bool fills;
    };
    for (const Case& c : {Case{1200, false}, Case{500, true}}) {
        // On the first pass this is the dialog the fixture opened, and on the second the one
        // opened in the pass before.
        QPointer<PasswordSecurityDialog> open(f.dialog);
        open->findChild<QToolButton*>("closeButton")->click();
        ASSERT_TRUE(spinUntil([&] { return open.isNull(); }));
        f.host.resize(c.width, 800);
        spinFor(10);
        f.open();
        spinFor(20);
        // Comparing the equality with the flag checks both directions: the narrow case must fill
        // the window and the wide one must not.
        EXPECT_EQ(f.dialog->width() == f.host.width(), c.fills) << c.width;
        EXPECT_EQ(f.dialog->height() == f.host.height(), c.fills) << c.width;
        if (!c.fills) {
            EXPECT_EQ(f.dialog->width(), 640); // clamped to the widest box
        }
    }
}

TEST(PasswordScreen, VerificationDialogIgnoresOutsideClickAndEscape)
{
    PasswordFixture f;
    // Here the answer names an email, unlike the other code tests.
    f.session.server.on("POST", f.change, FixtureResponse::json(200, parse(R"({"success":true,"data":{"mfaRequired":true,"email":"w@z.ke"}})")));
    f.button("editPasswordButton")->click();
    f.fill("oldpass", "newpassword", "newpassword");
    f.button("updatePasswordButton")->click();
    PasswordChangeMfaDialog* mfa = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (mfa = f.host.findChild<PasswordChangeMfaDialog*>()) != nullptr; }));
    QPointer<PasswordChangeMfaDialog> alive(mfa);
    auto* code = mfa->findChild<QLineEdit*>("codeField");
    // The code field is ready for typing as soon as the dialog shows.
    ASSERT_TRUE(spinUntil([&] { return code->hasFocus(); }));
    // Two digits are too few to be sent by themselves, so the field must still hold them
    // afterwards.
    QTest::keyClicks(code, "12");
    clickOutside(&f.host);
    QTest::keyClick(code, Qt::Key_Escape);
    // Leaves time for a wrong close or question to appear before the checks.
    spinFor(30);
    ASSERT_FALSE(alive.isNull());
    EXPECT_EQ(ModalHost::topDialog(&f.host)->content(), mfa);
    EXPECT_EQ(code->text(), "12");
    EXPECT_EQ(discardDialog(&f.host), nullptr);

    // Cancel closes it; the form stays open with its values.
    mfa->findChild<QPushButton*>("cancelVerificationButton")->click();
    // Cancel removes the code layer alone, which brings the password form back to the top.
    ASSERT_TRUE(spinUntil([&] { return alive.isNull(); }));
    EXPECT_EQ(ModalHost::topDialog(&f.host)->content(), f.dialog);
    EXPECT_FALSE(f.dialog->findChild<QWidget*>("passwordForm")->isHidden());
    EXPECT_EQ(f.field("newPasswordField")->text(), "newpassword");
    // The change's step ends once the dialog's answer has reached it, a turn after the dialog goes.
    EXPECT_TRUE(spinUntil([&] { return f.button("updatePasswordButton")->isEnabled(); }));
    // The change was the one request sent; cancelling verified nothing.
    EXPECT_EQ(f.session.server.requestCount(), 1);
}

// Whether a field shows its text is kept apart from the text itself: Cancel clears the text and
// keeps the choice, while a successful change resets both.
TEST(PasswordScreen, VisibilityFlagsSurviveLeavingTheFormAndResetAfterAChange)
{
    PasswordFixture f;
    f.session.server.on("POST", f.change, FixtureResponse::json(200, parse(R"({"success":true,"data":{}})")));
    const char* fields[] = {"currentPasswordField", "newPasswordField", "confirmPasswordField"};
    // The eye is found by its field's name with "Eye" added.
    auto eye = [&](const char* field) { return f.dialog->findChild<QAction*>(QString::fromLatin1(field) + "Eye"); };
    // Two QIcons cannot be compared for equality, so they are drawn at 20 pixels and the images
    // are compared.
    const QImage eyeOpen = UiKit::icon("eye", "photo", Material::grey600, 20).pixmap(20).toImage();
    const QImage eyeShut = UiKit::icon("eye-off", "photo", Material::grey600, 20).pixmap(20).toImage();
    // Which fields show their text; echo mode, tooltip and icon must agree.
    auto shown = [&] {
        QList<bool> out;
        for (const char* name : fields) {
            // Normal echo mode shows the characters. The icon and tooltip then offer the opposite
            // action, so clear text goes with the crossed eye and "Hide password".
            const bool clear = f.field(name)->echoMode() == QLineEdit::Normal;
            EXPECT_EQ(eye(name)->toolTip(), clear ? "Hide password" : "Show password") << name;
            EXPECT_EQ(eye(name)->icon().pixmap(20).toImage(), clear ? eyeShut : eyeOpen) << name;
            out << clear;
        }
        return out;
    };
    f.button("editPasswordButton")->click();
    EXPECT_EQ(shown(), QList<bool>({false, false, false}));
    // Two of the three are switched and the middle one is left, which shows that the fields do not
    // share one flag.
    eye("currentPasswordField")->trigger();
    eye("confirmPasswordField")->trigger();
    EXPECT_EQ(shown(), QList<bool>({true, false, true}));

    // Cancel empties the form but each field keeps its choice.
    f.fill("oldpass", "newpassword", "newpassword");
    f.dialog->findChild<QAbstractButton*>("cancelPasswordButton")->click();
    f.button("editPasswordButton")->click();
    // The text is gone, so the flags checked next have outlived what they were set for.
    EXPECT_TRUE(f.field("currentPasswordField")->text().isEmpty());
    EXPECT_EQ(shown(), QList<bool>({true, false, true}));

    // A changed password hides all three again.
    f.fill("oldpass", "newpassword", "newpassword");
    f.button("updatePasswordButton")->click();
    ASSERT_TRUE(spinUntil([&] { return f.session.ui.messages("success").contains("Password updated successfully"); }));
    // The success message alone does not prove that the form has closed, and it must close before
    // Edit can open it afresh.
    ASSERT_TRUE(spinUntil([&] { return f.dialog->findChild<QWidget*>("passwordForm")->isHidden(); }));
    f.button("editPasswordButton")->click();
    EXPECT_EQ(shown(), QList<bool>({false, false, false}));
}

// ---- notification preferences --------------------------------------------------

struct PreferencesFixture {
    // Declared first, so the user and the server exist before the constructor body uses them.
    authtest::Session session;
    QString type;
    explicit PreferencesFixture(const QString& userType) : type(userType)
    {
        // Set before a page is built, since the type decides which categories it shows.
        session.auth->setCurrentUser(User::fromJson(authtest::userJson(userType)));
        Registry::instance().put(new NotificationApiService(HttpHelper(session.server.baseUrl())));
    }
    // The preferences path of every user type answers the same way.
    template <class Answer>
    void on(const char* method, Answer answer)
    {
        // The path depends on the user type. Registering the answer under all three bases lets a
        // test script it without knowing which one is used.
        for (const char* base : {"/api/agent", "/api/landlord", "/api/tenant"})
            session.server.on(method, QString::fromLatin1(base) + "/notifications/preferences", answer);
    }
};

// Confirms the map just as it was sent, like a server that stores it unchanged.
FixtureResponse echoPreferences(const RecordedRequest& r)
{
    QJsonObject data{{"preferences", r.jsonBody().value("preferences")}};
    return FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", data}});
}

// The number of rows follows the user type and is the same in all three channels; an unknown type
// gets the table heading and no rows.
TEST(NotificationSettingsScreen, RowsByChannelsPerUserType)
{
    struct Case {
        const char* type;
        int rows;
    };
    for (const Case c : {Case{"agent_staff", 9}, Case{"landlord", 5}, Case{"tenant", 6}, Case{"guest", 0}}) {
        PreferencesFixture f(QString::fromLatin1(c.type));
        f.on("GET", FixtureResponse::json(200, parse(R"({"success":true,"data":{"preferences":{"support_messages":false}}})")));
        NotificationSettingsPage page;
        ASSERT_TRUE(spinUntil([&] { return !page.controller()->loading(); })) << c.type;
        spinFor(10);
        // One read per channel, also for the guest who has no categories to show.
        EXPECT_EQ(f.session.server.requestCount(), 3) << c.type;
        for (const char* channel : {"push", "email", "sms"}) {
            // A switch is named by channel and category, as in "email:support_messages", so the
            // prefix picks out one channel's column.
            int switches = 0;
            for (auto* s : page.findChildren<ToggleSwitch*>())
                if (s->objectName().startsWith(QString::fromLatin1(channel) + ":")) {
                    ++switches;
                    EXPECT_FALSE(s->accessibleName().isEmpty());
                }
            EXPECT_EQ(switches, c.rows) << c.type << " " << channel;
        }
        // The guest has no such switch, hence the test for null. Where it exists it must show the
        // stored value, not the default of on.
        if (auto* off = page.findChild<ToggleSwitch*>("email:support_messages")) {
            EXPECT_FALSE(off->isChecked());
        }
        EXPECT_TRUE(showsText(&page, "Category")) << c.type;
        if (QByteArray(c.type) == "agent_staff") {
            EXPECT_TRUE(showsText(&page, "New tenants, unit allocations, relocations, and tenant account updates."));
        }
        if (QByteArray(c.type) == "landlord") {
            EXPECT_TRUE(showsText(&page, "Important property-level changes affecting occupancy or operations."));
        }
        // Empties the registry, so the next pass registers its service against its own server.
        Registry::instance().reset();
    }
}

// A save sends the channel's full map. The first toggle is accepted and stays, the second is
// refused and goes back.
TEST(NotificationSettingsScreen, ToggleSendsTheWholeMapAndAFailurePutsItBack)
{
    PreferencesFixture f(QStringLiteral("landlord"));
    // "stray" belongs to no category; it is here to show that unknown keys are not sent back.
    f.on("GET", FixtureResponse::json(200, parse(R"({"success":true,"data":{"preferences":{"stray":true}}})")));
    NotificationSettingsPage page;
    ASSERT_TRUE(spinUntil([&] { return !page.controller()->loading(); }));
    spinFor(10);
    // Drops the three loading reads from the record, so the last request read below is the save.
    f.session.server.clear();
    f.on("PUT", [](const RecordedRequest& r) {
        auto answer = echoPreferences(r);
        // Keeps the save running long enough for the spinner to be seen.
        answer.delayMs = 80;
        return answer;
    });
    auto* toggle = page.findChild<ToggleSwitch*>("email:settlements");
    ASSERT_NE(toggle, nullptr);
    ASSERT_TRUE(toggle->isChecked());
    toggle->click();
    // The cell shows a spinner until the server answers.
    ASSERT_TRUE(spinUntil([&] { return page.findChild<QWidget*>("email:settlements:saving") != nullptr; }));
    ASSERT_TRUE(spinUntil([&] { return f.session.ui.count("success") == 1; }));
    const QJsonObject sent = f.session.server.lastRequest().jsonBody().value("preferences").toObject();
    // A landlord has five categories, and the map holds exactly those.
    EXPECT_EQ(sent.size(), 5);
    EXPECT_FALSE(sent.contains("stray"));
    // The default of true makes an absent key fail the check: the category must be present and
    // off.
    EXPECT_FALSE(sent.value("settlements").toBool(true));
    EXPECT_TRUE(sent.value("account_updates").toBool());
    EXPECT_EQ(f.session.server.lastRequest().jsonBody().value("channel").toString(), "email");
    EXPECT_EQ(f.session.ui.shown.last().message, "Email Notifications was disabled for Settlements.");
    spinFor(10);
    // Looked up again because the spinner took the switch's cell while saving, so the first
    // pointer may be stale.
    EXPECT_FALSE(page.findChild<ToggleSwitch*>("email:settlements")->isChecked());

    // From here on saves fail, while the accepted change above stands.
    f.on("PUT", FixtureResponse::json(500, parse(R"({"success":false,"message":"Could not save"})")));
    page.findChild<ToggleSwitch*>("sms:account_updates")->click();
    ASSERT_TRUE(spinUntil([&] { return f.session.ui.count("error") == 1; }));
    spinFor(10);
    EXPECT_EQ(f.session.ui.shown.last().message, "Could not save");
    EXPECT_EQ(f.session.ui.shown.last().title, "Notifications");
    auto* back = page.findChild<ToggleSwitch*>("sms:account_updates");
    ASSERT_NE(back, nullptr);
    // The switch was on before the click and returns to that.
    EXPECT_TRUE(back->isChecked());
}

namespace {
// The page in `window` at `width`, its SMS channel failed to load.
NotificationSettingsPage* pageWithFailedSms(PreferencesFixture& f, QWidget& window, int width)
{
    // Fails one channel by its query value, so the page has both working columns and one to retry.
    f.on("GET", [](const RecordedRequest& r) {
        if (r.queryValue("channel") == "sms")
            return FixtureResponse::json(500, parse(R"({"message":"Server down"})"));
        return FixtureResponse::json(200, parse(R"({"success":true,"data":{"preferences":{}}})"));
    });
    window.resize(width, 800);
    // The window owns the page, so the raw pointer handed back is good for as long as the window
    // lives.
    auto* page = new NotificationSettingsPage(&window);
    (new QVBoxLayout(&window))->addWidget(page);
    window.show();
    // The result is not checked here; the callers assert that loading has ended.
    spinUntil([&] { return !page->controller()->loading(); });
    spinFor(20);
    return page;
}
} // namespace

// Covers the card layout with one failed channel, its retry, and the way back to the table when
// the window grows.
TEST(NotificationSettingsScreen, NarrowWindowShowsCardsAndAFailedChannelOffersRetry)
{
    PreferencesFixture f(QStringLiteral("tenant"));
    QWidget window;
    NotificationSettingsPage* page = pageWithFailedSms(f, window, 400);
    ASSERT_FALSE(page->controller()->loading());
    EXPECT_TRUE(page->showsMobileLayout());
    EXPECT_NE(page->findChild<QWidget*>("card:deposit_updates"), nullptr);
    for (const char* hint : {"Mobile and web app alerts", "Messages sent to your inbox", "Texts sent to your phone"})
        EXPECT_TRUE(showsText(page, QString::fromUtf8(hint))) << hint;
    EXPECT_TRUE(showsText(page, "Status changes and responses for maintenance requests you raised."));
    // A failed channel has no switches at all, since its stored values are not known; the retry
    // button takes their place.
    EXPECT_EQ(page->findChild<ToggleSwitch*>("sms:deposit_updates"), nullptr);
    auto* retry = page->findChild<QPushButton*>("retry_sms");
    ASSERT_NE(retry, nullptr);
    f.session.server.clear();
    // The new answer is registered before the click, and its "off" value shows that the switch
    // comes from the retried read.
    f.on("GET", FixtureResponse::json(200, parse(R"({"success":true,"data":{"preferences":{"deposit_updates":false}}})")));
    retry->click();
    ASSERT_TRUE(spinUntil([&] { return page->findChild<ToggleSwitch*>("sms:deposit_updates") != nullptr; }));
    EXPECT_FALSE(page->findChild<ToggleSwitch*>("sms:deposit_updates")->isChecked());
    // Retrying reads the failed channel alone; the two that loaded are left as they are.
    EXPECT_EQ(f.session.server.requestCount(), 1);

    // The same page is widened, so the layout must follow the width after it was built.
    window.resize(1200, 800);
    spinFor(20);
    EXPECT_FALSE(page->showsMobileLayout());
    EXPECT_NE(page->findChild<QWidget*>("preferencesTable"), nullptr);
}

// With Swahili chosen, what stands in a failed channel's place reads Swahili
// too, in both layouts, as the rest of the page does.
TEST(NotificationSettingsScreen, AFailedChannelSpeaksTheChosenLanguage)
{
    // Puts English back when the test ends, also when a failed ASSERT returns early, so the
    // language does not leak into later tests.
    struct LocaleBack {
        ~LocaleBack() { Translations::setCurrentLocale(QStringLiteral("en_US")); }
    } back;
    // Chosen before the page is built, so its texts are made in Swahili from the start.
    Translations::setCurrentLocale(QStringLiteral("sw_KE"));
    PreferencesFixture f(QStringLiteral("tenant"));
    QWidget window;
    NotificationSettingsPage* page = pageWithFailedSms(f, window, 1200);
    ASSERT_FALSE(page->controller()->loading());
    ASSERT_FALSE(page->showsMobileLayout());
    EXPECT_TRUE(showsText(page, "Baadhi ya mapendeleo hayakuweza kupakiwa. Jaribu tena ili kuyabadilisha."));
    auto* retry = page->findChild<QPushButton*>("retry_sms");
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->text(), "Jaribu Tena");
    // The accessible name adds the channel, which the visible text leaves out.
    EXPECT_EQ(retry->accessibleName(), "Jaribu tena Arifa za SMS");
    EXPECT_EQ(retry->toolTip(), "Imeshindwa kupakia mapendeleo haya");

    window.resize(400, 800);
    // The layout change follows the resize through the event loop, so it is waited for.
    ASSERT_TRUE(spinUntil([&] { return page->showsMobileLayout(); }));
    spinFor(20);
    EXPECT_TRUE(showsText(page, "Imeshindwa kupakia"));
    // The English wording must be gone as well; finding the Swahili text alone would not show
    // that.
    EXPECT_FALSE(showsText(page, "Could not load"));
    // Looked up again, because the narrow layout has its own button in the channel's place.
    ASSERT_NE(page->findChild<QPushButton*>("retry_sms"), nullptr);
    EXPECT_EQ(page->findChild<QPushButton*>("retry_sms")->text(), "Jaribu Tena");
}

// ---- payment channels -----------------------------------------------------------

struct ChannelsFixture {
    // Declared first, since the routes and services set up in the constructor need its address.
    FixtureHttpServer server;
    RecordingUiBridge ui;
    const QString list = QStringLiteral("/api/agent/agent-settings/portal/payment-channels");
    ChannelsFixture()
    {
        // HTTP helpers made without an address of their own use this one; the destructor takes it
        // away again.
        HttpHelper::setDefaultBaseUrlForTesting(server.baseUrl());
        Registry::instance().put(new AgentBankingApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new LookupsApiService(HttpHelper(server.baseUrl())));
        // The ids come as a number and as text, and id 1 appears twice; the dialog is expected to
        // list KCB once and drop the repeat.
        server.on("GET", "/api/agent/banking/banks",
                  FixtureResponse::json(200, parse(R"({"success":true,"data":[{"id":1,"name":"KCB"},{"id":"2","name":"Equity"},{"id":1,"name":"again"}]})")));
        server.on("GET", "/api/agent/banking/banks/1/accounts",
                  FixtureResponse::json(200, parse(R"({"success":true,"data":[{"id":11,"account_name":"KCB Rent"}]})")));
        auto slow = FixtureResponse::json(200, parse(R"({"success":true,"data":[{"id":21,"account_name":"Equity Main"},{"id":22,"account_name":"Equity Other"}]})"));
        // Equity's accounts come 60 ms late, so the answer to an earlier choice can arrive after
        // that of a later one.
        slow.delayMs = 60;
        server.on("GET", "/api/agent/banking/banks/2/accounts", slow);
    }
    ~ChannelsFixture() { HttpHelper::setDefaultBaseUrlForTesting(QString()); }
    int count(const char* method) const
    {
        int n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const auto& r : server.requests())
            n += r.method == method;
        return n;
    }
};

QStringList items(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Goes through one new channel in order: empty form, locked type, bank and account choice, then a
// save that fails. Later steps rely on the values chosen earlier.
TEST(PaymentChannelDialog, ValidationCascadeBusyFlagAndFailedSave)
{
    ChannelsFixture f;
    f.server.on("GET", f.list, FixtureResponse::json(200, parse(R"({"success":true,"data":[]})")));
    PaymentChannelsView view;
    view.resize(1200, 800);
    // Waits for the list's first answer, so that later requests are the dialog's own.
    ASSERT_TRUE(spinUntil([&] { return view.controller()->channelList()->state()->hasAnswer(); }));
    // No channel is passed, which opens an empty form for a new one.
    view.showEditDialog(std::nullopt);
    auto* dialog = view.findChild<QWidget*>("paymentChannelDialog");
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(ModalHost::hostOf(dialog), nullptr);
    EXPECT_FALSE(dialog->isWindow());
    EXPECT_EQ(labelText(dialog, "formTitle"), "New Payment Channel");
    auto* bank = dialog->findChild<QComboBox*>("bankField");
    auto* account = dialog->findChild<QComboBox*>("accountField");
    auto* type = dialog->findChild<QComboBox*>("channelTypeField");
    auto* save = dialog->findChild<QPushButton*>("submitButton");
    // The prompt is the first entry, so more than one means the banks have arrived.
    ASSERT_TRUE(spinUntil([&] { return bank->count() > 1; }));
    EXPECT_EQ(items(bank), QStringList({"Please select a bank", "KCB", "Equity"}));

    // Nothing chosen: every message under its field, the summary dialog, no request.
    save->click();
    ASSERT_TRUE(spinUntil([&] { return f.ui.count("error") == 1; }));
    EXPECT_EQ(f.ui.shown.last().title, "Validation");
    EXPECT_EQ(f.ui.shown.last().message, "Please fix the form errors");
    EXPECT_EQ(labelText(dialog, "bankError"), "Please select a bank");
    EXPECT_EQ(labelText(dialog, "accountError"), "Please select a bank account");
    EXPECT_EQ(labelText(dialog, "identifierError"), "Identifier is required for bank channels");
    // The validation stopped the save before a request was made.
    EXPECT_EQ(f.count("POST"), 0);

    // A locked type is refused and the type stays "bank".
    const int paybill = type->findText("paybill");
    // Setting the index from code does not emit activated, which Qt keeps for a user's choice, so
    // the signal is raised by hand next.
    type->setCurrentIndex(paybill);
    Q_EMIT type->activated(paybill);
    ASSERT_TRUE(spinUntil([&] { return f.ui.count("error") == 2; }));
    EXPECT_EQ(f.ui.shown.last().title, "Locked");
    // The refused choice is undone in the box itself, not just left out of the data.
    EXPECT_EQ(type->currentText(), "bank");

    // Choosing a bank loads its accounts and selects the first; a quick second
    // choice wins over the first one's late answer.
    bank->setCurrentIndex(2);
    Q_EMIT bank->activated(2);
    bank->setCurrentIndex(1);
    Q_EMIT bank->activated(1);
    ASSERT_TRUE(spinUntil([&] { return account->count() > 1; }));
    // Twice Equity's 60 ms delay, so its answer has arrived by now and must have been ignored.
    spinFor(120);
    EXPECT_EQ(items(account), QStringList({"Please select an account", "KCB Rent"}));
    // The first account is selected in place of the prompt.
    EXPECT_EQ(account->currentText(), "KCB Rent");

    auto* identifier = dialog->findChild<QLineEdit*>("identifierField");
    identifier->setFocus();
    // The outer spaces are there to be found again in the request, which must carry the identifier
    // as typed.
    QTest::keyClicks(identifier, " 123456 ");
    // The box starts checked, so one click makes the channel inactive.
    dialog->findChild<QAbstractButton*>("activeField")->click();
    auto failing = FixtureResponse::json(500, parse(R"({"success":false,"message":"Boom"})"));
    // The delay holds the save open for the second click.
    failing.delayMs = 150;
    f.server.on("POST", f.list, failing);
    save->click();
    // Either sign will do: the request has arrived or the button is disabled.
    ASSERT_TRUE(spinUntil([&] { return f.count("POST") == 1 || !save->isEnabled(); }));
    EXPECT_FALSE(save->isEnabled());
    save->click(); // busy: ignored
    // Waits for the dialog's general message rather than the server's "Boom".
    ASSERT_TRUE(spinUntil([&] { return f.ui.messages("error").contains("Operation failed"); }, 3000));
    spinFor(20);
    EXPECT_EQ(f.count("POST"), 1);
    // The form is usable again after the failure, with its values kept for another try.
    EXPECT_TRUE(save->isEnabled());
    EXPECT_FALSE(dialog->isHidden());
    EXPECT_EQ(identifier->text(), " 123456 ");
    EXPECT_EQ(account->currentText(), "KCB Rent");
    // Bank and account reads are recorded too, so the save is picked out by its method.
    QJsonObject sent;
    for (const auto& r : f.server.requests())
        if (r.method == "POST")
            sent = r.jsonBody();
    EXPECT_EQ(sent.value("channel_type").toString(), "bank");
    // For a bank channel the provider is the name of the chosen bank.
    EXPECT_EQ(sent.value("provider").toString(), "KCB");
    EXPECT_EQ(sent.value("identifier").toString(), " 123456 ");
    EXPECT_EQ(sent.value("bank_account_id").toInt(), 11);
    // The default of true makes an absent key fail, so the inactive state must really be sent.
    EXPECT_FALSE(sent.value("is_active").toBool(true));
    EXPECT_TRUE(f.ui.messages("loading").contains("Creating..."));
}

// Holds this dialog to the same closing rules as the password form: untouched closes, changed
// asks, saving blocks. It also counts list reads, since closing without a save must not reload.
TEST(PaymentChannelDialog, OutsideClickAndEscapeCloseAskingFirstWhenChanged)
{
    ChannelsFixture f;
    f.server.on("GET", f.list, FixtureResponse::json(200, parse(R"({"success":true,"data":[]})")));
    QWidget window;
    window.resize(1200, 800);
    auto* view = new PaymentChannelsView(&window);
    (new QVBoxLayout(&window))->addWidget(view);
    window.show();
    // Counts reads of the channel list alone; opening the dialog also reads banks, which must not
    // enter the number.
    auto listReads = [&] {
        int n = 0;
        for (const auto& r : f.server.requests())
            n += r.method == "GET" && r.path == f.list;
        return n;
    };
    ASSERT_TRUE(spinUntil([&] { return listReads() == 1; }));
    spinFor(50);
    // Hands the dialog back once its banks have loaded, and null if they do not, so a test does
    // not act on a half-filled form.
    auto openDialog = [&]() -> QWidget* {
        view->showEditDialog(std::nullopt);
        auto* dialog = window.findChild<QWidget*>("paymentChannelDialog");
        auto* bank = dialog ? dialog->findChild<QComboBox*>("bankField") : nullptr;
        return bank && spinUntil([&] { return bank->count() > 1; }) ? dialog : nullptr;
    };

    // Untouched: an outside click closes at once and nothing reloads.
    QPointer<QWidget> dialog(openDialog());
    ASSERT_FALSE(dialog.isNull());
    clickOutside(&window);
    ASSERT_TRUE(spinUntil([&] { return dialog.isNull(); }));
    // Loading the banks does not count as a change by the user.
    EXPECT_EQ(discardDialog(&window), nullptr);

    // Changed: Esc asks; keeping the changes keeps the layer as it was.
    dialog = openDialog();
    ASSERT_FALSE(dialog.isNull());
    auto* bank = dialog->findChild<QComboBox*>("bankField");
    auto* account = dialog->findChild<QComboBox*>("accountField");
    bank->setCurrentIndex(1);
    // Raised by hand, because setting the index from code does not count as the user's choice.
    Q_EMIT bank->activated(1);
    ASSERT_TRUE(spinUntil([&] { return account->count() > 1; }));
    auto* identifier = dialog->findChild<QLineEdit*>("identifierField");
    QTest::keyClicks(identifier, "123456");
    QTest::keyClick(identifier, Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return discardDialog(&window) != nullptr; }));
    answerDiscard(&window, "Keep Editing");
    ASSERT_TRUE(spinUntil([&] { return discardDialog(&window) == nullptr; }));
    spinFor(10);
    ASSERT_FALSE(dialog.isNull());
    EXPECT_EQ(identifier->text(), "123456");

    // While saving an outside click does nothing; the failure keeps the input.
    auto failing = FixtureResponse::json(500, parse(R"({"success":false,"message":"Boom"})"));
    // Longer than the 20 ms waited after the outside click, so the save is still running at the
    // check.
    failing.delayMs = 150;
    f.server.on("POST", f.list, failing);
    auto* save = dialog->findChild<QPushButton*>("submitButton");
    save->click();
    ASSERT_TRUE(spinUntil([&] { return !save->isEnabled(); }));
    clickOutside(&window);
    spinFor(20);
    EXPECT_EQ(discardDialog(&window), nullptr);
    ASSERT_TRUE(spinUntil([&] { return f.ui.messages("error").contains("Operation failed"); }, 3000));
    ASSERT_FALSE(dialog.isNull());
    // Input survives both the question answered with "Keep Editing" and the failed save.
    EXPECT_EQ(identifier->text(), "123456");
    EXPECT_EQ(account->currentText(), "KCB Rent");

    // An outside click asks as well; discarding closes without a reload.
    clickOutside(&window);
    ASSERT_TRUE(spinUntil([&] { return discardDialog(&window) != nullptr; }));
    answerDiscard(&window, "Discard");
    ASSERT_TRUE(spinUntil([&] { return dialog.isNull(); }));
    spinFor(30);
    // The one read made when the page opened: discarding changed nothing on the server.
    EXPECT_EQ(listReads(), 1);
    EXPECT_EQ(ModalHost::topDialog(&window), nullptr);
}

// The dialog fills a 400 pixel window and is a 600 pixel box at 800 and 1300.
TEST(PaymentChannelDialog, NarrowWindowFillsTheWindow)
{
    ChannelsFixture f;
    f.server.on("GET", f.list, FixtureResponse::json(200, parse(R"({"success":true,"data":[]})")));
    struct Case {
        int width;
        bool fills;
    };
    // Full screen only in the mobile width class; a tablet gets the box.
    for (const Case& c : {Case{400, true}, Case{800, false}, Case{1300, false}}) {
        // A new window for each width, so the dialog is laid out for that width from the start.
        QWidget window;
        window.resize(c.width, 800);
        auto* view = new PaymentChannelsView(&window);
        (new QVBoxLayout(&window))->addWidget(view);
        window.show();
        view->showEditDialog(std::nullopt);
        auto* dialog = window.findChild<QWidget*>("paymentChannelDialog");
        ASSERT_NE(dialog, nullptr);
        // The sizes hold once the layer has laid its content out, which needs a few turns of the
        // event loop.
        spinFor(20);
        EXPECT_EQ(dialog->property("narrow").toBool(), c.fills) << c.width;
        EXPECT_EQ(dialog->width() == window.width(), c.fills) << c.width;
        EXPECT_EQ(dialog->height() == window.height(), c.fills) << c.width;
        // Filling the window goes with square corners, as rounded ones would leave gaps at its
        // edges.
        EXPECT_TRUE(dialog->styleSheet().contains(c.fills ? "border-radius: 0px" : "border-radius: 24px")) << c.width;
        if (!c.fills) {
            EXPECT_EQ(dialog->width(), 600) << c.width;
        }
    }
}

TEST(PaymentChannelsScreen, TableWithActionsAndCardsOnNarrowWindows)
{
    ChannelsFixture f;
    // The two rows differ in shape: a provider name against nested bank and account objects, and
    // an active flag of 1 against true.
    f.server.on("GET", f.list, FixtureResponse::json(200, parse(R"({"success":true,"data":[
        {"id":5,"channel_type":"paybill","provider":"Safaricom","identifier":"400200","is_active":1},
        {"id":6,"channel_type":"bank","bank":{"id":1,"name":"KCB"},"bank_account":{"id":11,"account_name":"Rent","account_number":"0042"},
         "identifier":"123","is_active":true}]})")));
    QWidget window;
    window.resize(1200, 800);
    auto* view = new PaymentChannelsView(&window);
    (new QVBoxLayout(&window))->addWidget(view);
    window.show();
    ASSERT_TRUE(spinUntil([&] { return view->model()->rowCount() == 2; }));
    auto* m = view->model();
    EXPECT_EQ(m->columnCount(), 6);
    EXPECT_EQ(m->headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(), "ACTIONS");
    EXPECT_EQ(m->data(m->index(0, 1), Qt::DisplayRole).toString(), "Safaricom");
    // The number 1 counts as active just as true does.
    EXPECT_EQ(m->data(m->index(0, 4), Qt::DisplayRole).toString(), "Active");
    // A bank row joins the account's name and number, taken from the nested object.
    EXPECT_EQ(m->data(m->index(1, 2), Qt::DisplayRole).toString(), "Rent • 0042");
    EXPECT_FALSE(view->showsCards());

    // Editing the paybill channel keeps its type on the pick-list.
    view->showEditDialog(m->rows().at(0));
    auto* dialog = window.findChild<QWidget*>("paymentChannelDialog");
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(ModalHost::hostOf(dialog), nullptr);
    EXPECT_EQ(dialog->findChild<QComboBox*>("channelTypeField")->currentText(), "paybill");
    EXPECT_EQ(labelText(dialog, "formTitle"), "Edit Payment Channel");
    QPointer<QWidget> alive(dialog);
    dialog->findChild<QPushButton*>("cancelButton")->click();
    // The dialog has to be gone before the window is resized for the card checks below.
    ASSERT_TRUE(spinUntil([&] { return alive.isNull(); }));

    // A tablet keeps the table; the mobile width class shows the painted cards.
    window.resize(800, 800);
    spinFor(10);
    // 800 pixels is still wide enough for the table.
    EXPECT_FALSE(view->showsCards());
    window.resize(400, 800);
    ASSERT_TRUE(spinUntil([&] { return view->showsCards(); }));
    spinFor(10);
    ListCardView* cards = view->scaffold()->cards();
    ASSERT_TRUE(cards->isVisible());
    auto* delegate = qobject_cast<PaymentChannelCardDelegate*>(cards->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    EXPECT_EQ(PaymentChannels::cardLines(m->row(1)).first(), "Type: bank • Bank: KCB");
    // The round buttons of a card run its Edit and Delete.
    QStyleOptionViewItem option;
    // The card's buttons are painted, not widgets, so there is nothing to click. The delegate is
    // asked instead what lies at a point within the card's rectangle.
    option.rect = cards->visualRect(m->index(1, 0));
    const QRect remove = PaymentChannelCardDelegate::buttonRect(option.rect, "delete");
    EXPECT_EQ(delegate->actionAt(option, m->index(1, 0), remove.center()), "delete");
    EXPECT_EQ(delegate->actionAt(option, m->index(1, 0), PaymentChannelCardDelegate::buttonRect(option.rect, "edit").center()),
              "edit");
    // A point near the corner lies on neither button and gives an empty action.
    EXPECT_TRUE(delegate->actionAt(option, m->index(1, 0), option.rect.topLeft() + QPoint(20, 20)).isEmpty());
}

// ---- help desk ------------------------------------------------------------------

TEST(SupportScreenPage, PrimaryReadFallbackAndBothFailing)
{
    // Two reads and what the panel must show for them: the first status and body are the agent's
    // support data, the second pair the general contacts used when the first gives none.
    struct Case {
        int primaryStatus;
        const char* primary;
        int fallbackStatus;
        const char* fallback;
        const char* shown; // object name expected in the contacts panel
    };
    // In order: the first read suffices; it is refused and the second helps; both have the wrong
    // shape; both fail; both succeed without a contact, which is an empty panel and not an error.
    const Case cases[] = {
        {200, R"({"success":true,"data":{"contacts":[{"department":"Billing","contact_email":"billing@z.ke"}],"tickets":[{"ticket_number":"T-1","subject":"Lift","status":"CANCELLED"}]}})",
         200, R"({"success":true,"data":[]})", "contactDepartment"},
        {403, R"({"success":false,"message":"No"})", 200, R"({"success":true,"data":[{"contact_email":"help@z.ke"}]})",
         "contactDepartment"},
        {200, R"({"success":true,"data":{"contacts":"x"}})", 200, R"({"success":true,"data":{"not":"a list"}})", "contactsError"},
        {500, R"({"message":"Down"})", 500, R"({"message":"Down"})", "contactsError"},
        {200, R"({"success":true})", 200, R"({"success":true,"data":[]})", "noContacts"},
    };
    for (const Case& c : cases) {
        FixtureHttpServer server;
        RecordingUiBridge ui;
        Registry::instance().put(new SupportApiService(HttpHelper(server.baseUrl())));
        // Nothing is built yet: the controller is made when it is first asked for, after the
        // service it needs is registered.
        Registry::instance().lazyPut<SupportController>();
        server.on("GET", "/api/agent/support/data", FixtureResponse::json(c.primaryStatus, parse(c.primary)));
        server.on("GET", "/api/global/support/contacts", FixtureResponse::json(c.fallbackStatus, parse(c.fallback)));
        SupportScreen page;
        auto& controller = Registry::instance().find<SupportController>();
        // Checked before the event loop runs, so the loading sign must be there from the start.
        EXPECT_NE(page.findChild<QWidget*>("supportLoading"), nullptr);
        ASSERT_TRUE(spinUntil([&] { return !controller.isLoading(); }));
        spinFor(10);
        EXPECT_NE(page.findChild<QWidget*>(QString::fromLatin1(c.shown)), nullptr) << c.primary;
        // Failed reads are told in the panel alone, without a message on top.
        EXPECT_EQ(ui.shown.size(), 0) << c.primary;
        if (QString::fromLatin1(c.shown) == "contactsError") {
            EXPECT_EQ(labelText(&page, "contactsError"), "Encountered problems getting support contact details");
        }
        if (c.fallbackStatus == 200 && QByteArray(c.fallback).contains("help@")) {
            // The contact from the second read has no department, so a general heading takes its
            // place.
            EXPECT_EQ(labelText(&page, "contactDepartment"), "Support");
            EXPECT_EQ(labelText(&page, "contactEmail"), "help@z.ke");
        }
        if (QByteArray(c.primary).contains("T-1")) {
            auto* cards = page.findChild<ListCardView*>("ticketCards");
            ASSERT_NE(cards, nullptr);
            ASSERT_EQ(cards->model()->rowCount(), 1);
            // Reads row 0 of the given column; the value role carries the colour name of a status
            // or priority.
            auto cell = [&](int column, int role = Qt::DisplayRole) {
                return cards->model()->index(0, column).data(role).toString();
            };
            // The server's capitals are turned into an ordinary word, with red as its colour.
            EXPECT_EQ(cell(SupportTickets::Status), "Cancelled");
            EXPECT_EQ(cell(SupportTickets::Status, ColumnModelBase::ValueRole), "red");
            // The ticket names no priority and is shown as medium; its absent date and department
            // stay blank.
            EXPECT_EQ(cell(SupportTickets::Priority), "Medium");
            EXPECT_EQ(cell(SupportTickets::Priority, ColumnModelBase::ValueRole), "blue");
            EXPECT_EQ(cell(SupportTickets::Date), "");
            EXPECT_EQ(cell(SupportTickets::Department), "");
        }
        // The next case needs a new controller and service for its own server.
        Registry::instance().reset();
    }
}

// Unlike the password dialog, this one belongs to the page and is used again, so closing it loses
// nothing and needs no question.
TEST(SupportScreenPage, OutsideClickAndEscapeCloseTheReportDialogKeepingWhatWasTyped)
{
    SupportFixture f(parse(R"({"contacts":[{"department":"Billing"}],"tickets":[]})"));
    auto& server = f.server;
    QWidget window;
    SupportScreen* page = f.show(window, 1200, 800);
    // Good for all three passes, because closing hides the dialog instead of destroying it.
    QWidget* dialog = page->reportDialog();
    enum Close { Outside, Escape, CloseButton };
    // The order matters: the first pass types the subject and the later ones expect to find it.
    for (Close how : {Outside, Escape, CloseButton}) {
        page->showReportIssueDialog();
        ASSERT_NE(ModalHost::hostOf(dialog), nullptr) << how;
        spinFor(10); // laid out on its layer
        EXPECT_FALSE(dialog->isWindow());
        auto* subject = dialog->findChild<QLineEdit*>("subjectField");
        if (how == Outside)
            subject->setText("Water");
        else
            EXPECT_EQ(subject->text(), "Water") << how; // still there on reopening
        if (how == Outside)
            clickOutside(&window);
        else if (how == Escape)
            QTest::keyClick(subject, Qt::Key_Escape);
        else
            dialog->findChild<QToolButton*>("closeReportDialog")->click();
        ASSERT_TRUE(spinUntil([&] { return ModalHost::topDialog(&window) == nullptr; })) << how;
        // Nothing to confirm: the input belongs to the page and stays.
        EXPECT_EQ(discardDialog(&window), nullptr);
        // Shown on a layer, the dialog has another parent; closing must hand it back to the page,
        // or it would go with the layer.
        EXPECT_EQ(dialog->parentWidget(), page);
        EXPECT_TRUE(dialog->isHidden());
        EXPECT_EQ(subject->text(), "Water");
    }
    for (const auto& r : server.requests())
        EXPECT_EQ(r.method, "GET") << r.path.toStdString(); // nothing submitted
}

TEST(SupportScreenPage, DepartmentPickAndFailedSubmitKeepsTheForm)
{
    FixtureHttpServer server;
    RecordingUiBridge ui;
    Registry::instance().put(new SupportApiService(HttpHelper(server.baseUrl())));
    Registry::instance().lazyPut<SupportController>();
    server.on("GET", "/api/agent/support/data",
              FixtureResponse::json(200, parse(R"({"success":true,"data":{"contacts":[{"department":"Billing"},{"department":"Tech"}],"tickets":[]}})")));
    // The refusal comes with status 200, so it is the success flag that has to be read.
    server.on("POST", "/api/agent/support/tickets", FixtureResponse::json(200, parse(R"({"success":false,"message":"Queue full"})")));
    SupportScreen page;
    auto& controller = Registry::instance().find<SupportController>();
    ASSERT_TRUE(spinUntil([&] { return !controller.isLoading(); }));
    page.showReportIssueDialog();
    auto* dialog = page.reportDialog();
    ASSERT_NE(ModalHost::hostOf(dialog), nullptr);
    auto* department = dialog->findChild<QComboBox*>("departmentField");
    // With two departments on offer there is a choice to make, so the field is shown.
    EXPECT_FALSE(department->isHidden());
    // Chosen by the stored value, which is what the request carries, not by the text on display.
    department->setCurrentIndex(department->findData("Tech"));
    auto* priority = dialog->findChild<QComboBox*>("priorityField");
    EXPECT_EQ(priority->currentData().toString(), "medium");
    priority->setCurrentIndex(priority->findData("urgent"));
    dialog->findChild<QLineEdit*>("subjectField")->setText("Water");
    dialog->findChild<QPlainTextEdit*>("descriptionField")->setPlainText("No water since Monday");
    // The loading read is dropped, and the last request is then the submitted ticket.
    server.clear();
    dialog->findChild<QPushButton*>("submitTicketButton")->click();
    ASSERT_TRUE(spinUntil([&] { return ui.count("error") == 1; }));
    spinFor(10);
    EXPECT_EQ(ui.shown.last().message, "Queue full");
    const QJsonObject body = server.lastRequest().jsonBody();
    EXPECT_EQ(body.value("department").toString(), "Tech");
    EXPECT_EQ(body.value("priority").toString(), "urgent");
    EXPECT_EQ(dialog->findChild<QLineEdit*>("subjectField")->text(), "Water");
    EXPECT_EQ(priority->currentData().toString(), "urgent");
    EXPECT_EQ(department->currentData().toString(), "Tech");
    EXPECT_TRUE(dialog->findChild<QPushButton*>("submitTicketButton")->isEnabled());
    // The dialog stays open after the refusal, with the choices and text checked above still in
    // it.
    EXPECT_NE(ModalHost::hostOf(dialog), nullptr);
}

// The box is 600 wide where there is room; in a 400 pixel window it is 400 - 48 = 352.
TEST(SupportScreenPage, ReportDialogIsABoxThatFitsTheWindow)
{
    struct Case {
        int width, height;
        int dialogWidth;
    };
    for (const Case& c : {Case{1300, 900, 600}, Case{800, 600, 600}, Case{400, 500, 352}}) {
        SupportFixture f(parse(R"({"contacts":[],"tickets":[]})"));
        QWidget window;
        SupportScreen* page = f.show(window, c.width, c.height);
        page->showReportIssueDialog();
        QWidget* dialog = page->reportDialog();
        ASSERT_NE(ModalHost::hostOf(dialog), nullptr);
        spinFor(20);
        EXPECT_EQ(dialog->width(), c.dialogWidth) << c.width;
        // The height limit for the three windows is 700, 600 - 48 = 552 and 500 - 48 = 452.
        EXPECT_LE(dialog->height(), std::min(700, c.height - 48)) << c.width;
        EXPECT_TRUE(dialog->styleSheet().contains("border-radius: 16px")) << c.width;
        dialog->findChild<QToolButton*>("closeReportDialog")->click();
        ASSERT_TRUE(spinUntil([&] { return ModalHost::topDialog(&window) == nullptr; }));
        // Clears the registry before the next case sets its own fixture up.
        Registry::instance().reset();
    }
}

// The list cuts a long description to two lines at its current width, so the test compares a wide
// window with a narrower one.
TEST(SupportScreenPage, TicketDescriptionTakesTwoLinesOfItsWidth)
{
    QString words;
    // Eighty times 15 characters make 1200, too long for two lines at both widths.
    for (int i = 0; i < 80; ++i)
        words += QStringLiteral("water pressure ");
    SupportFixture f(QJsonObject{{"contacts", QJsonArray()},
                                 {"tickets", QJsonArray{QJsonObject{{"ticket_number", "T-1"}, {"description", words}},
                                                        QJsonObject{{"ticket_number", "T-2"}, {"description", "Lift broken"}}}}});
    QWidget window;
    SupportScreen* page = f.show(window, 1200, 800);
    ListCardView* cards = nullptr;
    // The condition also stores the list pointer; both tickets must be in before rows are
    // measured.
    ASSERT_TRUE(spinUntil([&] {
        cards = page->findChild<ListCardView*>("ticketCards");
        return cards && cards->model()->rowCount() == 2;
    }));
    spinFor(20);
    // Has to be the font the cards draw the text with, or the widths measured here would mean
    // nothing.
    const QFontMetrics fm(AppFonts::font(14, 400));
    // Cuts the text for the viewport's width at the moment of the call, so the same call gives
    // other lines after a resize.
    auto shownLines = [&](int row) {
        const QString text = cards->model()->index(row, SupportTickets::Description).data().toString();
        return StackedCardDelegate::bodyLines(text, StackedCardDelegate::textWidth(cards->viewport()->width()));
    };
    auto fitsTwoLines = [&](const QStringList& lines) {
        EXPECT_EQ(lines.size(), 2);
        for (const QString& line : lines)
            EXPECT_LE(fm.horizontalAdvance(line), StackedCardDelegate::textWidth(cards->viewport()->width()))
                << line.toStdString();
        // U+2026 is the ellipsis, the sign that text was left out after the second line.
        EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
    };
    const QStringList wide = shownLines(0);
    fitsTwoLines(wide);
    // A text that fits stays whole on one line, with no ellipsis.
    EXPECT_EQ(shownLines(1), QStringList({"Lift broken"}));
    // Both cards fit in the page's column: the list has no scroll of its own.
    EXPECT_EQ(cards->verticalScrollBar()->maximum(), 0);
    // The list is exactly as high as its two rows and the frame above and below, which is why it
    // has nothing to scroll.
    EXPECT_EQ(cards->height(), cards->sizeHintForRow(0) + cards->sizeHintForRow(1) + 2 * cards->frameWidth());
    EXPECT_GT(cards->sizeHintForRow(0), cards->sizeHintForRow(1)) << "the longer text takes its second line";

    // A narrower window cuts the text again at the new width.
    window.resize(700, 800);
    // Waits until the new width has reached the list, seen by the first row's lines changing.
    ASSERT_TRUE(spinUntil([&] { return shownLines(0) != wide; }));
    fitsTwoLines(shownLines(0));
    // The narrower cut must hold less text in total, not just break it elsewhere.
    EXPECT_LT(shownLines(0).join(QString()).size(), wide.join(QString()).size());
}

} // namespace
