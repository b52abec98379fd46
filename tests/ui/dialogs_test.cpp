/*
 * Drives the application's message boxes, loading overlay and questions in a real window, by
 * clicks and keys, and checks their texts, answers and life span. A dialog call is a coroutine:
 * start() launches it, the test acts on the layer that is then on top of the DialogWindow, and
 * spins the event loop until the returned record says done. DialogUtils keeps the root window and
 * the loading overlay as shared state, so each test sets up its own window first and closes what
 * it opened. Later tests also measure the cards with a layout checker at a wide and a narrow
 * window, and go through the bridge that code without widgets uses.
 */
#include "foundation/auth_gateway.h"
#include "foundation/app_exception.h"
#include "foundation/registry.h"
#include "support/test_app.h"
#include "ui/dialogs/animated_dialogs.h"
#include "ui/dialogs/check_mark_painter.h"
#include "ui/dialogs/loading_card.h"
#include "ui/dialogs/session_expiry_dialog.h"
#include "ui/list/export_format_chooser.h"
#include "ui_test_helpers.h"
#include "e2e/layout_faults.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStringList>
#include <gtest/gtest.h>

namespace {
// A null root or a missing label gives an empty string, so a wrong layout fails as a text
// comparison instead of crashing.
QString labelText(QWidget* root, const QString& name)
{
    auto* l = root ? root->findChild<QLabel*>(name) : nullptr;
    return l ? l->text() : QString();
}

// Starts a dialog task; the test then acts on what it shows.
template <class T>
struct Running {
    // Filled before done is set, so once done is true the result can be read. For a dialog that
    // may go unanswered, T is itself an optional: this outer one says the task ended, the inner
    // one holds the answer.
    std::optional<T> result;
    bool done = false;
};

// QCoro tasks begin to run when called, up to their first suspension. When this returns, the
// dialog is therefore already up, or, if there was nothing to wait for, done is already true. The
// record is shared between the caller and the coroutine, so it stays valid whichever ends first.
template <class T>
std::shared_ptr<Running<T>> start(QCoro::Task<T>&& task)
{
    auto r = std::make_shared<Running<T>>();
    // Task and record are passed as parameters because those live in the coroutine frame. Captures
    // would be gone with the temporary lambda at the first suspension.
    [](QCoro::Task<T> t, std::shared_ptr<Running<T>> out) -> QCoro::Task<void> {
        out->result.emplace(co_await std::move(t));
        out->done = true;
    }(std::move(task), r);
    return r;
}

// The same for tasks without a value. The result is set to true just so that it is filled, and
// says nothing about which button was pressed.
std::shared_ptr<Running<bool>> start(QCoro::Task<void>&& task)
{
    auto r = std::make_shared<Running<bool>>();
    [](QCoro::Task<void> t, std::shared_ptr<Running<bool>> out) -> QCoro::Task<void> {
        co_await std::move(t);
        out->result = true;
        out->done = true;
    }(std::move(task), r);
    return r;
}

// Stands in for the sign-in service. It reports a signed-in user and counts sign-outs, and can be
// told to fail.
class FakeAuth : public AuthGateway {
public:
    // Counted before the failure is thrown, so failed attempts are included.
    int logouts = 0;
    bool fail = false;
    std::optional<QString> getAccessToken() const override { return std::nullopt; }
    bool isLoggedIn() const override { return true; }
    QCoro::Task<void> logout() override
    {
        ++logouts;
        if (fail)
            throw AppException(QStringLiteral("server down"));
        // Makes the function a coroutine even though it awaits nothing. The exception above is
        // thereby stored in the task and rethrown where it is awaited, not at the call.
        co_return;
    }
};
}

TEST(ErrorDialog, ShowsTitleMessageAndOkAndRunsTheCallbackOnThePress)
{
    DialogWindow w;
    int pressed = 0;
    // The message contains markup on purpose. The checks below expect it back letter for letter in
    // a plain-text label, so text from a server cannot format the dialog.
    auto run = start(DialogUtils::showErrorDialog(QStringLiteral("Could not save <b>x</b>"), QStringLiteral("Error"),
                                                  [&] { ++pressed; }));
    auto* card = w.content<AnimatedErrorDialog>();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->title(), "Error");
    EXPECT_EQ(card->message(), "Could not save <b>x</b>");
    EXPECT_EQ(card->findChild<QLabel*>("dialogMessage")->textFormat(), Qt::PlainText);
    EXPECT_EQ(card->button()->text(), "OK");
    QTest::mouseClick(card->button(), Qt::LeftButton);
    EXPECT_TRUE(spinUntil([&] { return run->done; }));
    EXPECT_EQ(pressed, 1);
    EXPECT_FALSE(DialogUtils::isDialogOpen());
}

TEST(ErrorDialog, TapOutsideClosesWithoutTheCallback)
{
    DialogWindow w;
    int pressed = 0;
    // Closing by a tap outside ends the waiting task like the button does, but the callback
    // belongs to the button alone.
    auto run = start(DialogUtils::showErrorDialog(QStringLiteral("Nope"), QStringLiteral("Error"), [&] { ++pressed; }));
    ASSERT_TRUE(DialogUtils::isDialogOpen());
    w.tapOutside();
    EXPECT_TRUE(spinUntil([&] { return run->done; }));
    EXPECT_EQ(pressed, 0);
}

