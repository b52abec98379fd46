/*
 * Signs demo accounts in against a sandbox server and checks what the user ends up with:
 * controller state, stored tokens, socket and visible page. One parameterised test covers the
 * plain road for each kind of user, two more cover a wrong code and a wrong password, and the last
 * types into the login page itself. Each test starts its own E2eApp and stops at once if that
 * reports a start error. Where a code is needed, it is read from the sandbox after the password
 * step has been sent.
 */
#include "app/my_app.h"
#include "auth/controllers/auth_controller.h"
#include "auth/screens/login_page.h"
#include "auth/screens/sign_in_style.h"
#include "auth/services/secret_store.h"
#include "e2e/e2e_app.h"
#include "realtime/services/socket_service.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using e2e::DemoAccount;
using e2e::E2eApp;
using e2e::text;

namespace {


// Holds the function that makes the account, not the account itself, which is built only when the
// test body calls it.
struct SignInCase {
    const char* name;
    DemoAccount (*account)();
};

// GoogleTest finds this by argument lookup and prints the case's name where it would otherwise
// dump the struct's bytes.
void PrintTo(const SignInCase& c, std::ostream* os) { *os << c.name; }

class SignInAsEachUserType : public ::testing::TestWithParam<SignInCase> {};

} // namespace

// Every user type signs in against the sandbox, lands on its own page and
// gets a live socket; the manager's account goes through the e-mailed code.
TEST_P(SignInAsEachUserType, LandsOnItsPageWithTheSocketConnected)
{
    const DemoAccount account = GetParam().account();
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << text(app.startError());

    // signIn returns an empty text on success and the reason otherwise, so a failure shows up in
    // the message.
    ASSERT_EQ(app.signIn(account), QString()) << "signing in as " << text(account.email);
    AuthController& auth = app.auth();
    ASSERT_TRUE(auth.currentUser().has_value());
    EXPECT_EQ(auth.currentUser()->userType.value_or(QString()), account.userType);
    // Only the server's address is lowered, so the demo accounts must hold theirs in lower case.
    EXPECT_EQ(auth.currentUser()->email.value_or(QString()).toLower(), account.email);
    EXPECT_FALSE(auth.mfaRequired());
    EXPECT_EQ(auth.homeRoute(), account.homeRoute);

    // The tokens went to the secret store, not the settings file.
    EXPECT_EQ(app.secrets().values.value(QStringLiteral("access_token")), auth.accessToken().value_or(QString()));
    EXPECT_FALSE(app.secrets().values.value(QStringLiteral("refresh_token")).isEmpty());

    SocketService* socket = app.socket();
    ASSERT_NE(socket, nullptr);
    // The socket connects on its own after signing in, so the test has to wait for it.
    EXPECT_TRUE(spinUntil([&] { return socket->isConnected(); }, 8000))
        << "socket status: " << text(socket->connectionStatus());
    EXPECT_EQ(socket->connectionStatus(), "connected");
    EXPECT_EQ(app.shownErrors(), QString());

    // The window swaps the login page for the user type's landing page; the
    // location stays "/".
    EXPECT_TRUE(spinUntil([&] { return app.showsLandingPage(account.homeRoute); }, 3000)) << text(app.shownRoutes());
    EXPECT_FALSE(app.showsLoginPage());
}

// The last argument turns each case's name into the end of the test's name, so names must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(DemoAccounts, SignInAsEachUserType,
                         ::testing::Values(SignInCase{"PrimaryAdmin", &e2e::primaryAdmin},
                                           SignInCase{"ManagerWithCode", &e2e::managerWithCode},
                                           SignInCase{"Landlord", &e2e::landlord},
                                           SignInCase{"Tenant", &e2e::tenant}),
                         [](const ::testing::TestParamInfo<SignInCase>& info) { return std::string(info.param.name); });

