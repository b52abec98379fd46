/*
 * Drives the sign-in page as a user would, by keys and clicks on widgets found by object name,
 * against a scripted HTTP server. Input goes from the fields to the auth controller, which sends
 * the request; the answer then shows in the controller's state, the dialogs and the recorded
 * messages. All of this runs through the event loop, so the tests wait with spinUntil before they
 * read a result, and spin for a short fixed time where nothing may happen. The window's width
 * picks the layout: the desktop form is there at once, the narrow one comes after a welcome card.
 */
#include "auth/auth_timings.h"
#include "login_test_support.h"

#include "auth/screens/animated_mesh_background.h"
#include "auth/screens/forgot_password_dialog.h"
#include "auth/screens/mfa_verification_dialog.h"
#include "auth/screens/modern_welcome_animation.h"
#include "auth/screens/sign_in_controls.h"
#include "foundation/config/durations.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <gtest/gtest.h>

using namespace logintest;

namespace {

// Returned by value, so a test can add a delay to its own answer without touching another's.
FixtureResponse signedIn()
{
    return FixtureResponse::json(200, authtest::signInAnswer(authtest::tokenExpiringIn(900), QStringLiteral("refresh-1")));
}

TEST(LoginPageTest, TypedCredentialsReachTheServerAndSignIn)
{
    LoginScreen s;
    auto slow = signedIn();
    // The delay keeps the request open long enough to look at the busy state below.
    slow.delayMs = 300;
    s.server().on("POST", "/api/auth/login", slow);
    ASSERT_TRUE(s.page->isWide());
    // The desktop form takes input from the first frame.
    ASSERT_NE(s.shown<QLineEdit>("emailField"), nullptr);
    s.type("emailField", "wanjiru@example.co.ke");
    // The spaces at both ends are part of the password and must reach the server untrimmed.
    s.type("passwordField", "  six spaces ok ");
    EXPECT_EQ(s.auth().email(), "wanjiru@example.co.ke");
    // Enter in the first field does not submit; Enter in the last one signs in, as the button does.
    QTest::keyClick(s.shown<QLineEdit>("emailField"), Qt::Key_Return);
    // An unwanted request would need the event loop to go out, so the loop runs a little before
    // the count is read.
    spinFor(50);
    EXPECT_EQ(s.server().requestCount(), 0);
    QTest::keyClick(s.shown<QLineEdit>("passwordField"), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return s.auth().isLoading(); }));
    // A second Enter while it runs sends nothing more.
    QTest::keyClick(s.shown<QLineEdit>("passwordField"), Qt::Key_Return);
    // From here until the answer arrives the other sign-in button is blocked too, while guest
    // entry, password help and the language switch stay usable.
    auto* signIn = s.shown<BusyButton>("signInButton");
    EXPECT_TRUE(signIn->isBusy());
    EXPECT_FALSE(signIn->isEnabled());
    EXPECT_FALSE(s.shown<QPushButton>("googleSignInButton")->isEnabled());
    EXPECT_TRUE(s.shown<QPushButton>("continueAsGuestButton")->isEnabled());
    EXPECT_TRUE(s.shown<QPushButton>("forgotPasswordButton")->isEnabled());
    EXPECT_TRUE(s.shown<QPushButton>("languageSwahiliButton")->isEnabled());

    ASSERT_TRUE(spinUntil([&] { return s.auth().isLoggedIn(); }));
    // A count of 1 also proves that the second Enter was dropped.
    ASSERT_EQ(s.requestsTo("/api/auth/login"), 1);
    const QJsonObject body = s.server().lastRequest().jsonBody();
    EXPECT_EQ(body.value("identifier").toString(), "wanjiru@example.co.ke");
    EXPECT_EQ(body.value("password").toString(), "  six spaces ok ");
    EXPECT_EQ(s.router.currentLocation(), "/"); // the page never navigates
    // Being logged in and the end of loading are separate states and may not come together, so
    // each is awaited.
    ASSERT_TRUE(spinUntil([&] { return !s.auth().isLoading(); }));
    EXPECT_FALSE(signIn->isBusy());
}