TEST(ErrorDialog, SessionTextsAreNeverShown)
{
    DialogWindow w;
    // The differing capitals show that the match ignores case, and the longer sentences that it
    // looks for a part of the text. Since done is checked without spinning the event loop, no
    // dialog was even opened for them.
    for (const QString& text : {QStringLiteral("Your SESSION EXPIRED, sign in"), QStringLiteral("Unauthorized"),
                               QStringLiteral("authentication required. Please log in again."),
                               // What a request still under way when the user signed out is answered.
                               QStringLiteral("Session has been revoked. Please log in again."),
                               QStringLiteral("Invalid authentication token")}) {
        auto run = start(DialogUtils::showErrorDialog(text, QStringLiteral("Error")));
        EXPECT_TRUE(run->done) << text.toStdString();
        EXPECT_FALSE(DialogUtils::isDialogOpen());
    }
    // The same through ErrorUtils with a failure object.
    DialogUtils::installBridge(w.window.get());
    auto run = start(ErrorUtils::showError(std::make_exception_ptr(AppException(QStringLiteral("401 UnAuthorized")))));
    EXPECT_TRUE(run->done);
    EXPECT_FALSE(DialogUtils::isDialogOpen());
    // The counterpart: an ordinary failure through the same path does open the box, with the
    // default title.
    auto shown = start(ErrorUtils::showError(std::make_exception_ptr(AppException(QStringLiteral("Disk full")))));
    ASSERT_NE(w.content<AnimatedErrorDialog>(), nullptr);
    EXPECT_EQ(w.content<AnimatedErrorDialog>()->message(), "Disk full");
    EXPECT_EQ(w.content<AnimatedErrorDialog>()->title(), "Error");
    DialogUtils::closeTopDialog();
    EXPECT_TRUE(spinUntil([&] { return shown->done; }));
    // The installed bridge refers to this test's window, so it is taken out before the window is
    // destroyed.
    UiBridge::install(nullptr);
}

TEST(ErrorDialog, HidesTheLoadingOverlayFirstAndLongTextsScroll)
{
    // With a window 600 high the scroll area may take at most 0.7 of it, 420 pixels. The 200
    // repetitions below make 5200 characters, far more than fits.
    DialogWindow w(QSize(1280, 600));
    DialogUtils::loadingDialog(QStringLiteral("Saving..."));
    ASSERT_TRUE(DialogUtils::isLoadingShowing());
    QString longText;
    for (int i = 0; i < 200; ++i)
        longText += QStringLiteral("A very long failure text. ");
    auto run = start(DialogUtils::showErrorDialog(longText, QStringLiteral("Error")));
    // Checked without spinning: the overlay is gone as soon as the error call returns, so it
    // cannot cover the error.
    EXPECT_FALSE(DialogUtils::isLoadingShowing());
    auto* card = w.content<AnimatedErrorDialog>();
    ASSERT_NE(card, nullptr);
    ASSERT_NE(card->scrollArea(), nullptr);
    EXPECT_LE(card->scrollArea()->height(), int(600 * 0.7));
    DialogUtils::closeTopDialog();
    EXPECT_TRUE(spinUntil([&] { return run->done; }));
}

TEST(ErrorDialog, ClosingBeforeTheAnimationsEndLeavesNothingRunning)
{
    DialogWindow w;
    auto run = start(DialogUtils::showErrorDialog(QStringLiteral("x"), QStringLiteral("Error")));
    // Turns null when the card is deleted, which is how the test sees that closing really
    // destroyed it while its animation was running.
    QPointer<AnimatedErrorDialog> card = w.content<AnimatedErrorDialog>();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->runningAnimations(), 1);
    DialogUtils::closeTopDialog();
    EXPECT_TRUE(spinUntil([&] { return card.isNull(); }));
    // The waiting task resumes through a relay that outlives the layer.
    EXPECT_TRUE(spinUntil([&] { return run->done; }));
}

TEST(SuccessDialog, AutoClosesOnceAndRunsTheCallbackOnce)
{
    DialogWindow w;
    int pressed = 0;
    // The true asks for automatic closing. Nobody presses the button here, so the timer has to end
    // the dialog and also run the callback, exactly once.
    auto run = start(DialogUtils::showSuccessDialog(QStringLiteral("Saved"), QStringLiteral("Success"), true,
                                                    [&] { ++pressed; }));
    auto* card = w.content<AnimatedSuccessDialog>();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->title(), "Success");
    EXPECT_EQ(card->message(), "Saved");
    EXPECT_EQ(card->button()->text(), "OK");
    EXPECT_EQ(card->warningBox(), nullptr);
    EXPECT_TRUE(spinUntil([&] { return run->done; }, 2000));
    EXPECT_EQ(pressed, 1);
    EXPECT_FALSE(DialogUtils::isDialogOpen());
}

TEST(SuccessDialog, AButtonPressBeforeTheAutoCloseRunsTheCallbackOnlyOnce)
{
    DialogWindow w;
    int pressed = 0;
    auto run = start(DialogUtils::showSuccessDialog(QStringLiteral("Saved"), QStringLiteral("Success"), true,
                                                    [&] { ++pressed; }));
    // Pressed before the timer is due. The timer must then do nothing more: neither call the
    // callback a second time nor close whatever is on top by then.
    QTest::mouseClick(w.content<AnimatedSuccessDialog>()->button(), Qt::LeftButton);
    EXPECT_TRUE(spinUntil([&] { return run->done; }));
    // Another dialog opened after it must not be closed by the old timer.
    auto second = start(DialogUtils::showConfirmDialog(QStringLiteral("Delete"), QStringLiteral("Sure?"), QStringLiteral("Delete")));
    // Leaves time for a leftover timer to fire. If it did, the confirm dialog would be closed or
    // pressed would become 2.
    spinFor(300);
    EXPECT_EQ(pressed, 1);
    EXPECT_TRUE(DialogUtils::isDialogOpen());
    EXPECT_FALSE(second->done);
    DialogUtils::closeTopDialog();
    EXPECT_TRUE(spinUntil([&] { return second->done; }));
}

