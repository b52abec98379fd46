/*
 * Exercises the login page against a served version policy, and the code step at phone width, all
 * through a fixture server. In the policy tests an answer registered for the policy path is
 * fetched by the version controller, and the page's buttons and banner are then checked against
 * what the controller holds. The page looks up its controllers when it is made, so the version
 * controller has to be registered before the page under test exists. The code step test skips the
 * policy and drives the plain login screen from password to signed in.
 */
#include "login_test_support.h"

#include "services/app_version/app_version_controller.h"
#include "auth/screens/mfa_verification_dialog.h"
#include "auth/screens/sign_in_controls.h"
#include "auth/screens/sign_in_style.h"

#include <QAbstractButton>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace logintest;

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the global namespace,
// where QSize lives, and not move into the unnamed one below. A failing parameter then prints as
// 1280x800 instead of raw bytes.
inline void PrintTo(const QSize& size, std::ostream* os) { *os << size.width() << "x" << size.height(); }

namespace {

const QString kVersionPath = QStringLiteral("/api/public/app-version");

// Wraps the policy as data.policy beside a success flag, so the tests spell out only the policy's
// own fields.
FixtureResponse policyAnswer(const QJsonObject& policy)
{
    return FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{{"policy", policy}}}});
}

// The login screen with the version controller registered first, as the
// start-up binding does, its policy served by the same fixture server.
struct PolicyScreen {
    // The member s is built first, so its server is already running when the body registers the
    // answer. The route and base URL are set before the controller enters the registry, so a load
    // started from then on reaches the fixture.
    explicit PolicyScreen(QSize size, const FixtureResponse& first) : s(size)
    {
        s.server().on("GET", kVersionPath, first);
        auto* c = new AppVersionController();
        c->setBaseUrlForTesting(s.server().baseUrl());
        version = Registry::instance().put(c);
        spinUntil([&] { return !version->isLoading(); });
        // The page finds its controllers when it is made: make it again now.
        delete s.page;
        // s.page must point at the new page, because waitForForm() and the tests read it. Deleting
        // the old widget has already taken it out of the window's layout.
        s.page = new LoginPage(s.window.get());
        s.window->layout()->addWidget(s.page);
        s.page->show();
        spinFor(10);
    }
    // Replaces the answer for the policy path, refreshes, then spins the event loop briefly so the
    // page can react before the caller checks it.
    void serve(const FixtureResponse& answer)
    {
        s.server().on("GET", kVersionPath, answer);
        runTask(version->refreshPolicy());
        spinFor(10);
    }
    // Looked up by name on each call, since a layout change can replace the buttons and leave a
    // kept pointer dangling.
    BusyButton* signIn() const { return s.shown<BusyButton>("signInButton"); }
    QPushButton* google() const { return s.shown<QPushButton>("googleSignInButton"); }

    LoginScreen s;
    AppVersionController* version = nullptr;
};

// One process per layout: the registry keeps the first controllers it is given.
struct BlockingPolicyTest : ::testing::TestWithParam<QSize> {};