TEST(LoginPageTest, ValidationRulesRunOnSubmitAndSendNothingWhenTheyFail)
{
    LoginScreen s;
    // This answer serves only the passing forms further down; the faulty ones must stop in the
    // page.
    s.server().on("POST", "/api/auth/login", FixtureResponse::json(401, QJsonObject{{"message", "Invalid credentials"}}));
    const QString emptyEmail = "Please enter your email";
    const QString badEmail = "Please enter a valid email";
    const QString emptyPassword = "Please enter your password";
    const QString shortPassword = "Password must be at least 6 characters";
    struct Case {
        QString email, password, emailMessage, passwordMessage;
    };
    // An empty expected message means that the field is accepted. Blanks around or inside an
    // address are refused rather than trimmed, including the no-break space and the em space. The
    // other bad addresses have a one-letter top-level domain, no dot in the domain, or two dots in
    // a row. The password 12345 is one character short of the limit.
    const QList<Case> cases = {
        {"", "", emptyEmail, emptyPassword},
        {" wanjiru@example.co.ke", "secret1", badEmail, ""},
        {"wanjiru@example.co.ke ", "secret1", badEmail, ""},
        {"wanjiru@example.c", "secret1", badEmail, ""},
        {"wanjiru@localhost", "secret1", badEmail, ""},
        {"wanjiru@example.co.ke", "12345", "", shortPassword},
        {"a..b@example.com", "secret1", badEmail, ""},
        {QString::fromUtf8("wanjiru@example.co.ke\u00A0"), "secret1", badEmail, ""},
        {QString::fromUtf8("wan\u2003jiru@example.co.ke"), "secret1", badEmail, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.email.toStdString() + " / " + c.password.toStdString());
        s.type("emailField", c.email);
        s.type("passwordField", c.password);
        s.press("signInButton");
        spinFor(20);
        EXPECT_EQ(s.text("emailError"), c.emailMessage);
        EXPECT_EQ(s.text("passwordError"), c.passwordMessage);
    }
    // One count after the loop covers all the cases, as nothing clears the server in between.
    EXPECT_EQ(s.server().requestCount(), 0);

    // Passing forms: a bracketed dotted quad, six blanks sent unchanged.
    const QList<QPair<QString, QString>> passing = {{"kamau@[192.168.10.4]", "123456"},
                                                    {"\"odd name\"@example.co.ke", "      "}};
    for (const auto& [email, password] : passing) {
        SCOPED_TRACE(email.toStdString());
        // Without this, the previous form's request would already satisfy waitForRequests(1).
        s.server().clear();
        s.type("emailField", email);
        s.type("passwordField", password);
        s.press("signInButton");
        ASSERT_TRUE(s.server().waitForRequests(1));
        // Uses find, not shown, because shown gives null for a widget that is not visible.
        EXPECT_TRUE(s.find<QLabel>("emailError")->text().isEmpty());
        EXPECT_EQ(s.server().lastRequest().jsonBody().value("password").toString(), password);
        // The next form must not be submitted before this one has ended, as a submit during
        // loading sends nothing.
        ASSERT_TRUE(spinUntil([&] { return !s.auth().isLoading(); }));
    }
    // The failed sign-in kept the typed text and reported in the error dialog.
    EXPECT_EQ(s.shown<QLineEdit>("passwordField")->text(), "      ");
    // The server's own wording, "Invalid credentials", is replaced by the page's text.
    EXPECT_EQ(s.session.ui.messages("error").last(), "Invalid email or password");
    EXPECT_EQ(s.session.ui.shown.last().title, "Login failed");
}