TEST(SuccessDialog, TapOutsideNeverRunsTheCallback)
{
    DialogWindow w;
    int pressed = 0;
    auto run = start(DialogUtils::showSuccessDialog(QStringLiteral("Saved"), QStringLiteral("Success"), true,
                                                    [&] { ++pressed; }));
    w.tapOutside();
    EXPECT_TRUE(spinUntil([&] { return run->done; }));
    // The dialog is closed, but a timer that outlived it could still run the callback, so the
    // count is read after a pause.
    spinFor(300);
    EXPECT_EQ(pressed, 0);
}

TEST(SuccessDialog, WarningBoxOnlyForANonBlankWarning)
{
    DialogWindow w;
    // Three blanks count as no warning, so the box is not created at all. With automatic closing
    // off and no callback, the test closes each dialog itself.
    auto blank = start(DialogUtils::showSuccessDialog(QStringLiteral("Allocated"), QStringLiteral("Success"), false, {},
                                                      QStringLiteral("   ")));
    EXPECT_EQ(w.content<AnimatedSuccessDialog>()->warningBox(), nullptr);
    DialogUtils::closeTopDialog();
    EXPECT_TRUE(spinUntil([&] { return blank->done; }));
    auto warned = start(DialogUtils::showSuccessDialog(QStringLiteral("Allocated"), QStringLiteral("Success"), false, {},
                                                       QStringLiteral("Deposit not yet paid")));
    auto* box = w.content<AnimatedSuccessDialog>()->warningBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(labelText(box, "warningText"), "Deposit not yet paid");
    DialogUtils::closeTopDialog();
    EXPECT_TRUE(spinUntil([&] { return warned->done; }));
}

TEST(DialogsWithoutAWindow, DoNothingAndCompleteAtOnce)
{
    // Simulates a call made before a main window exists. The waiting code must not hang, so each
    // task has to be finished when its call returns.
    DialogUtils::setRootWindow(nullptr);
    EXPECT_TRUE(start(DialogUtils::showErrorDialog(QStringLiteral("x"))) ->done);
    EXPECT_TRUE(start(DialogUtils::showSuccessDialog(QStringLiteral("x")))->done);
    auto confirm = start(DialogUtils::showConfirmDialog(QStringLiteral("OK"), QStringLiteral("m"), QStringLiteral("t")));
    EXPECT_TRUE(confirm->done);
    // The outer optional is filled because the task ended. The inner one is empty, the same answer
    // as a question closed without a choice.
    EXPECT_EQ(confirm->result.value(), std::nullopt);
    DialogUtils::loadingDialog(QStringLiteral("x"));
    EXPECT_FALSE(DialogUtils::isLoadingShowing());
    DialogUtils::hideLoadingDialog();
}