// Starts blocked, walks through policies that block or lift, then lets a block arrive in the
// middle of a sign-in to show that the busy state and the block are independent.
TEST_P(BlockingPolicyTest, DisablesSignInUntilALaterPolicyLiftsIt)
{
    struct Step {
        const char* name;
        QJsonObject policy;
        // The expected hasBlockingUpdate(); both sign-in buttons must be enabled exactly when this
        // is false.
        bool blocks;
    };
    // Only the two flags block; the status changes the wording alone.
    const QList<Step> steps = {
        {"login not allowed", {{"status", "warning"}, {"allowLogin", false}}, true},
        {"allowLogin as text", {{"status", "warning"}, {"allowLogin", "false"}}, false},
        {"forced, status ok", {{"status", "ok"}, {"forceUpdate", true}}, true},
        {"blocked status without flags", {{"status", "blocked"}}, false},
        {"forced as text", {{"status", "expired"}, {"forceUpdate", "true"}}, false},
        {"forced again", {{"status", "expired"}, {"forceUpdate", true}, {"allowLogin", true}}, true},
        {"ok", {{"status", "ok"}}, false},
    };
    // The first policy already blocks, by its flag and despite status ok, so a freshly made page
    // must start disabled without seeing a policy change.
    PolicyScreen p(GetParam(), policyAnswer(QJsonObject{{"status", "ok"}, {"forceUpdate", true}}));
    ASSERT_TRUE(p.s.waitForForm());
    ASSERT_TRUE(p.version->hasBlockingUpdate());
    EXPECT_FALSE(p.signIn()->isEnabled());
    EXPECT_FALSE(p.google()->isEnabled());
    EXPECT_FALSE(p.signIn()->isBusy());
    // A press on the disabled button sends nothing.
    p.s.type("emailField", "wanjiru@example.co.ke");
    // The typed text stays in the fields through all the policy changes; the press after the block
    // is lifted sends it.
    p.s.type("passwordField", "secret1");
    p.s.press("signInButton");
    // Leaves time for a request to arrive, so that the count of 0 means something.
    spinFor(30);
    EXPECT_EQ(p.s.requestsTo("/api/auth/login"), 0);
    EXPECT_FALSE(p.s.auth().isLoading());

    // A flag counts only as a JSON boolean: allowLogin as the text "false" leaves sign-in enabled.
    // The last step is unblocked, which the failed check after the loop builds on.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        p.serve(policyAnswer(step.policy));
        ASSERT_EQ(p.version->hasBlockingUpdate(), step.blocks);
        EXPECT_EQ(p.signIn()->isEnabled(), !step.blocks);
        EXPECT_EQ(p.google()->isEnabled(), !step.blocks);
        // The way out as a guest is not the sign-in's to block.
        EXPECT_TRUE(p.s.shown<QPushButton>("continueAsGuestButton")->isEnabled());
    }
    // A failed check keeps the last policy: still usable.
    p.serve(FixtureResponse::json(503, QJsonObject{{"message", "down"}}));
    // The error proves that the refresh met the 503, so the enabled button is not the result of a
    // check that never ran.
    EXPECT_TRUE(p.version->error().has_value());
    EXPECT_TRUE(p.signIn()->isEnabled());

    // Lifted: the typed text signs in.
    auto slow = FixtureResponse::json(401, QJsonObject{{"message", "Invalid credentials"}});
    // The delay keeps the sign-in in flight while a new policy is fetched, and the 401 keeps the
    // form on screen for the checks afterwards.
    slow.delayMs = 200;
    p.s.server().on("POST", "/api/auth/login", slow);
    p.s.press("signInButton");
    ASSERT_TRUE(spinUntil([&] { return p.s.auth().isLoading(); }));
    ASSERT_TRUE(spinUntil([&] { return p.s.requestsTo("/api/auth/login") == 1; }));
    // A block arriving while the sign-in runs outlasts it.
    p.serve(policyAnswer(QJsonObject{{"allowLogin", false}}));
    // Guards the test's timing: had the sign-in ended before the policy came, the checks below
    // would prove nothing.
    ASSERT_TRUE(p.s.auth().isLoading());
    EXPECT_TRUE(p.signIn()->isBusy());
    ASSERT_TRUE(spinUntil([&] { return !p.s.auth().isLoading(); }));
    EXPECT_FALSE(p.signIn()->isBusy());
    // The end of the sign-in clears the busy state but must not enable the button, as the policy
    // still blocks.
    EXPECT_FALSE(p.signIn()->isEnabled());
    EXPECT_FALSE(p.google()->isEnabled());
    p.serve(policyAnswer(QJsonObject{{"status", "update_available"}}));
    EXPECT_TRUE(p.signIn()->isEnabled());
    EXPECT_TRUE(p.google()->isEnabled());
}

// The suffix names the layout in the test's name: 1280 is at least 1025 and gives Wide, 500 gives
// Narrow.
INSTANTIATE_TEST_SUITE_P(Layouts, BlockingPolicyTest, ::testing::Values(QSize(1280, 800), QSize(500, 900)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             return info.param.width() >= 1025 ? std::string("Wide") : std::string("Narrow");
                         });