TEST(LoginPageTest, CodeStepAutoSubmitsOnTheSixthDigitAndAWrongCodeKeepsTheDialog)
{
    LoginScreen s;
    s.server().on("POST", "/api/auth/login", FixtureResponse::json(200, mfaAnswer()));
    int verifyCalls = 0;
    // Any code but 424242 is refused at once. The right one is answered after 100 ms, so that the
    // test can catch the dialog while it is verifying.
    s.server().on("POST", "/api/auth/verify-mfa", [&](const RecordedRequest& r) {
        ++verifyCalls;
        if (r.jsonBody().value("code").toString() != "424242")
            return FixtureResponse::json(400, QJsonObject{{"message", "Invalid verification code"}});
        auto ok = FixtureResponse::json(200, authtest::signInAnswer(authtest::tokenExpiringIn(900), "refresh-2"));
        ok.delayMs = 100;
        return ok;
    });
    s.type("emailField", "wanjiru@example.co.ke");
    s.type("passwordField", "secret1");
    s.press("signInButton");
    ASSERT_TRUE(spinUntil([&] { return s.dialog<MfaVerificationDialog>() != nullptr; }));
    auto* dialog = s.dialog<MfaVerificationDialog>();
    // The dialog masks the address: only the first letter and the domain can be read.
    EXPECT_TRUE(dialog->findChild<QLabel*>("mfaText")->text().contains("w***@example.co.ke"));
    EXPECT_EQ(dialog->findChild<QLabel*>("resendCountdown")->text(), "Resend code in 120s");
    CodeDigitsField* code = dialog->codeField();
    EXPECT_TRUE(code->hasFocus());

    // A code the controller holds is shown but not sent: only the user's own
    // sixth digit submits.
    s.auth().setMfaCode("999999");
    EXPECT_EQ(code->text(), "999999");
    spinFor(30);
    EXPECT_EQ(verifyCalls, 0);
    // The field is full with six digits and would refuse the keys typed next.
    code->clear();

    // Letters never enter; five digits send nothing.
    QTest::keyClicks(code, "1a2b3c4d5");
    EXPECT_EQ(code->text(), "12345");
    // Enter in the field presses Verify Code: five digits are refused without a request.
    QTest::keyClick(code, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] {
        return s.session.ui.messages("error").contains("Please enter the 6-digit code sent to your email");
    })) << "Enter did not verify";
    spinFor(30);
    EXPECT_EQ(verifyCalls, 0);
    QTest::keyClicks(code, "6");
    // The call is counted when the server gets it, before its answer is handled; waiting for the
    // end of verification as well makes the error message ready to read.
    ASSERT_TRUE(spinUntil([&] { return verifyCalls == 1 && !s.auth().isVerifyingMfa(); }));
    EXPECT_EQ(s.server().lastRequest().jsonBody().value("code").toString(), "123456");
    EXPECT_EQ(s.server().lastRequest().jsonBody().value("userId").toInt(), 7);
    // Wrong code: the dialog stays with what was typed, the error says why.
    EXPECT_EQ(s.dialog<MfaVerificationDialog>(), dialog);
    EXPECT_EQ(code->text(), "123456");
    EXPECT_EQ(s.session.ui.messages("error").last(), "Invalid verification code");
    EXPECT_EQ(s.session.ui.shown.last().title, "Verification Failed");
    // A seventh digit is refused.
    QTest::keyClicks(code, "7");
    EXPECT_EQ(code->text(), "123456");

    // While the right code is checked, the buttons and a second submit are blocked.
    code->clear();
    // The sixth digit submits by itself; no button is pressed.
    QTest::keyClicks(code, "424242");
    ASSERT_TRUE(spinUntil([&] { return s.auth().isVerifyingMfa(); }));
    auto* verify = dialog->findChild<BusyButton*>("verifyCodeButton");
    EXPECT_TRUE(verify->isBusy());
    EXPECT_FALSE(verify->isEnabled());
    // Qt ignores click() on a disabled button, so the count stays at 2: one wrong code and one
    // right one.
    verify->click();
    ASSERT_TRUE(spinUntil([&] { return s.auth().isLoggedIn(); }));
    EXPECT_EQ(verifyCalls, 2);
    ASSERT_TRUE(spinUntil([&] { return s.topDialog() == nullptr; }));
}