TEST(LoadingOverlay, OneOverlayAtATimeAndItsLimits)
{
    DialogWindow w;
    DialogUtils::loadingDialog(QStringLiteral("First"));
    spinFor(100);
    DialogUtils::loadingDialog(QStringLiteral("Second"));
    // The second argument makes the list include the loading overlay, which isDialogOpen() below
    // leaves out. One host shows that the second call reused or replaced the first overlay instead
    // of stacking another.
    EXPECT_EQ(ModalHost::openHosts(w.window.get(), true).size(), 1);
    EXPECT_EQ(DialogUtils::loadingText(), "Second");
    EXPECT_FALSE(DialogUtils::isDialogOpen()) << "the overlay is no dialog";
    // The first call's 150 ms timer would have fired by now; the second one's has not.
    spinFor(80);
    // About 180 ms have passed since the first call and 80 since the second. A limit of 150 ms
    // still counting from the first call would have hidden the overlay by now.
    EXPECT_TRUE(DialogUtils::isLoadingShowing());
    EXPECT_TRUE(spinUntil([] { return !DialogUtils::isLoadingShowing(); }, 2000));
    // The overlay can already count as hidden while its host is still closing, so the host gets
    // time to disappear.
    EXPECT_TRUE(ModalHost::openHosts(w.window.get(), true).isEmpty() || spinUntil([&] {
        return ModalHost::openHosts(w.window.get(), true).isEmpty();
    }));

    // The observable kind follows its text and lasts longer.
    DialogUtils::showObservableLoadingDialog(QStringLiteral("Step 1"));
    DialogUtils::setLoadingText(QStringLiteral("Step 2"));
    EXPECT_EQ(DialogUtils::loadingText(), "Step 2");
    auto* card = ModalHost::openHosts(w.window.get(), true).last()->findChild<LoadingCard*>();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->width(), 320);
    // Longer than the 150 ms limit of the plain overlay, so still showing afterwards proves that
    // this kind has a longer limit of its own.
    spinFor(200);
    EXPECT_TRUE(DialogUtils::isLoadingShowing());
    EXPECT_TRUE(spinUntil([] { return !DialogUtils::isLoadingShowing(); }, 2000));

    // Hiding with nothing showing changes nothing; taps on its barrier do not close it.
    DialogUtils::hideLoadingDialog();
    DialogUtils::loadingDialog(QStringLiteral("Busy"));
    // The point (2, 2) lies in the corner of the layer, on the barrier beside the card. A dialog
    // that closes on an outside tap would close here, the overlay must not.
    QTest::mouseClick(ModalHost::openHosts(w.window.get(), true).last(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(DialogUtils::isLoadingShowing());
}

TEST(ConfirmDialog, AnswersTrueFalseOrNone)
{
    DialogWindow w;
    struct Case {
        QString action;
        // The expected answer: true for confirm, false for cancel, and empty for a tap outside, so
        // callers can tell a refusal from no answer.
        std::optional<bool> expected;
    };
    for (const Case& c : QList<Case>{{"confirm", true}, {"cancel", false}, {"outside", std::nullopt}}) {
        auto run = start(DialogUtils::showConfirmDialog(QStringLiteral("Delete"), QStringLiteral("Delete this bill?"),
                                                        QStringLiteral("Delete Bill")));
        ASSERT_TRUE(DialogUtils::isDialogOpen());
        ModalHost* h = w.top();
        EXPECT_EQ(labelText(h, "dialogTitle"), "Delete Bill");
        EXPECT_EQ(labelText(h, "dialogMessage"), "Delete this bill?");
        EXPECT_EQ(w.button("cancelButton")->text(), "Cancel");
        EXPECT_EQ(w.button("confirmButton")->text(), "Delete");
        if (c.action == "confirm")
            QTest::mouseClick(w.button("confirmButton"), Qt::LeftButton);
        else if (c.action == "cancel")
            QTest::mouseClick(w.button("cancelButton"), Qt::LeftButton);
        else
            w.tapOutside();
        ASSERT_TRUE(spinUntil([&] { return run->done; }));
        // One dereference removes the outer optional of the record. What is compared is the inner
        // one, where empty is a proper answer.
        EXPECT_EQ(*run->result, c.expected) << c.action.toStdString();
    }
}

TEST(DiscardChanges, OnlyDiscardAnswersTrue)
{
    // Unlike the confirm dialog, this question gives a plain bool. A tap outside counts as keeping
    // the edits, so an accidental tap loses nothing.
    DialogWindow w;
    for (const QString& action : {QStringLiteral("discard"), QStringLiteral("keep"), QStringLiteral("outside")}) {
        auto run = start(DialogUtils::confirmDiscardChanges(w.window.get(), QStringLiteral("All entered information will be lost.")));
        ModalHost* h = w.top();
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(labelText(h, "dialogTitle"), "Discard Changes?");
        EXPECT_EQ(w.button("cancelButton")->text(), "Keep Editing");
        EXPECT_EQ(w.button("confirmButton")->text(), "Discard");
        if (action == "discard")
            QTest::mouseClick(w.button("confirmButton"), Qt::LeftButton);
        else if (action == "keep")
            QTest::mouseClick(w.button("cancelButton"), Qt::LeftButton);
        else
            w.tapOutside();
        ASSERT_TRUE(spinUntil([&] { return run->done; }));
        EXPECT_EQ(*run->result, action == "discard") << action.toStdString();
    }
}

TEST(LogoutConfirmation, SignsOutThroughTheGatewayBehindTheOverlay)
{
    DialogWindow w;
    auto* auth = new FakeAuth();
    // Registered under the interface type, because the log-out code looks up AuthGateway and would
    // not find the fake under its own class. The raw pointer stays at hand for reading the
    // counter.
    Registry::instance().put<AuthGateway>(auth);
    auto run = start(DialogUtils::showLogoutConfirmationDialog(w.window.get()));
    ModalHost* h = w.top();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(labelText(h, "dialogTitle"), "Log Out");
    EXPECT_EQ(labelText(h, "dialogMessage"), "Are you sure you want to log out of your account?");
    EXPECT_EQ(w.button("cancelButton")->text(), "Cancel");
    EXPECT_EQ(w.button("confirmButton")->text(), "Log Out");
    EXPECT_EQ(h->content()->width(), 450);
    QTest::mouseClick(w.button("confirmButton"), Qt::LeftButton);
    // The task ends after the sign-out has been awaited, so the counter and the overlay can be
    // checked right away.
    ASSERT_TRUE(spinUntil([&] { return run->done; }));
    EXPECT_EQ(auth->logouts, 1);
    EXPECT_FALSE(DialogUtils::isLoadingShowing());

    // Cancel and a tap outside do nothing.
    for (int i = 0; i < 2; ++i) {
        auto again = start(DialogUtils::showLogoutConfirmationDialog(w.window.get()));
        if (i == 0)
            QTest::mouseClick(w.button("cancelButton"), Qt::LeftButton);
        else
            w.tapOutside();
        ASSERT_TRUE(spinUntil([&] { return again->done; }));
    }
    // Still 1: the count from the confirmed round has not moved through the two refused ones.
    EXPECT_EQ(auth->logouts, 1);
}

TEST(LogoutConfirmation, AFailedSignOutIsOnlyLogged)
{
    DialogWindow w;
    auto* auth = new FakeAuth();
    auth->fail = true;
    Registry::instance().put<AuthGateway>(auth);
    // Has to exist before the sign-out runs, as the message is written during it.
    LogCapture log;
    auto run = start(DialogUtils::showLogoutConfirmationDialog(w.window.get()));
    QTest::mouseClick(w.button("confirmButton"), Qt::LeftButton);
    // The task must end normally even though the gateway threw. An exception escaping the dialog
    // call would leave done false and fail here.
    ASSERT_TRUE(spinUntil([&] { return run->done; }));
    EXPECT_TRUE(log.contains(QStringLiteral("Error during logout: server down")));
    EXPECT_FALSE(DialogUtils::isLoadingShowing());
    EXPECT_FALSE(DialogUtils::isDialogOpen());
}

TEST(SessionExpiry, CountsDownAndLogsOutAtZero)
{
    // Parts of a second are cut off, not rounded: 59800 ms reads 59s. From a minute on, minutes
    // and seconds are both given, so 125 seconds read 2m 5s and an even 60 read 1m 0s.
    EXPECT_EQ(SessionExpiryDialog::formatTime(std::chrono::milliseconds(59800)), "59s");
    EXPECT_EQ(SessionExpiryDialog::formatTime(std::chrono::seconds(125)), "2m 5s");
    EXPECT_EQ(SessionExpiryDialog::formatTime(std::chrono::seconds(60)), "1m 0s");

    DialogWindow w;
    int logouts = 0, stays = 0;
    // 2800 ms first read 2s. One step of a second leaves 1800 ms, which reads 1s, the first text
    // that the change signal should report below.
    auto run = start(DialogUtils::showSessionExpiryDialog(std::chrono::milliseconds(2800), [&] { ++logouts; },
                                                          [&] { ++stays; }));
    QPointer<SessionExpiryDialog> dialog = w.content<SessionExpiryDialog>();
    ASSERT_NE(dialog, nullptr);
    // Every text the countdown shows, however fast the ticks come.
    QStringList shown;
    // The dialog is also the context object of the connection, so Qt drops it when the dialog is
    // destroyed at the end of the countdown.
    QObject::connect(dialog, &SessionExpiryDialog::timeRemainingChanged, dialog,
                     [&shown, dialog] { shown << dialog->contentText(); });
    EXPECT_EQ(labelText(dialog, "dialogTitle"), "Session Expiring Soon");
    EXPECT_EQ(dialog->contentText(), "Your session will expire in 2s. Would you like to stay logged in?");
    EXPECT_EQ(w.button("logoutButton")->text(), "Logout");
    EXPECT_EQ(w.button("stayButton")->text(), "Stay Logged In");
    // Not closed by a tap outside.
    w.tapOutside();
    EXPECT_TRUE(DialogUtils::isDialogOpen());
    // No button is pressed. The countdown alone ends the dialog and runs the log-out callback
    // once, and the stay callback never.
    ASSERT_TRUE(spinUntil([&] { return run->done; }));
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.first(), "Your session will expire in 1s. Would you like to stay logged in?");
    EXPECT_EQ(logouts, 1);
    EXPECT_EQ(stays, 0);
}