TEST(LoginVersionPolicyTest, NarrowFormBannerFollowsThePolicyAndTheWideFormHasNone)
{
    // No policy yet (the check failed): nothing shown.
    PolicyScreen p(QSize(500, 900), FixtureResponse::json(503, QJsonObject{}));
    ASSERT_TRUE(p.s.waitForForm());
    // A failure on the very first check leaves no policy at all, unlike a later failure, which
    // keeps the last one.
    ASSERT_FALSE(p.version->currentPolicy().has_value());
    EXPECT_EQ(p.s.shown<QWidget>("versionNoticeBanner"), nullptr);

    struct Row {
        QString status, message;
        bool shown;
        // The expected text colour; left invalid for hidden rows, which the loop skips before
        // reading it.
        QColor key;
    };
    const QColor blue = SignInStyle::blue700, orange = SignInStyle::orange700;
    // Order matters: hidden statuses follow a visible banner, so they test its removal, and the
    // last row leaves a banner up for the height comparison after the loop. A warning with an
    // empty message still shows one.
    const QList<Row> rows = {
        {"update_available", "Version 2.1 is out with faster statements.", true, blue},
        {"warning", "Support for this version ends on 5 March. Please update before then; statements and receipts "
                    "keep working until that day.",
         true, orange},
        {"ok", "All good", false, {}},
        {"expired", "Too old", false, {}},
        {"blocked", "Blocked", false, {}},
        {"warning", "", true, orange},
        {"update_available", "Back to blue", true, blue},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE((r.status + " / " + r.message).toStdString());
        p.serve(policyAnswer(QJsonObject{{"status", r.status}, {"message", r.message}}));
        QWidget* banner = p.s.shown<QWidget>("versionNoticeBanner");
        ASSERT_EQ(banner != nullptr, r.shown);
        if (!r.shown)
            continue;
        auto* text = banner->findChild<QLabel*>("versionNoticeText");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), r.message);
        // Plain text keeps markup in a served message from being rendered, which a label's
        // automatic format could do.
        EXPECT_EQ(text->textFormat(), Qt::PlainText);
        EXPECT_TRUE(text->wordWrap());
        EXPECT_EQ(text->palette().color(QPalette::WindowText), r.key);
        EXPECT_EQ(banner->property("keyColor").toString(), r.key.name(QColor::HexArgb));
        // Below the sign-in button, above the divider and the Google button.
        const QWidget* form = p.s.find<QWidget>("loginForm");
        // Positions are mapped to the form, so widgets with different parents can be compared in
        // one coordinate system.
        const QRect signIn(p.signIn()->mapTo(form, QPoint(0, 0)), p.signIn()->size());
        const QRect box(banner->mapTo(form, QPoint(0, 0)), banner->size());
        const int googleTop = p.google()->mapTo(form, QPoint(0, 0)).y();
        EXPECT_GE(box.top(), signIn.bottom());
        EXPECT_LT(box.bottom(), googleTop);
        EXPECT_EQ(box.width(), signIn.width());
    }
    // Hidden, it takes no room: the Google button sits where it sat without one.
    const QWidget* form = p.s.find<QWidget>("loginForm");
    const int withBanner = p.google()->mapTo(form, QPoint(0, 0)).y();
    p.serve(policyAnswer(QJsonObject{{"status", "ok"}, {"message", "All good"}}));
    const int without = p.google()->mapTo(form, QPoint(0, 0)).y();
    EXPECT_LT(without, withBanner);

    // The wide form shows no banner, whatever the policy.
    p.serve(policyAnswer(QJsonObject{{"status", "warning"}, {"message", "Ends soon"}}));
    // Makes sure a banner is up first, so that its absence after widening comes from the layout
    // and not from the policy.
    ASSERT_NE(p.s.shown<QWidget>("versionNoticeBanner"), nullptr);
    p.s.window->resize(1300, 900);
    ASSERT_TRUE(spinUntil([&] { return p.s.page->isWide(); }));
    spinFor(20);
    EXPECT_EQ(p.s.shown<QWidget>("versionNoticeBanner"), nullptr);
    // Fetched while no banner can show; the narrow form must later read "New" and not "Ends soon".
    p.serve(policyAnswer(QJsonObject{{"status", "update_available"}, {"message", "New"}}));
    EXPECT_EQ(p.s.shown<QWidget>("versionNoticeBanner"), nullptr);
    // Back to narrow: the banner of the current policy again.
    p.s.window->resize(500, 900);
    ASSERT_TRUE(spinUntil([&] { return !p.s.page->isWide(); }));
    ASSERT_TRUE(spinUntil([&] { return p.s.shown<QWidget>("versionNoticeBanner") != nullptr; }));
    EXPECT_EQ(p.s.shown<QWidget>("versionNoticeBanner")->findChild<QLabel*>("versionNoticeText")->text(), "New");
}