TEST(LoginPageTest, PastedCodeKeepsItsDigitsAndSubmits)
{
    LoginScreen s;
    s.server().on("POST", "/api/auth/login", FixtureResponse::json(200, mfaAnswer()));
    s.server().on("POST", "/api/auth/verify-mfa",
                  FixtureResponse::json(200, authtest::signInAnswer(authtest::tokenExpiringIn(900), "refresh-3")));
    s.type("emailField", "wanjiru@example.co.ke");
    s.type("passwordField", "secret1");
    s.press("signInButton");
    ASSERT_TRUE(spinUntil([&] { return s.dialog<MfaVerificationDialog>() != nullptr; }));
    CodeDigitsField* code = s.dialog<MfaVerificationDialog>()->codeField();
    // Only the digits survive the paste: the words and the blank go, and 314159 remains. Being six
    // digits long, it is submitted without Enter.
    QApplication::clipboard()->setText("Your code: 314 159");
    QTest::keyClick(code, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(code->text(), "314159");
    ASSERT_TRUE(spinUntil([&] { return s.auth().isLoggedIn(); }));
    EXPECT_EQ(s.server().lastRequest().jsonBody().value("code").toString(), "314159");
}

TEST(LoginPageTest, ResendCountdownAndCancelLeaveNobodySignedIn)
{
    LoginScreen s;
    Durations values = Durations::current();
    // With ticks of 10 ms the 120 steps take little more than a second instead of two minutes.
    values.of<AuthTimings>().signInResendTick = std::chrono::milliseconds(10);
    // The result is kept in a variable until the end of the test, as the countdown needs the short
    // ticks throughout.
    const auto shortTicks = Durations::overrideForTesting(values);
    s.server().on("POST", "/api/auth/login", FixtureResponse::json(200, mfaAnswer()));
    s.server().on("POST", "/api/auth/resend-mfa", FixtureResponse::json(200, QJsonObject{{"success", true}}));
    // The ticks are counted from before the dialog exists: on a loaded machine the first
    // ones can pass before it is shown.
    QList<int> ticks;
    QObject::connect(&s.auth(), &AuthController::resendCountdownChanged, &s.auth(),
                     [&](int left) { ticks << left; });
    s.type("emailField", "wanjiru@example.co.ke");
    s.type("passwordField", "secret1");
    s.press("signInButton");
    ASSERT_TRUE(spinUntil([&] { return s.dialog<MfaVerificationDialog>() != nullptr; }));
    auto* dialog = s.dialog<MfaVerificationDialog>();
    auto* resend = dialog->findChild<QPushButton*>("resendCodeButton");
    auto* countdown = dialog->findChild<QLabel*>("resendCountdown");
    // Every second from 119 down to 0, each shown as it comes, the button hidden until after 0.
    QStringList shown;
    QList<int> shownFor;
    bool hiddenAtZero = false;
    // Qt calls slots in the order they were connected, so this one runs after the dialog's own and
    // reads the label already set for this tick. The dialog is the context object, which ends the
    // connection before the captured widgets are gone.
    QObject::connect(&s.auth(), &AuthController::resendCountdownChanged, dialog, [&](int left) {
        shown << countdown->text();
        shownFor << left;
        if (left == 0)
            hiddenAtZero = !resend->isVisible();
    });
    // The page's animations keep the loop busy: on a loaded machine the ticks come
    // far apart, so the limit is generous; only their order is checked.
    ASSERT_TRUE(spinUntil([&] { return resend->isVisible(); }, 90000));
    QList<int> expected;
    for (int left = 119; left >= 0; --left)
        expected << left;
    // Comparing the whole list catches a skipped, repeated or misplaced tick: 120 values, from 119
    // to 0.
    EXPECT_EQ(ticks, expected);
    ASSERT_FALSE(shown.isEmpty());
    // This list may lack the first ticks, so each text is checked against the number that came
    // with it, not against a fixed start.
    for (qsizetype i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i], QStringLiteral("Resend code in %1s").arg(shownFor[i]));
    EXPECT_EQ(shown.last(), "Resend code in 0s");
    EXPECT_TRUE(hiddenAtZero);
    EXPECT_EQ(resend->text(), "Resend Code");
    // Leaves a half-typed code, to show that asking for a new one empties the field.
    QTest::keyClicks(dialog->codeField(), "12");
    resend->click();
    EXPECT_TRUE(dialog->codeField()->text().isEmpty());
    ASSERT_TRUE(spinUntil([&] { return s.requestsTo("/api/auth/resend-mfa") == 1 && !s.auth().isResendingMfa(); }));
    EXPECT_EQ(s.session.ui.messages("success").last(),
              "A new verification code has been sent to your email. It expires in 2 minutes.");
    // The countdown is back, so a further resend has to wait again.
    EXPECT_TRUE(countdown->isVisible());

    QTest::mouseClick(dialog->findChild<QPushButton*>("mfaCancelButton"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return s.topDialog() == nullptr; }));
    EXPECT_FALSE(s.auth().isLoggedIn());
    // Cancelling also drops the pending code step, not just the dialog.
    EXPECT_FALSE(s.auth().mfaRequired());
    EXPECT_TRUE(s.shown<QPushButton>("signInButton")->isEnabled());
    // The only digits typed were two, so no code was ever complete.
    EXPECT_EQ(s.requestsTo("/api/auth/verify-mfa"), 0);
}