TEST(SessionExpiry, StayAndLogoutButtonsAndNoSecondDialog)
{
    // Takes the usual short test timings but sets the tick to a full second, so that the 30 second
    // countdown cannot run out while the buttons are being tested.
    DialogWindow w(QSize(1280, 800), [] {
        auto v = DialogWindow::shortTimings();
        v.countdownTick = std::chrono::milliseconds(1000);
        return v;
    }());
    int logouts = 0, stays = 0;
    auto run = start(DialogUtils::showSessionExpiryDialog(std::chrono::seconds(30), [&] { ++logouts; }, [&] { ++stays; }));
    // A warning while a dialog is open is not shown.
    auto second = start(DialogUtils::showSessionExpiryDialog(std::chrono::seconds(30), [&] { ++logouts; }, [&] { ++stays; }));
    // The second warning finishes at once, and the counts below show that it called neither
    // callback.
    EXPECT_TRUE(second->done);
    EXPECT_EQ(ModalHost::openHosts(w.window.get()).size(), 1);
    QTest::mouseClick(w.button("stayButton"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return run->done; }));
    EXPECT_EQ(stays, 1);
    EXPECT_EQ(logouts, 0);

    // Possible again now that the first dialog has closed. Logging out by button uses the same
    // callback as the countdown.
    auto third = start(DialogUtils::showSessionExpiryDialog(std::chrono::seconds(30), [&] { ++logouts; }, [&] { ++stays; }));
    QTest::mouseClick(w.button("logoutButton"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return third->done; }));
    EXPECT_EQ(logouts, 1);
}

TEST(AdaptiveFormLayout, FullScreenBelowDesktopElseAClampedBox)
{
    // A window of 1024 is still full screen and one of 1030 is not. Beyond that the width is the
    // wanted maximum, limited to the window less 16 on each side: 1030 - 32 = 998 beats the wanted
    // 1200, while 1100 leaves room for 800.
    struct Case {
        int windowWidth;
        qreal maxWidth;
        bool fullScreen;
        qreal width;
    };
    for (const Case& c : QList<Case>{{500, 560, true, 500}, {1024, 560, true, 1024}, {1200, 560, false, 560},
                                     {1100, 800, false, 800}, {1030, 1200, false, 998}}) {
        QWidget window;
        window.resize(c.windowWidth, 700);
        window.show();
        const AdaptiveFormDialogLayout l = DialogUtils::adaptiveFormLayout(&window, c.maxWidth);
        EXPECT_EQ(l.isFullScreen, c.fullScreen) << c.windowWidth;
        EXPECT_DOUBLE_EQ(l.width, c.width) << c.windowWidth;
        if (c.fullScreen) {
            // The -1 stands in for a missing value, so an unset height fails the comparison
            // instead of throwing.
            EXPECT_EQ(l.height.value_or(-1), 700);
            EXPECT_EQ(l.insetPadding, QMargins());
            EXPECT_EQ(l.titlePadding.value_or(QMargins()), QMargins(20, 20, 20, 8));
            EXPECT_EQ(l.shapeCornerRadius.value_or(-1), 0);
        } else {
            // Outside full screen the height and title padding stay unset, which leaves them to
            // the caller's own defaults.
            EXPECT_FALSE(l.height.has_value());
            EXPECT_FALSE(l.titlePadding.has_value());
            EXPECT_EQ(l.insetPadding, QMargins(16, 24, 16, 24));
        }
    }
    // Never below minWidth outside full screen.
    QWidget window;
    window.resize(1100, 700);
    window.show();
    // The wanted maximum of 200 lies below the minimum of 300, and the minimum wins.
    EXPECT_DOUBLE_EQ(DialogUtils::adaptiveFormLayout(&window, 200, 300).width, 300);
}