TEST(LoginVersionPolicyTest, PhoneWidthCodeStepIsAFullPageThatSignsInOnTheSixthDigit)
{
    LoginScreen s(QSize(400, 760));
    s.server().on("POST", "/api/auth/login", FixtureResponse::json(200, mfaAnswer()));
    // The delay holds the verifying state long enough for the busy button to be observed.
    auto verified = FixtureResponse::json(200, authtest::signInAnswer(authtest::tokenExpiringIn(900), "refresh-9"));
    verified.delayMs = 150;
    s.server().on("POST", "/api/auth/verify-mfa", verified);
    ASSERT_TRUE(s.waitForForm());
    s.type("emailField", "wanjiru@example.co.ke");
    s.type("passwordField", "secret1");
    s.press("signInButton");
    ASSERT_TRUE(spinUntil([&] { return s.dialog<MfaVerificationDialog>() != nullptr; }));
    // QPointer turns null when its widget is destroyed, which is how the end of the test sees that
    // the dialog and its host are gone.
    QPointer<MfaVerificationDialog> dialog = s.dialog<MfaVerificationDialog>();
    QPointer<ModalHost> host = s.topDialog();
    spinFor(20);

    // The whole window, an app bar without a back arrow over the body.
    EXPECT_EQ(host->geometry(), s.window->rect());
    EXPECT_EQ(dialog->geometry(), host->rect());
    auto* bar = dialog->findChild<QWidget*>("mfaAppBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->mapTo(dialog, QPoint(0, 0)), QPoint(0, 0));
    EXPECT_EQ(bar->width(), dialog->width());
    ASSERT_EQ(bar->findChildren<QLabel*>().size(), 1);
    EXPECT_EQ(bar->findChild<QLabel*>()->text(), "Verification Required");
    EXPECT_TRUE(bar->findChildren<QAbstractButton*>().isEmpty());
    EXPECT_EQ(dialog->findChild<QWidget*>("mfaCard"), nullptr);
    EXPECT_TRUE(dialog->findChild<QLabel*>("mfaText")->text().contains("w***@example.co.ke"));
    auto* verify = dialog->findChild<BusyButton*>("verifyCodeButton");
    EXPECT_TRUE(verify->isVisible());
    EXPECT_LE(verify->width(), 450);
    EXPECT_GT(verify->mapTo(dialog, QPoint(0, 0)).y(), bar->height());

    CodeDigitsField* code = dialog->codeField();
    EXPECT_TRUE(code->hasFocus());
    // Neither Escape nor a press on the page leaves the code step.
    QTest::keyClick(code, Qt::Key_Escape);
    // Presses near the bottom left corner: in a dialog 760 high that is the point 5,755.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, dialog->height() - 5));
    spinFor(20);
    ASSERT_EQ(s.dialog<MfaVerificationDialog>(), dialog.data());
    EXPECT_TRUE(s.auth().mfaRequired());
    EXPECT_TRUE(code->hasFocus());
    // Five digits must send nothing; the sixth submits by itself, with no press on the verify
    // button.
    QTest::keyClicks(code, "27182");
    spinFor(30);
    EXPECT_EQ(s.requestsTo("/api/auth/verify-mfa"), 0);
    QTest::keyClicks(code, "8");
    ASSERT_TRUE(spinUntil([&] { return s.auth().isVerifyingMfa(); }));
    EXPECT_TRUE(verify->isBusy());
    EXPECT_FALSE(verify->isEnabled());
    ASSERT_TRUE(spinUntil([&] { return s.auth().isLoggedIn(); }));
    ASSERT_TRUE(spinUntil([&] { return host.isNull() && dialog.isNull(); }));
    EXPECT_EQ(s.topDialog(), nullptr);
    EXPECT_EQ(s.requestsTo("/api/auth/verify-mfa"), 1);
    const QJsonObject body = s.server().lastRequest().jsonBody();
    // toString() gives an empty string for a JSON number, so this also proves the code is sent as
    // text. The user id 7 is the one from the first sign-in answer.
    EXPECT_EQ(body.value("code").toString(), "271828");
    EXPECT_EQ(body.value("userId").toInt(), 7);
    EXPECT_EQ(s.router.currentLocation(), "/");
}

} // namespace