TEST(LoginPageTest, LanguageToggleSwitchesTheTexts)
{
    LoginScreen s;
    const QString english = s.text("loginTitle");
    EXPECT_EQ(english, "User Login");
    s.type("emailField", "wanjiru@example.co.ke");
    s.press("languageSwahiliButton");
    // The language code and the page's texts are awaited one after the other, because the labels
    // may follow the change later.
    ASSERT_TRUE(spinUntil([&] { return s.language->getCurrentLanguageCode() == "sw_KE"; }));
    ASSERT_TRUE(spinUntil([&] { return s.text("loginTitle") == trKey("user_login"); }));
    EXPECT_NE(s.text("loginTitle"), english);
    // The typed text survives; the button labels do not translate.
    EXPECT_EQ(s.shown<QLineEdit>("emailField")->text(), "wanjiru@example.co.ke");
    EXPECT_EQ(s.shown<QPushButton>("languageEnglishButton")->accessibleName(), "English");
    EXPECT_TRUE(s.shown<QPushButton>("languageSwahiliButton")->isChecked());
    EXPECT_FALSE(s.shown<QPushButton>("languageEnglishButton")->isChecked());
    s.type("emailField", "");
    s.press("signInButton");
    spinFor(20);
    // The message is compared both with the translation and, below, against the English text, so
    // an untranslated fallback would fail.
    EXPECT_EQ(s.text("emailError"), trParams("please_enter_your_email", {}));
    EXPECT_NE(s.text("emailError"), "Please enter your email");
    // The desktop greeting shows the missing "hello" key as it is.
    EXPECT_TRUE(s.page->greetingText().startsWith("hello "));
    s.press("languageEnglishButton");
    ASSERT_TRUE(spinUntil([&] { return s.text("loginTitle") == "User Login"; }));
}

TEST(LoginPageTest, APageMadeAnewShowsWhatWasTyped)
{
    // The window is rebuilt on a language or theme change: the new page must
    // not lose the user's input; after sign-out it starts empty.
    LoginScreen s;
    s.type("emailField", "wanjiru@example.co.ke");
    s.type("passwordField", " pass word ");
    // A second page beside the first shares its auth controller, and takes the typed text from
    // there.
    LoginPage again;
    auto* email = again.findChild<QLineEdit*>("emailField");
    auto* password = again.findChild<QLineEdit*>("passwordField");
    ASSERT_TRUE(email && password);
    EXPECT_EQ(email->text(), "wanjiru@example.co.ke");
    EXPECT_EQ(password->text(), " pass word ");
    // Clears what the controller holds; the page made next must then start with an empty password.
    s.auth().resetValues();
    LoginPage afterSignOut;
    EXPECT_TRUE(afterSignOut.findChild<QLineEdit*>("passwordField")->text().isEmpty());
}