TEST(CheckMark, DrawsByProgress)
{
    const QSizeF size(100, 100);
    EXPECT_TRUE(CheckMarkPainter(0).path(size).boundingRect().isEmpty());
    const QPainterPath half = CheckMarkPainter(0.5).path(size);
    // Two elements are the starting point and one line. At half progress the short stroke is
    // complete, ending at (45, 70), and the long one has not begun. At full progress a third
    // element takes the line up to (75, 30).
    EXPECT_EQ(half.elementCount(), 2);
    EXPECT_EQ(QPointF(half.elementAt(1)), QPointF(45, 70));
    const QPainterPath full = CheckMarkPainter(1).path(size);
    ASSERT_EQ(full.elementCount(), 3);
    EXPECT_EQ(QPointF(full.elementAt(0)), QPointF(25, 50));
    EXPECT_EQ(QPointF(full.elementAt(2)), QPointF(75, 30));
    // A repaint is needed when the progress differs and is skipped when it is equal.
    EXPECT_TRUE(CheckMarkPainter(0.4).shouldRepaint(CheckMarkPainter(0.3)));
    EXPECT_FALSE(CheckMarkPainter(0.4).shouldRepaint(CheckMarkPainter(0.4)));
}

TEST(UiBridge, WidgetFreeCallsReachTheDialogsOfTheWindow)
{
    // The calls go through DialogBridge and UiBridge, as code that knows no widgets makes them,
    // and have to show up in the window given to installBridge().
    DialogWindow w;
    DialogUtils::installBridge(w.window.get());
    DialogBridge::showObservableLoadingDialog(QStringLiteral("Uploading 1 of 3"));
    DialogBridge::setLoadingText(QStringLiteral("Uploading 2 of 3"));
    EXPECT_EQ(DialogUtils::loadingText(), "Uploading 2 of 3");
    DialogBridge::hideLoadingDialog();
    EXPECT_FALSE(DialogUtils::isLoadingShowing());

    auto confirm = start(DialogBridge::showConfirmDialog(QStringLiteral("Archive"), QStringLiteral("Archive it?"),
                                                         QStringLiteral("Archive")));
    EXPECT_TRUE(DialogBridge::isDialogOpen());
    QTest::mouseClick(w.button("confirmButton"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return confirm->done; }));
    EXPECT_EQ(*confirm->result, std::optional<bool>(true));

    // The save dialog: the typed name comes back as the chosen path.
    auto chosen = start(UiBridge::current()->getSaveFileName(QStringLiteral("Save your file"), QStringLiteral("report-1"),
                                                             QStringLiteral("XLSX files (*.xlsx)")));
    QFileDialog* dialog = nullptr;
    // The file dialog appears after the call returns, so the test waits until it exists and is
    // visible before reading it.
    ASSERT_TRUE(spinUntil([&] {
        dialog = w.window->findChild<QFileDialog*>();
        return dialog && dialog->isVisible();
    }));
    EXPECT_EQ(dialog->windowTitle(), "Save your file");
    // Wide enough to read the folder it is in.
    EXPECT_GE(dialog->width(), qMin(820, w.window->width() - 40));
    // It opens in the user's downloads folder (home where there is none), on the suggested name.
    QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (downloads.isEmpty() || !QDir(downloads).exists())
        downloads = QDir::homePath();
    // Canonical paths are compared because the folder may be reached through a symbolic link, and
    // then the plain paths would differ.
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(downloads).canonicalPath());
    ASSERT_FALSE(dialog->selectedFiles().isEmpty());
    EXPECT_EQ(QFileInfo(dialog->selectedFiles().constFirst()).fileName(), "report-1");
    dialog->selectFile(testDataDir() + "/picked");
    // QFileDialog declares accept() protected, while it is public in QDialog. The cast makes it
    // callable, and being virtual it still runs the file dialog's own version.
    static_cast<QDialog*>(dialog)->accept();
    ASSERT_TRUE(spinUntil([&] { return chosen->done; }));
    ASSERT_TRUE(chosen->result->has_value());
    // The path ends in the typed name alone, so no .xlsx was added from the filter.
    EXPECT_TRUE(chosen->result->value().endsWith("/picked"));

    auto cancelled = start(UiBridge::current()->getSaveFileName(QStringLiteral("Save your file"), QStringLiteral("x"),
                                                                QStringLiteral("All files (*)")));
    ASSERT_TRUE(spinUntil([&] {
        dialog = w.window->findChild<QFileDialog*>();
        return dialog && dialog->isVisible();
    }));
    // Cancelling gives an empty optional rather than an empty path, so the caller can tell that
    // nothing was chosen.
    dialog->reject();
    ASSERT_TRUE(spinUntil([&] { return cancelled->done; }));
    EXPECT_FALSE(cancelled->result->has_value());
    UiBridge::install(nullptr);
}

namespace {

// The keyboard's focus ring is drawn round what has focus, a little past it.
LayoutRules messageRules()
{
    // The ring reaches beyond the widget it surrounds, so without this exemption the layout check
    // could report it as a fault.
    LayoutRules rules;
    rules.intended = [](const QWidget* w) { return w->objectName() == QLatin1String("focusRing"); };
    return rules;
}

// Joined with single blanks, so the text can wrap between repetitions and has no trailing blank.
QString repeated(const QString& text, int times)
{
    QStringList parts;
    for (int i = 0; i < times; ++i)
        parts << text;
    return parts.join(QLatin1Char(' '));
}

// A key pressed where the window's focus is (on the layer when nothing in it has focus).
void pressIn(ModalHost* host, Qt::Key key)
{
    // The window remembers one focus widget, which may sit on the page behind the layer. A key
    // sent there would miss the dialog, so it goes to the host unless the focus is inside it.
    QWidget* at = host->window()->focusWidget();
    QTest::keyClick(at && host->isAncestorOf(at) ? at : host, key);
}

} // namespace