// A wrong code keeps the user on the code step with a message; the right one
// read afterwards still signs in.
TEST(SignInE2e, WrongCodeIsRefusedAndTheRightOneSignsIn)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << text(app.startError());
    const DemoAccount account = e2e::managerWithCode();
    AuthController& auth = app.auth();
    // Goes through the controller step by step, since the test has to stop between the password
    // and the code.
    auth.setEmail(account.email);
    auth.setPassword(account.password);
    runTask(auth.login());
    ASSERT_TRUE(auth.mfaRequired()) << text(app.shownErrors());
    EXPECT_FALSE(auth.isLoggedIn());
    EXPECT_TRUE(app.secrets().values.isEmpty()) << "no token before the code";

    const auto code = app.sandbox().lastCode(account.email);
    ASSERT_TRUE(code.has_value());
    ASSERT_EQ(code->size(), 6);
    // Makes sure the wrong code really differs: 482913 is answered with 000000, and 000000 itself
    // with 111111.
    const QString wrong = *code == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
    auth.setMfaCode(wrong);
    runTask(auth.verifyMfa());
    EXPECT_FALSE(auth.isLoggedIn());
    EXPECT_TRUE(auth.mfaRequired());
    EXPECT_EQ(app.ui().count(QStringLiteral("error")), 1) << text(app.shownErrors());

    // The same code as read before the failed try; one wrong attempt must not use it up.
    auth.setMfaCode(*code);
    runTask(auth.verifyMfa());
    EXPECT_TRUE(auth.isLoggedIn()) << text(app.shownErrors());
    EXPECT_FALSE(auth.mfaRequired());
    EXPECT_EQ(auth.homeRoute(), account.homeRoute);
}

// A wrong password signs nobody in, stores nothing and says why.
TEST(SignInE2e, WrongPasswordIsRefused)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << text(app.startError());
    DemoAccount account = e2e::landlord();
    // One extra letter keeps the address valid and spoils only the password.
    account.password += QStringLiteral("x");
    EXPECT_NE(app.signIn(account), QString());
    EXPECT_FALSE(app.auth().isLoggedIn());
    EXPECT_EQ(app.auth().homeRoute(), "/");
    EXPECT_TRUE(app.secrets().values.isEmpty());
    EXPECT_EQ(app.ui().count(QStringLiteral("error")), 1);
}

// The user's road through the window itself: the login page, the e-mailed
// code typed into its dialog, and the shell in the page's place.
TEST(SignInE2e, TypingIntoTheLoginPageSignsInAndTheShellReplacesIt)
{
    // A static setting that outlives this test, so the last line puts it back to 1.0 for those
    // that follow.
    SignInStyle::setAnimationScaleForTesting(0.01);
    LoginPage::setGoogleLogoUrl(QUrl());
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << text(app.startError());
    const DemoAccount account = e2e::managerWithCode();
    QWidget* window = app.app().window();
    ASSERT_TRUE(spinUntil([&] { return app.showsLoginPage(); }));
    // Several fields can share a name, so the visible one is taken. The search is repeated on each
    // call, because fields come and go as the window changes.
    auto shownField = [&](const char* name) -> QLineEdit* {
        for (auto* f : window->findChildren<QLineEdit*>(QString::fromLatin1(name)))
            if (f->isVisibleTo(window))
                return f;
        return nullptr;
    };
    ASSERT_TRUE(spinUntil([&] { return shownField("emailField") && shownField("emailField")->isEnabled(); }));
    QTest::keyClicks(shownField("emailField"), account.email);
    QTest::keyClicks(shownField("passwordField"), account.password);
    QPushButton* signIn = nullptr;
    for (auto* b : window->findChildren<QPushButton*>(QStringLiteral("signInButton")))
        if (b->isVisibleTo(window))
            signIn = b;
    ASSERT_NE(signIn, nullptr);
    QTest::mouseClick(signIn, Qt::LeftButton);

    ASSERT_TRUE(spinUntil([&] { return shownField("mfaCodeField") != nullptr; }, 8000)) << text(app.shownErrors());
    const auto code = app.sandbox().lastCode(account.email);
    ASSERT_TRUE(code.has_value());
    // No button is pressed after this: entering the full code is enough to go on.
    QTest::keyClicks(shownField("mfaCodeField"), *code);

    EXPECT_TRUE(spinUntil([&] { return app.showsLandingPage(account.homeRoute); }, 8000)) << text(app.shownRoutes());
    EXPECT_FALSE(app.showsLoginPage());
    // The dialog may close a little after the landing page appears, hence a wait of its own.
    EXPECT_TRUE(spinUntil([&] { return shownField("mfaCodeField") == nullptr; })) << "the code dialog closed";
    EXPECT_EQ(app.shownErrors(), QString());
    SignInStyle::setAnimationScaleForTesting(1.0);
}