TEST(LoginPageTest, GuestGoogleAndRememberMe)
{
    LoginScreen s;
    auto* remember = s.shown<QCheckBox>("rememberMeCheckBox");
    // The box starts out checked, so a single click turns it off.
    remember->click();
    EXPECT_FALSE(remember->isChecked());

    auto* google = s.shown<QPushButton>("googleSignInButton");
    EXPECT_EQ(google->text(), "Continue with Google");
    EXPECT_EQ(google->property("logoShown").toString(), "fallback");
    google->click();
    // The refusal comes from the application itself: the error is reported although the server
    // receives no request.
    ASSERT_TRUE(spinUntil([&] { return s.session.ui.count("error") == 1 && !s.auth().isLoading(); }));
    EXPECT_EQ(s.session.ui.shown.last().title, "Login failed");
    EXPECT_EQ(s.session.ui.shown.last().message, "Google sign-in is not available on this desktop build.");
    EXPECT_EQ(s.server().requestCount(), 0);

    s.press("continueAsGuestButton");
    // Guest entry does move the router, unlike a successful sign-in.
    EXPECT_EQ(s.router.currentLocation(), "/guest/listings");
}

TEST(LoginPageTest, GoogleLogoFromTheNetworkOrTheFallback)
{
    // A server of its own keeps the logo requests apart from those of the sign-in session.
    FixtureHttpServer images;
    QImage png(48, 48, QImage::Format_ARGB32);
    png.fill(Qt::red);
    QByteArray bytes;
    // The PNG is encoded in memory, so the test needs no image file.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    png.save(&buffer, "PNG");
    images.on("GET", "/g.png", FixtureResponse::text(200, bytes, "image/png"));
    images.on("GET", "/missing.png", FixtureResponse::text(404, "no"));
    struct Case {
        QString path, shown;
    };
    for (const Case& c : {Case{"/g.png", "image"}, Case{"/missing.png", "fallback"}}) {
        SCOPED_TRACE(c.path.toStdString());
        // Made first, because the page under test relies on the session this sets up.
        LoginScreen s;
        // The address belongs to the class, not to one page, so it must be set before the page is
        // made.
        LoginPage::setGoogleLogoUrl(QUrl(images.baseUrl() + c.path));
        LoginPage page;
        page.resize(1280, 800);
        page.show();
        auto* google = page.findChild<QPushButton*>("googleSignInButton");
        ASSERT_TRUE(spinUntil([&] { return google->property("logoShown").toString() == c.shown && images.requestCount() > 0; }));
        // A late answer could still swap the logo; after the wait it must be the same.
        spinFor(50);
        EXPECT_EQ(google->property("logoShown").toString(), c.shown);
    }
}

TEST(LoginPageTest, NarrowLayoutShowsTheFormOnlyAfterTheWelcome)
{
    // 800 wide falls in the narrow layout, while the 1280 and 1300 used elsewhere are wide.
    LoginScreen s(QSize(800, 900));
    EXPECT_FALSE(s.page->isWide());
    EXPECT_EQ(s.shown<QLineEdit>("emailField"), nullptr);
    EXPECT_FALSE(s.find<QWidget>("loginForm")->isVisible());
    auto* welcome = s.find<ModernWelcomeAnimation>("ModernWelcomeAnimation");
    ASSERT_NE(welcome, nullptr);
    ASSERT_TRUE(spinUntil([&] { return s.page->welcomeShown(); }));
    EXPECT_TRUE(welcome->isShownCard());
    // The form appears only once the welcome card has ended, so typing before this would find no
    // visible field.
    ASSERT_TRUE(s.waitForForm());
    EXPECT_TRUE(s.page->welcomeFinished());
    EXPECT_TRUE(welcome->isLeaving());
    EXPECT_EQ(welcome->opacity(), 0.0);
    // The faded card is invisible but still there; without this attribute it could take the clicks
    // meant for the form.
    EXPECT_TRUE(welcome->testAttribute(Qt::WA_TransparentForMouseEvents));

    // Widening the window switches layouts at once and keeps the typed text.
    s.type("emailField", "kamau@example.co.ke");
    s.window->resize(1300, 900);
    ASSERT_TRUE(spinUntil([&] { return s.page->isWide(); }));
    EXPECT_EQ(s.shown<QLineEdit>("emailField")->text(), "kamau@example.co.ke");
    EXPECT_NE(s.find<QWidget>("loginDesktopLayout"), nullptr);
}