// Every kind of message box, with short, two-line and very long texts, at a
// desktop window and a narrow one: the card lies inside the window, its
// buttons are whole and its text is never cut (it scrolls past the height
// limit). Enter gives the default answer: the acknowledging button, a
// question's safe answer when its confirm is destructive, signing out in the
// log-out question. Escape cancels.
TEST(MessageBoxes, WholeAtEveryWidthAndEnterAndEscapeGiveTheirAnswers)
{
    auto* auth = new FakeAuth();
    Registry::instance().put<AuthGateway>(auth);
    const QString twoLines = QStringLiteral("Property ID is required: a request belongs to one of your properties");
    const QString longText = repeated(QStringLiteral("The amount entered is larger than the outstanding balance of the tenant."), 60);
    struct Case {
        const char* name;
        // A factory rather than a running dialog, because each case is opened anew for both keys
        // at both window sizes. The different task types are all brought to the same optional
        // answer, so one loop can compare them.
        std::function<std::shared_ptr<Running<std::optional<bool>>>()> show;
        std::optional<bool> onEnter; // the answer Enter gives
        std::optional<bool> onEscape;
    };
    int pressed = 0;
    // Builds the factory for an error box. The text is copied into the inner lambda because the
    // parameter is gone by the time the box is shown, while pressed is shared by reference and
    // outlives all of them.
    const auto error = [&](QString text) {
        return [&pressed, text] {
            auto r = std::make_shared<Running<std::optional<bool>>>();
            // The counter runs on through all the cases, so the count at opening is kept. The
            // answer is true if this box's callback raised it: Enter does, Escape does not.
            const int before = pressed;
            [](QCoro::Task<void> t, std::shared_ptr<Running<std::optional<bool>>> out, int* pressed, int before) -> QCoro::Task<void> {
                co_await std::move(t);
                out->result.emplace(std::optional<bool>(*pressed > before));
                out->done = true;
            }(DialogUtils::showErrorDialog(text, QStringLiteral("Error"), [&pressed] { ++pressed; }), r, &pressed, before);
            return r;
        };
    };
    // The colour decides what Enter means. Without a valid one the confirm counts as destructive
    // and Enter gives the safe answer false. With blue, Enter confirms.
    const auto question = [](QString text, QColor colour) {
        return [text, colour] {
            return start(DialogUtils::showConfirmDialog(QStringLiteral("Proceed"), text, QStringLiteral("Amount Exceeds Outstanding"),
                                                        QStringLiteral("Cancel"), colour));
        };
    };
    const QList<Case> cases{
        {"error with two lines", error(twoLines), true, false},
        {"error with a long text", error(longText), true, false},
        {"success with a warning",
         [&] {
             auto r = std::make_shared<Running<std::optional<bool>>>();
             [](QCoro::Task<void> t, std::shared_ptr<Running<std::optional<bool>>> out) -> QCoro::Task<void> {
                 co_await std::move(t);
                 // This box has no callback and no answer to report, so the result stays empty and
                 // the case merely proves that both keys close it.
                 out->result.emplace(std::nullopt);
                 out->done = true;
             }(DialogUtils::showSuccessDialog(longText, QStringLiteral("Success"), false, {}, twoLines), r);
             return r;
         },
         std::nullopt, std::nullopt},
        {"destructive question", question(longText, QColor()), false, std::nullopt},
        {"question", question(twoLines, QColor(Qt::blue)), true, std::nullopt},
        {"discard question",
         [] {
             auto r = std::make_shared<Running<std::optional<bool>>>();
             [](QCoro::Task<bool> t, std::shared_ptr<Running<std::optional<bool>>> out) -> QCoro::Task<void> {
                 out->result.emplace(co_await std::move(t));
                 out->done = true;
             }(DialogUtils::confirmDiscardChanges(DialogUtils::rootWindow(),
                                                  QStringLiteral("All entered information will be lost. Are you sure you want to cancel?")),
               r);
             return r;
         },
         false, false},
        // Enter signs out, Escape does not.
        {"log-out question",
         [auth] {
             auto r = std::make_shared<Running<std::optional<bool>>>();
             // The last argument is the number of sign-outs at the time of opening, passed by
             // value. Comparing with it afterwards tells whether this round signed out, although
             // the fake is shared by all rounds.
             [](QCoro::Task<void> t, std::shared_ptr<Running<std::optional<bool>>> out, FakeAuth* auth,
                int before) -> QCoro::Task<void> {
                 co_await std::move(t);
                 out->result.emplace(std::optional<bool>(auth->logouts > before));
                 out->done = true;
             }(DialogUtils::showLogoutConfirmationDialog(DialogUtils::rootWindow()), r, auth, auth->logouts);
             return r;
         },
         true, false},
    };
    for (const QSize size : {QSize(1280, 800), QSize(600, 800)}) {
        // One window serves all cases of a size, so a box left open would disturb the next case.
        DialogWindow w(size);
        for (const Case& c : cases) {
            for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
                SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(size.width()) + (key == Qt::Key_Return ? " Enter" : " Escape"));
                auto run = c.show();
                ModalHost* host = w.top();
                ASSERT_NE(host, nullptr);
                QWidget* card = host->content();
                ASSERT_TRUE(spinUntil([&] { return card->isVisible(); }));
                // Lets the layout settle before the card is measured.
                spinFor(20);
                const QRect box(card->mapTo(w.window.get(), QPoint()), card->size());
                EXPECT_TRUE(QRect(QPoint(), size).contains(box)) << "the card lies beyond the window";
                // QRect::bottom() is the last row inside the rectangle, hence the extra 1. A card
                // 200 high at 300 in a window of 800 has its bottom at 499, and 800 - 499 - 1
                // gives the same 300 as above it.
                EXPECT_NEAR(box.top(), size.height() - box.bottom() - 1, 4) << "the card is not centred";
                const QStringList faults = dialogFaults(card, messageRules());
                EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("\n  ")).toStdString();
                pressIn(host, key);
                // When the key does not close the box, the failure is recorded and the box closed
                // by hand, so that the remaining cases still start from an empty window.
                if (!spinUntil([&] { return run->done; }, 1000)) {
                    ADD_FAILURE() << "the key left the box open";
                    DialogUtils::closeTopDialog();
                    ASSERT_TRUE(spinUntil([&] { return run->done; }));
                    continue;
                }
                const std::optional<bool> expected = key == Qt::Key_Return ? c.onEnter : c.onEscape;
                EXPECT_EQ(*run->result, expected);
            }
        }
    }
}

// One error box per window: a newer one replaces the older. A box raised
// over a dialog goes with that dialog; one raised as the dialog closes stays.
TEST(MessageBoxes, OneErrorBoxAtATimeAndNoneOutlivesItsDialog)
{
    DialogWindow w;
    // Counts the error boxes by the type of each layer's content, so other dialogs open at the
    // same time are not included.
    const auto errorBoxes = [&] {
        int n = 0;
        for (ModalHost* h : ModalHost::openHosts(w.window.get()))
            n += qobject_cast<AnimatedErrorDialog*>(h->content()) ? 1 : 0;
        return n;
    };
    auto first = start(DialogUtils::showErrorDialog(QStringLiteral("Failed to load bills"), QStringLiteral("Error")));
    auto second = start(DialogUtils::showErrorDialog(QStringLiteral("Failed to load payments"), QStringLiteral("Error")));
    EXPECT_TRUE(spinUntil([&] { return first->done; })) << "the older box stayed";
    EXPECT_EQ(errorBoxes(), 1);
    EXPECT_EQ(w.content<AnimatedErrorDialog>()->message(), "Failed to load payments");
    DialogUtils::closeTopDialog();
    ASSERT_TRUE(spinUntil([&] { return second->done; }));

    // Both rounds raise an error over an open form and close the form. They differ just in whether
    // the event loop runs in between, which is what separates an error over a dialog in use from
    // one raised by its closing.
    for (const bool raisedAsItCloses : {false, true}) {
        SCOPED_TRACE(raisedAsItCloses ? "raised as the dialog closes" : "raised over the open dialog");
        auto form = start(DialogUtils::showDialog(new QWidget()));
        ModalHost* formHost = w.top();
        ASSERT_NE(formHost, nullptr);
        auto error = start(DialogUtils::showErrorDialog(QStringLiteral("Description must not exceed 5000 characters"),
                                                        QStringLiteral("Error")));
        if (!raisedAsItCloses)
            spinFor(20);
        formHost->finish(ModalHost::Accepted);
        ASSERT_TRUE(spinUntil([&] { return form->done; }));
        // A box that goes with its dialog needs a few turns of the event loop to disappear, and
        // one that stays has to survive them.
        spinFor(20);
        EXPECT_EQ(errorBoxes(), raisedAsItCloses ? 1 : 0);
        // Closes the box that outlived the form, so the next round and the end of the test find
        // its task finished.
        DialogUtils::closeTopDialog();
        ASSERT_TRUE(spinUntil([&] { return error->done; }));
    }
}

// A saved file's success names it and offers to open it or its folder; OK closes.
TEST(SavedFileDialog, NamesTheFileAndOffersToOpenItOrItsFolder)
{
    DialogWindow w;
    auto run = start(DialogUtils::showSavedFileDialog(QStringLiteral("Downloaded bills-review.csv"),
                                                      testDataDir() + "/bills-review.csv"));
    // The saved-file box is a success card with two more buttons, so its usual button is still
    // there to close it. The extra ones are checked for presence and text but not pressed.
    auto* card = w.content<AnimatedSuccessDialog>();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->message(), "Downloaded bills-review.csv");
    ASSERT_NE(w.button("openFileButton"), nullptr);
    ASSERT_NE(w.button("showFolderButton"), nullptr);
    EXPECT_EQ(w.button("openFileButton")->text(), "Open File");
    EXPECT_EQ(w.button("showFolderButton")->text(), "Show in Folder");
    ASSERT_TRUE(spinUntil([&] { return card->isVisible(); }));
    // The two added buttons have to fit beside the usual one, so the card is measured by the same
    // layout check as the message boxes.
    const QStringList faults = dialogFaults(card, messageRules());
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("\n  ")).toStdString();
    QTest::mouseClick(w.button("dialogButton"), Qt::LeftButton);
    EXPECT_TRUE(spinUntil([&] { return run->done; }));
}

// The export chooser's long heading and "No filters applied" line wrap whole
// inside the dialog, at a desktop window and a narrow one.
TEST(ExportChooser, ItsWrappedNoFiltersLineIsWhole)
{
    for (const QSize size : {QSize(1280, 800), QSize(600, 800)}) {
        SCOPED_TRACE(size.width());
        DialogWindow w(size);
        // The heading and the line without filters are both longer than a narrow dialog can show
        // in one row, which forces the wrapping that the layout check then examines.
        ExportFormatChooser::Options o;
        o.title = QStringLiteral("Download Statement");
        o.filtersHeading = QStringLiteral("You are about to download account statement data with these filters:");
        o.noFiltersText = QStringLiteral("No filters applied (all matching records will be downloaded). ") +
                          QStringLiteral("The statement covers every bill and payment of the tenancy.");
        auto run = start(ExportFormatChooser::choose(w.window.get(), o));
        ModalHost* host = w.top();
        ASSERT_NE(host, nullptr);
        ASSERT_TRUE(spinUntil([&] { return host->content()->isVisible(); }));
        spinFor(20);
        const QStringList faults = dialogFaults(host->content(), messageRules());
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("\n  ")).toStdString();
        // Closed without a choice, which must end the waiting task too. The window is rebuilt for
        // the next size.
        DialogUtils::closeTopDialog();
        ASSERT_TRUE(spinUntil([&] { return run->done; }));
    }
}