TEST(LoginPageTest, TheMovingBackgroundIsMadeOnlyOnceANarrowLayoutShowsIt)
{
    LoginScreen s;
    ASSERT_TRUE(s.page->isWide());
    // A window that stays wide does not pay for an animation nobody sees.
    EXPECT_EQ(s.page->findChild<AnimatedMeshBackground*>(), nullptr);
    s.window->resize(800, 900);
    ASSERT_TRUE(spinUntil([&] { return !s.page->isWide(); }));
    auto* mesh = s.page->findChild<AnimatedMeshBackground*>();
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(mesh->isVisible());
    // The background has to cover the whole page, not just the form's part.
    EXPECT_EQ(mesh->geometry(), s.page->rect());
    ASSERT_TRUE(spinUntil([&] { return mesh->isRunning(); }));
    // Wide again: the same background, hidden and held.
    s.window->resize(1300, 900);
    ASSERT_TRUE(spinUntil([&] { return s.page->isWide(); }));
    // An equal pointer shows that the background is kept for reuse and not built again.
    EXPECT_EQ(s.page->findChild<AnimatedMeshBackground*>(), mesh);
    EXPECT_FALSE(mesh->isVisible());
    EXPECT_FALSE(mesh->isRunning());
}

TEST(LoginPageTest, ForgotPasswordOpensFromBothLayouts)
{
    for (QSize size : {QSize(1280, 800), QSize(500, 900)}) {
        SCOPED_TRACE(size.width());
        LoginScreen s(size);
        // The narrow size first plays its welcome; the button cannot be pressed before the form is
        // visible.
        ASSERT_TRUE(s.waitForForm());
        s.press("forgotPasswordButton");
        ASSERT_TRUE(spinUntil([&] { return s.dialog<ForgotPasswordDialog>() != nullptr; }));
        // A press beside it does not close it.
        QTest::mouseClick(s.topDialog(), Qt::LeftButton, {}, QPoint(2, 2));
        // A QDialog closes on Escape by default, so this checks that the dialog overrides that.
        QTest::keyClick(s.topDialog(), Qt::Key_Escape);
        EXPECT_NE(s.dialog<ForgotPasswordDialog>(), nullptr);
    }
}

} // namespace

// A session the manager ended: both layouts say why above the fields, and the
// word goes as the reason is cleared.
TEST(LoginPageTest, AnEndedSessionIsNamedAboveTheFields)
{
    // One size for each layout, since each must show the notice.
    for (const QSize size : {QSize(1280, 800), QSize(800, 900)}) {
        LoginScreen s(size);
        EXPECT_EQ(s.shown<QLabel>("signOutNotice"), nullptr) << "nothing to say before a session ended";
        // Set before the form is awaited: in the narrow layout the notice has to outlast the
        // welcome card.
        s.auth().setSignOutNotice(QStringLiteral("Session expired. Please login again."));
        ASSERT_TRUE(s.waitForForm());
        QLabel* notice = s.shown<QLabel>("signOutNotice");
        ASSERT_NE(notice, nullptr) << size.width();
        EXPECT_EQ(notice->text(), "Session expired. Please login again.");
        // Plain text keeps Qt from reading markup in the reason, so it is shown letter for letter.
        EXPECT_EQ(notice->textFormat(), Qt::PlainText);
        // A null text clears the reason, and the label must go at once, without a turn of the
        // event loop.
        s.auth().setSignOutNotice(QString());
        EXPECT_EQ(s.shown<QLabel>("signOutNotice"), nullptr);
    }
}
