/*
 * Exercises the form layer from its text rules up to an open modal dialog, driving real widgets
 * with clicks and keys against a local HTTP server. The rule functions are tested through tables
 * of inputs and expected messages. The dialog tests mostly share a fixture that builds a small
 * form, opens it and stores the outcome of the open call in an optional, which stays empty while
 * the dialog is up. A test prepares the server's answer, fills the fields, submits, and then spins
 * the event loop until the outcome or the expected widget state appears. The outcome tells a
 * successful submission, a cancel and a dismissal apart.
 */
#include "foundation/http/api_response_handler.h"
#include "foundation/http/http_helper.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "foundation/async.h"
#include "support/test_app.h"
#include "ui/forms/form_dialog.h"
#include "ui/widgets/busy_button.h"
#include "ui_test_helpers.h"
#include "e2e/layout_faults.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QToolButton>
#include <gtest/gtest.h>

TEST(FormRules, AmountsRequiredTextsAndPasswords)
{
    struct AmountCase {
        const char* text;
        bool allowNegative;
        const char* message;
    };
    // These rules are the base for each row below; the message for non-positive amounts is set so
    // that it can be told apart from the one for unreadable text.
    FormRules::AmountRules rules;
    rules.notPositiveMessage = QStringLiteral("Amount must be greater than 0");
    // An empty expected message means the text passes. Surrounding spaces do not count, so "  12.5
    // " passes and "   " is treated as missing rather than malformed. "-5" appears twice: it is
    // refused as not positive by default and passes once negatives are allowed, while "0" is
    // refused in both cases.
    const AmountCase amounts[] = {
        {"12.50", false, ""},
        {"  12.5 ", false, ""},
        {"0.01", false, ""},
        {"", false, "Amount is required"},
        {"   ", false, "Amount is required"},
        {"nan", false, "Please enter a valid amount"},
        {"NaN", false, "Please enter a valid amount"},
        {"inf", false, "Please enter a valid amount"},
        {"-Infinity", false, "Please enter a valid amount"},
        {"1,000", false, "Please enter a valid amount"},
        {"1 000", false, "Please enter a valid amount"},
        {"1e3", false, "Please enter a valid amount"},
        {"12.5.1", false, "Please enter a valid amount"},
        {"0x10", false, "Please enter a valid amount"},
        {"-5", false, "Amount must be greater than 0"},
        {"0", false, "Amount must be greater than 0"},
        {"-5", true, ""},
        {"0", true, "Amount must be greater than 0"},
    };
    for (const AmountCase& c : amounts) {
        // Each row works on its own copy, so the negative setting of one row cannot leak into the
        // next.
        FormRules::AmountRules r = rules;
        r.allowNegative = c.allowNegative;
        EXPECT_EQ(FormRules::amount(c.text, r), QString::fromLatin1(c.message)) << c.text << c.allowNegative;
    }
    // Money is compared in whole cents, so 12.50 must come out as exactly 1250.
    EXPECT_EQ(FormRules::parseAmount("12.50"), Money::fromCents(1250));
    EXPECT_EQ(FormRules::parseAmount("1,000"), std::nullopt);
    // Grouping typed by hand, dropped first when the rules say so; the rest of the rule stays.
    EXPECT_EQ(FormRules::parseAmount("1,500.50", true), Money::fromCents(150050));
    // Commas are dropped wherever they stand, not only at thousands: ",1,,0" becomes "10", which
    // is 1000 cents.
    EXPECT_EQ(FormRules::parseAmount(",1,,0", true), Money::fromCents(1000));
    EXPECT_EQ(FormRules::parseAmount("inf", true), std::nullopt);
    // Dropping commas does not loosen the other checks: "1,5e3" becomes "15e3" and still fails on
    // its exponent.
    EXPECT_EQ(FormRules::parseAmount("1,5e3", true), std::nullopt);
    FormRules::AmountRules grouped;
    grouped.commasIgnored = true;
    EXPECT_EQ(FormRules::amount("12,000", grouped), "");
    // A lone comma leaves nothing once commas are dropped, yet it is reported as invalid and not
    // as missing, because something was typed.
    EXPECT_EQ(FormRules::amount(",", grouped), "Please enter a valid amount");
    // Far beyond a double: not an amount rather than infinity.
    EXPECT_EQ(FormRules::parseAmount(QString(400, QLatin1Char('9'))), std::nullopt);
    FormRules::AmountRules capped;
    capped.max = Money::parse(QStringLiteral("999999999999999.99"));
    capped.maxMessage = QStringLiteral("Must not exceed 999999999999999.99");
    // The text is 0.51 above the cap, so it is a readable amount that fails only on its size and
    // gets the cap's own message.
    EXPECT_EQ(FormRules::amount("1000000000000000.5", capped), "Must not exceed 999999999999999.99");

    EXPECT_EQ(FormRules::required("   ", "Name is required"), "Name is required");
    EXPECT_EQ(FormRules::required(" a ", "Name is required"), "");
    // The last argument turns trimming off, so three spaces count as a filled password.
    EXPECT_EQ(FormRules::required("   ", "Password is required", false), "");
    // Length is measured after trimming: 150 letters and three spaces are 153 typed characters but
    // still fit a limit of 150, while 151 letters do not.
    EXPECT_EQ(FormRules::maxLength(QString(150, 'a') + "   ", 150, "Too long"), "");
    EXPECT_EQ(FormRules::maxLength(QString(151, 'a'), 150, "Too long"), "Too long");
}

namespace {
// Holds one open dialog together with everything it talks to. The dialog is opened in the
// constructor, so a test starts with the form already on screen and has to register server answers
// before it submits.
struct FormFixture {
    RecordingUiBridge ui;
    FixtureHttpServer server;
    // Built from the server's address, so the server has to stay declared above it: members are
    // initialised in declaration order.
    HttpHelper http{server.baseUrl()};
    QWidget window;
    // Turns null when the dialog is deleted, which tests use to wait for its end. The plain field
    // pointers below get no such reset and must not be used after that point.
    QPointer<FormDialog> dialog;
    TextField* name = nullptr;
    TextField* password = nullptr;
    AmountField* amount = nullptr;
    TextField* notes = nullptr;
    // Empty while the dialog is open; the coroutine started in the constructor fills it with the
    // code the dialog finished with.
    std::optional<int> result;
    QList<QJsonObject> sent;
    int answered = 0; // submissions that got their answer

    // The fields and the submit function are in place before the dialog is opened at the end. The
    // window size decides between box and full window, and the other two arguments select how
    // failures are shown and which ways out stay open while busy.
    explicit FormFixture(FormDialog::FailureDisplay display = FormDialog::FailureDisplay::ErrorDialog,
                         QSize size = QSize(1280, 800),
                         FormDialog::Options::LeaveWhileBusy leave = FormDialog::Options::LeaveWhileBusy::None)
    {
        window.resize(size);
        window.show();
        FormDialog::Options o;
        o.title = QStringLiteral("Create Bank");
        o.submitLabel = QStringLiteral("Create Bank");
        o.failureDisplay = display;
        o.discardMessage = QStringLiteral("All entered information will be lost.");
        o.leaveWhileBusy = leave;
        auto* d = new FormDialog(o, &window);
        dialog = d;
        name = d->addText("nameField", "Bank Name *", {.requiredMessage = "Bank name is required"});
        password = d->addText("passwordField", "Password *", {.requiredMessage = "Password is required", .password = true});
        amount = d->addAmount("amountField", "Amount *", {});
        notes = d->addText("notesField", "Notes", {.lines = 3});
        // Runs only after the field rules have passed, which is what allows the parsed amount to
        // be dereferenced here. The whole body is read from the fields before the first
        // suspension, because the dialog may have been left and deleted by the time the answer
        // arrives.
        d->setSubmit([this]() -> QCoro::Task<void> {
            const QJsonObject body{{"name", name->value()}, {"password", password->value()},
                                   {"amount", amount->amount()->toJson()}, {"notes", notes->value()}};
            sent << body;
            const HttpResponse answer = co_await http.post(QStringLiteral("/api/banks"), body);
            // Counted before the answer is judged, so a refused submission counts as answered too.
            ++answered;
            // A refusal leaves this call by an exception, which ends the task as failed and keeps
            // the dialog open; returning normally lets the dialog close as accepted.
            ApiResponseHandler::handleApiResponse(answer);
        });
        // The fixture is passed as a parameter and not captured: parameters are copied into the
        // coroutine frame, while captures live in the temporary lambda object, which is gone once
        // the coroutine has suspended.
        fireAndForget([](FormFixture* f, QCoro::Task<int> shown) -> QCoro::Task<void> {
            f->result = co_await std::move(shown);
        }(this, FormDialog::open(d, &window)), QStringLiteral("test"));
    }
    void fill(const QString& n, const QString& p, const QString& a)
    {
        name->setText(n);
        password->setText(p);
        amount->setText(a);
    }
    // Returns the text of a field's error label, found by the field's name with "Error" in place
    // of "Field". An empty string covers a passing field, a hidden or missing label and a deleted
    // dialog alike. It asks whether the label itself is hidden, so the answer does not depend on
    // its parents being on screen.
    QString message(const char* objectName) const
    {
        auto* l = dialog ? dialog->findChild<QLabel*>(QString::fromLatin1(objectName)) : nullptr;
        return l && !l->isHidden() ? l->text() : QString();
    }
};
} // namespace

TEST(FormDialog, RulesRunOnSubmitTrimmedExceptPasswordsAndNothingIsSent)
{
    FormFixture f;
    ASSERT_NE(ModalHost::topDialog(&f.window), nullptr);
    // The host's top dialog is the surrounding layer; the form is the content placed in it.
    EXPECT_EQ(ModalHost::topDialog(&f.window)->content(), f.dialog.data());
    // Nothing is checked while typing.
    f.fill("   ", "   ", "nan");
    EXPECT_EQ(f.message("nameError"), "");
    struct Case {
        const char *name, *password, *amount;
        const char *nameError, *passwordError, *amountError;
    };
    // The first and last rows show the password exception: spaces alone satisfy it, while the name
    // is trimmed first. The amount field has default options here, so "1,000" fails on its comma
    // and "-5" gets the general message.
    const Case cases[] = {
        {"   ", "   ", "nan", "Bank name is required", "", "Please enter a valid amount"},
        {"", "", "", "Bank name is required", "Password is required", "Amount is required"},
        {" KCB ", "", "1,000", "", "Password is required", "Please enter a valid amount"},
        {"KCB", " ", "-5", "", "", "Please enter a valid amount"},
    };
    // All rows run in the same dialog, so each submission must also take down what the previous
    // row left: the password message of the third row has to be gone in the fourth.
    for (const Case& c : cases) {
        f.fill(c.name, c.password, c.amount);
        f.dialog->submitButton()->click();
        EXPECT_EQ(f.message("nameError"), c.nameError) << c.name;
        EXPECT_EQ(f.message("passwordError"), c.passwordError) << c.password;
        EXPECT_EQ(f.message("amountError"), c.amountError) << c.amount;
        // Failing rules stop the submission before the busy state starts, so the next row can be
        // submitted at once.
        EXPECT_FALSE(f.dialog->isBusy());
    }
    // Gives a request sent by mistake the time to reach the server before the count is read.
    spinFor(20);
    EXPECT_EQ(f.server.requestCount(), 0);
    // The controls carry their labels for screen readers.
    EXPECT_EQ(f.dialog->findChild<QLineEdit*>("nameField")->accessibleName(), "Bank Name *");
    EXPECT_EQ(f.dialog->findChild<QPlainTextEdit*>("notesField")->accessibleName(), "Notes");
}

// A message shown on submit goes as soon as its field passes, typed or
// pasted, in a one-line field and a text area; a field still failing keeps
// one, the message of the rule it fails now.
TEST(FormDialog, MessagesGoAsSoonAsTheirFieldPasses)
{
    FormFixture f;
    // Submitting the untouched form puts up the messages that the rest of the test makes
    // disappear.
    f.dialog->submitButton()->click();
    ASSERT_EQ(f.message("nameError"), "Bank name is required");
    ASSERT_EQ(f.message("amountError"), "Amount is required");

    // Typed key by key here and set in one go for the amount below, so both ways of changing a
    // field are covered. The wait allows the message to be updated on a later turn of the event
    // loop.
    QTest::keyClicks(f.dialog->findChild<QLineEdit*>("nameField"), "KCB");
    EXPECT_TRUE(spinUntil([&] { return f.message("nameError").isEmpty(); }));
    // The field still fails but on another rule, so its message has to change from the missing one
    // to the invalid one.
    f.amount->setText("abc");
    EXPECT_TRUE(spinUntil([&] { return f.message("amountError") == "Please enter a valid amount"; }));
    f.amount->setText("1200");
    EXPECT_TRUE(spinUntil([&] { return f.message("amountError").isEmpty(); }));
    // Only a changed field is judged again; the untouched password keeps its message.
    EXPECT_EQ(f.message("passwordError"), "Password is required");
    // Emptied again, nothing shows before the next submission.
    f.name->setText("");
    // Lets a pending recheck run, so that an empty message means the field stayed quiet and not
    // that the check had yet to come.
    spinFor(20);
    EXPECT_EQ(f.message("nameError"), "");

    // The same in a text area, with a rule of the form's own.
    auto* detail = f.dialog->addText("detailField", "Detail *", {.requiredMessage = "Detail is required", .lines = 3});
    // A field added while the dialog is already open takes part in the next submission like the
    // ones present from the start.
    f.dialog->submitButton()->click();
    ASSERT_EQ(f.message("detailError"), "Detail is required");
    detail->textEdit()->setPlainText("Roof leaks");
    EXPECT_TRUE(spinUntil([&] { return f.message("detailError").isEmpty(); }));
    // The password stays empty throughout, so neither submission could get past the rules.
    EXPECT_EQ(f.server.requestCount(), 0);
}

TEST(FormDialog, DoublePressWhileBusySendsOneRequestAndSuccessCloses)
{
    FormFixture f;
    auto ok = FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{}}});
    // Keeps the request running long enough for all the presses below to fall into the busy time.
    ok.delayMs = 150;
    f.server.on("POST", "/api/banks", ok);
    f.fill("  KCB  ", "  pass word ", " 12.50 ");
    f.notes->setText("  two\nlines ");
    BusyButton* submit = f.dialog->submitButton();
    submit->click();
    // The busy state is set before the click returns, without a turn of the event loop; that is
    // what makes an immediate second press harmless.
    ASSERT_TRUE(f.dialog->isBusy());
    EXPECT_TRUE(submit->isBusy());
    // The name read by screen readers stays the same while the button shows that it is busy.
    EXPECT_EQ(submit->accessibleName(), "Create Bank");
    // Three more ways to submit are tried: the button, a direct call and Return in a field. The
    // request count at the end proves that none of them got through.
    submit->click();
    f.dialog->submit();
    QTest::keyClick(f.dialog->findChild<QLineEdit*>("nameField"), Qt::Key_Return);
    // Neither Cancel, the close button, Esc nor an outside click ends it meanwhile.
    f.dialog->cancelButton()->click();
    f.dialog->closeButton()->click();
    QTest::keyClick(f.dialog->findChild<QLineEdit*>("nameField"), Qt::Key_Escape);
    // The point lies in the corner of the layer around the box, so it counts as a click outside.
    QTest::mouseClick(ModalHost::topDialog(&f.window), Qt::LeftButton, {}, QPoint(3, 3));
    // Much shorter than the server's delay, so the dialog is still waiting when it is checked.
    spinFor(20);
    ASSERT_FALSE(f.dialog.isNull());
    EXPECT_EQ(ModalHost::topDialog(&f.window)->content(), f.dialog.data());

    ASSERT_TRUE(spinUntil([&] { return f.result.has_value(); }));
    EXPECT_EQ(*f.result, ModalHost::Accepted);
    EXPECT_EQ(f.server.requestCount(), 1);
    const QJsonObject body = f.server.lastRequest().jsonBody();
    EXPECT_EQ(body.value("name").toString(), "KCB");
    // The outer spaces are part of the password, unlike those of the name and the notes.
    EXPECT_EQ(body.value("password").toString(), "  pass word "); // never trimmed
    EXPECT_EQ(body.value("amount").toDouble(), 12.5);
    EXPECT_EQ(body.value("notes").toString(), "two\nlines");
    EXPECT_EQ(f.ui.count("error"), 0);
    // Deletion may follow later than the result, so it is waited for separately.
    ASSERT_TRUE(spinUntil([&] { return f.dialog.isNull(); }));
}

TEST(FormDialog, TheWaysOutKeptWhileBusyLeaveTheSubmissionRunning)
{
    using Leave = FormDialog::Options::LeaveWhileBusy;
    // One row per option and way out. The first flag picks the close button's path over cancel,
    // the next two are the expected enabled states while busy, and the last says whether the
    // attempt ends the dialog before the answer.
    struct Case {
        Leave leave;
        bool byClose;
        bool cancelOn, closeOn, leaves;
    } cases[] = {
        {Leave::CancelAndClose, false, true, true, true},
        {Leave::CancelAndClose, true, true, true, true},
        {Leave::CloseButton, true, false, true, true},
        {Leave::CloseButton, false, false, true, false},
        {Leave::None, true, false, false, false},
    };
    for (const Case& c : cases) {
        // The last digit of the trace tells the path: 1 for close, 0 for cancel.
        SCOPED_TRACE(int(c.leave) * 10 + c.byClose);
        FormFixture f(FormDialog::FailureDisplay::ErrorDialog, QSize(1280, 800), c.leave);
        auto ok = FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{}}});
        // Longer than the waits before the attempt to leave, so that attempt is made while the
        // request is still running.
        ok.delayMs = 300;
        f.server.on("POST", "/api/banks", ok);
        f.fill("KCB", "secret", "10");
        f.dialog->submitButton()->click();
        ASSERT_TRUE(f.dialog->isBusy());
        EXPECT_EQ(f.dialog->cancelButton()->isEnabled(), c.cancelOn);
        EXPECT_EQ(f.dialog->closeButton()->isEnabled(), c.closeOn);
        // Esc and an outside click stay refused while busy whatever the option.
        QTest::keyClick(f.dialog->findChild<QLineEdit*>("nameField"), Qt::Key_Escape);
        spinFor(10);
        ASSERT_FALSE(f.result.has_value());
        // The dialog's functions are called directly, because a disabled button ignores clicks. In
        // the refused rows this tests the dialog's own check and not just the state of the button.
        if (c.byClose)
            f.dialog->closePressed();
        else
            f.dialog->cancel();
        if (c.leaves) {
            ASSERT_TRUE(spinUntil([&] { return f.result.has_value(); }));
            EXPECT_EQ(*f.result, ModalHost::Rejected);
            // Proves that the dialog ended through the way out and not because the request had
            // finished.
            EXPECT_EQ(f.answered, 0) << "closed before the answer";
            // The submission runs on to its answer with the dialog gone.
            ASSERT_TRUE(spinUntil([&] { return f.answered == 1; }));
            EXPECT_EQ(f.server.requestCount(), 1);
            ASSERT_TRUE(spinUntil([&] { return f.dialog.isNull(); }));
        } else {
            // The refused attempt changed nothing, so the dialog ends as accepted when the success
            // arrives.
            ASSERT_TRUE(spinUntil([&] { return f.result.has_value(); }));
            EXPECT_EQ(*f.result, ModalHost::Accepted);
        }
        EXPECT_EQ(f.ui.count("error"), 0);
    }
}

TEST(FormDialog, FailureKeepsTheInputAndTheDialogOpen)
{
    // The same refusal is shown in one place or the other: as one error dialog with no inline
    // text, or inline with no error dialog.
    struct Case {
        FormDialog::FailureDisplay display;
        int dialogs;
        const char* inlineText;
    };
    const Case cases[] = {
        {FormDialog::FailureDisplay::ErrorDialog, 1, ""},
        {FormDialog::FailureDisplay::Inline, 0, "Bank name already exists"},
    };
    for (const Case& c : cases) {
        FormFixture f(c.display);
        auto refused = FixtureResponse::json(422, QJsonObject{{"success", false}, {"message", "Bank name already exists"}});
        refused.delayMs = 50;
        f.server.on("POST", "/api/banks", refused);
        f.fill("KCB", "secret", "99");
        f.dialog->submitButton()->click();
        // The end of the busy state marks the point where the refusal has been handled.
        ASSERT_TRUE(spinUntil([&] { return !f.dialog->isBusy(); }));
        // A dialog that closed late by mistake would do so during this wait and be caught by the
        // next checks.
        spinFor(20);
        ASSERT_FALSE(f.dialog.isNull());
        EXPECT_FALSE(f.result.has_value());
        EXPECT_EQ(f.ui.count("error"), c.dialogs);
        // In the inline case nothing has been shown, and the last element of an empty list must
        // not be read.
        if (c.dialogs) {
            EXPECT_EQ(f.ui.shown.last().message, "Bank name already exists");
        }
        EXPECT_EQ(f.dialog->inlineError(), c.inlineText);
        EXPECT_EQ(f.name->text(), "KCB");
        EXPECT_EQ(f.password->text(), "secret");
        EXPECT_EQ(f.amount->text(), "99");
        EXPECT_TRUE(f.dialog->submitButton()->isEnabled());
        EXPECT_TRUE(f.dialog->cancelButton()->isEnabled());
        // Another try goes out and a success closes it.
        f.server.on("POST", "/api/banks", FixtureResponse::json(200, QJsonObject{{"success", true}}));
        // The answer registered just above replaces the refusal for the same route, so the
        // unchanged input now succeeds.
        f.dialog->submitButton()->click();
        ASSERT_TRUE(spinUntil([&] { return f.result.has_value(); }));
        EXPECT_EQ(*f.result, ModalHost::Accepted);
        // One refused and one accepted request; the failure did not cause a retry of its own.
        EXPECT_EQ(f.server.requestCount(), 2);
    }
}

TEST(FormDialog, DismissalAsksOnlyWhenSomethingWasTypedAndCancelRejects)
{
    {
        FormFixture f;
        // Untouched: an outside click closes at once.
        QTest::mouseClick(ModalHost::topDialog(&f.window), Qt::LeftButton, {}, QPoint(3, 3));
        ASSERT_TRUE(spinUntil([&] { return f.result.has_value(); }));
        // An outside click gives a result of its own, distinct from the rejection that Cancel
        // gives below.
        EXPECT_EQ(*f.result, ModalHost::Dismissed);
    }
    {
        FormFixture f;
        f.name->setText("K");
        QTest::keyClick(f.dialog->findChild<QLineEdit*>("nameField"), Qt::Key_Escape);
        QWidget* ask = nullptr;
        // The question is looked up under the window, not under the form. The condition also
        // stores the pointer, so the widget is at hand once the wait succeeds.
        ASSERT_TRUE(spinUntil([&] { return (ask = f.window.findChild<QWidget*>("DiscardChangesDialog")) != nullptr; }));
        ask->findChild<QPushButton*>("cancelButton")->click(); // "Keep Editing"
        spinFor(20);
        ASSERT_FALSE(f.dialog.isNull());
        EXPECT_EQ(f.name->text(), "K");
        // Cancel leaves without a question even though the name is still filled; only dismissals
        // such as Esc ask in this form.
        f.dialog->cancelButton()->click();
        ASSERT_TRUE(spinUntil([&] { return f.result.has_value(); }));
        EXPECT_EQ(*f.result, ModalHost::Rejected);
    }
}

TEST(FormDialog, BoxOnDesktopWholeWindowBelow)
{
    // Only the 1280 window leaves room for a box; at 800 and at 500 the form takes the whole
    // window.
    for (auto [width, fills] : {std::pair{1280, false}, std::pair{800, true}, std::pair{500, true}}) {
        FormFixture f(FormDialog::FailureDisplay::ErrorDialog, QSize(width, 700));
        spinFor(10);
        EXPECT_EQ(f.dialog->isFullScreen(), fills) << width;
        // Both sides are booleans: the form is as wide as the window exactly when it is meant to
        // fill it.
        EXPECT_EQ(f.dialog->width() == width, fills) << width;
        if (!fills) {
            EXPECT_EQ(f.dialog->width(), 560);
        }
    }
}

TEST(FormDialog, HeaderBandTabletBoxAndInputOutsideTheFieldsAskBeforeDropping)
{
    // The expected width is the smaller of the maximum and the window less its room. At 1280 that
    // is the maximum of 600, at 650 it is 650 - 80 = 570, and at 400 the form fills the window and
    // neither limit applies.
    struct Case {
        int width;
        bool fills;
        int expectedWidth;
    };
    // Full screen only in the mobile class; a tablet box keeps its room to the sides.
    for (const Case& c : {Case{1280, false, 600}, Case{650, false, 570}, Case{400, true, 400}}) {
        QWidget window;
        window.resize(c.width, 800);
        window.show();
        FormDialog::Options o;
        o.title = QStringLiteral("New Payment Channel");
        o.discardMessage = QStringLiteral("The channel details you entered will be lost.");
        o.boxOnTablet = true;
        o.maxWidth = 600;
        o.windowRoom = 80;
        o.boxRadius = 24;
        o.band = {.shown = true, .subtitle = QStringLiteral("Configure your payment integration"),
                  .icon = QStringLiteral("plus"), .fallbackIcon = QStringLiteral("wallet")};
        QPointer<FormDialog> dialog = new FormDialog(o, &window);
        bool touched = false;
        // Lets the form report changes in input that its own fields do not hold; the test switches
        // it by hand through the captured flag.
        dialog->setChangeCheck([&touched] { return touched; });
        std::optional<int> result;
        fireAndForget([](std::optional<int>* r, QCoro::Task<int> shown) -> QCoro::Task<void> {
            *r = co_await std::move(shown);
        }(&result, FormDialog::open(dialog, &window)), QStringLiteral("test"));
        spinFor(10);
        EXPECT_EQ(dialog->isFullScreen(), c.fills) << c.width;
        EXPECT_EQ(dialog->width(), c.expectedWidth) << c.width;
        // Filling the window drops the rounded corners, whatever radius the options ask for.
        EXPECT_TRUE(dialog->styleSheet().contains(c.fills ? "border-radius: 0px" : "border-radius: 24px")) << c.width;
        ASSERT_NE(dialog->findChild<QWidget*>("formHeaderBand"), nullptr);
        ASSERT_NE(dialog->findChild<QWidget*>("formFooter"), nullptr);
        auto* title = dialog->findChild<QLabel*>("formTitle");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->palette().color(QPalette::WindowText), QColor(Qt::white));
        EXPECT_EQ(dialog->findChild<QLabel*>("formSubtitle")->text(), "Configure your payment integration");

        // A change the fields do not know of still asks before dropping it.
        touched = true;
        EXPECT_TRUE(dialog->hasChanges());
        // This form has no fields, so the key goes to the dialog itself.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QWidget* ask = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (ask = window.findChild<QWidget*>("DiscardChangesDialog")) != nullptr; }));
        ask->findChild<QPushButton*>("cancelButton")->click(); // "Keep Editing"
        spinFor(20);
        ASSERT_FALSE(dialog.isNull());
        // The change is still reported, but Cancel rejects at once without asking.
        dialog->cancelButton()->click();
        ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
        EXPECT_EQ(*result, ModalHost::Rejected);
    }
}

TEST(FormDialogCancelQuestion, AsksUnderItsTitleAndLeavesOnlyOnAYes)
{
    RecordingUiBridge ui;
    // Gives back a callable that puts the question each time it is run; only the title comes from
    // the caller.
    const auto ask = FormDialog::Options::cancelQuestion(QStringLiteral("Cancel Edit"));
    // An absent value stands for a question closed without an answer, which has to count as
    // staying.
    const struct {
        std::optional<bool> answer;
        bool leaves;
    } cases[] = {{true, true}, {false, false}, {std::nullopt, false}};
    for (const auto& c : cases) {
        // The recorder keeps earlier questions, so it is emptied to check that each run asks
        // exactly once.
        ui.shown.clear();
        ui.confirmAnswer = c.answer;
        EXPECT_EQ(runTask(ask()), c.leaves);
        ASSERT_EQ(ui.shown.size(), 1);
        EXPECT_EQ(ui.shown[0].kind, QString("confirm"));
        EXPECT_EQ(ui.shown[0].title, QString("Cancel Edit"));
        EXPECT_EQ(ui.shown[0].message, QString("Are you sure you want to cancel? All entered information will be lost."));
    }
}

// A refused submit scrolls the first failing field into the dialog's view,
// with its message, and focuses it, in a box too short for the whole form
// and on the whole window of a narrow one; a later failing field waits.
TEST(FormDialog, ARefusedSubmitBringsTheFirstFailingFieldIntoSightAndFocusesIt)
{
    for (const QSize size : {QSize(1280, 500), QSize(600, 500)}) {
        SCOPED_TRACE(size.width());
        QWidget window;
        window.resize(size);
        window.show();
        // The window lives only for one pass of the loop, so this registration has to be taken
        // back at the end of the pass, before the window is destroyed.
        DialogUtils::setRootWindow(&window);
        FormDialog::Options o;
        o.title = QStringLiteral("Add Property");
        auto* dialog = new FormDialog(o, &window);
        // Twelve optional fields push the two required ones below the visible part, so they can
        // only be seen after scrolling.
        for (int i = 0; i < 12; ++i)
            dialog->addText(QStringLiteral("field%1").arg(i), QStringLiteral("Field %1").arg(i));
        TextField::Options required;
        required.requiredMessage = QStringLiteral("County is required");
        // Both this field and the next one fail on submit; being first in order, this one must get
        // the view and the focus.
        dialog->addText(QStringLiteral("county"), QStringLiteral("County *"), required);
        required.requiredMessage = QStringLiteral("City is required");
        dialog->addText(QStringLiteral("city"), QStringLiteral("City *"), required);
        dialog->setSubmit([]() -> QCoro::Task<void> { co_return; });
        QPointer<FormDialog> guard(dialog);
        fireAndForget([](FormDialog* d, QWidget* w) -> QCoro::Task<void> { co_await FormDialog::open(d, w); }(dialog, &window),
                      QStringLiteral("test"));
        ASSERT_TRUE(spinUntil([&] { return guard && guard->isVisible(); }));
        spinFor(20);
        auto* message = dialog->findChild<QLabel*>(QStringLiteral("countyError"));
        ASSERT_NE(message, nullptr);
        dialog->submitButton()->click();
        spinFor(20);
        ASSERT_EQ(message->text(), "County is required");
        // The helper returns a description of what is out of sight, so an empty string means the
        // message can be seen. Converting it makes a failure readable in the test output.
        EXPECT_EQ(errorOutOfSight(dialog).toStdString(), "");
        // Asked of the window and not of the application, so the check also holds when the window
        // is not the active one.
        EXPECT_EQ(window.focusWidget(), dialog->findChild<QLineEdit*>(QStringLiteral("county")));
        // Ends the open dialog before its window goes out of scope, and the short wait after it
        // lets the coroutine finish.
        if (guard)
            ModalHost::hostOf(guard)->finish(ModalHost::Dismissed);
        spinFor(10);
        DialogUtils::setRootWindow(nullptr);
    }
}

// A note that appears in an open box (a category's description) grows the
// box downwards: its top stays where it was while there is room below.
TEST(FormDialog, ABoxThatGrowsWhileOpenKeepsItsTop)
{
    QWidget window;
    window.resize(1280, 800);
    window.show();
    DialogUtils::setRootWindow(&window);
    FormDialog::Options o;
    o.title = QStringLiteral("Record Expense");
    auto* dialog = new FormDialog(o, &window);
    dialog->addText(QStringLiteral("amount"), QStringLiteral("Amount"));
    auto* note = new QLabel(QStringLiteral("Repairs to the building's common parts."));
    // Tall enough that showing the note must add more than the 100 pixels waited for below.
    note->setMinimumHeight(120);
    // Hidden before it is added, so it takes no room in the first layout.
    note->hide();
    dialog->body()->addWidget(note);
    QPointer<FormDialog> guard(dialog);
    fireAndForget([](FormDialog* d, QWidget* w) -> QCoro::Task<void> { co_await FormDialog::open(d, w); }(dialog, &window),
                  QStringLiteral("test"));
    ASSERT_TRUE(spinUntil([&] { return guard && guard->isVisible(); }));
    // The box holds its top only once it has been drawn and laid out: drawn on
    // every turn until its place stays the same for a few, however slow the machine.
    int last = -1;
    // Counts the turns in a row without movement. Heights of 200, 180, 180, 180, 180 give 0, 0, 1,
    // 2, 3, and the last of these ends the wait.
    int still = 0;
    ASSERT_TRUE(spinUntil([&] {
        window.repaint();
        const int y = dialog->mapTo(&window, QPoint()).y();
        still = y == last ? still + 1 : 0;
        last = y;
        return still >= 3;
    }));
    // Mapped to the window, because the dialog's own position is relative to its parent.
    const int top = dialog->mapTo(&window, QPoint()).y();
    const int height = dialog->height();
    note->show();
    ASSERT_TRUE(spinUntil([&] { return dialog->height() > height + 100; }));
    spinFor(30);
    EXPECT_EQ(dialog->mapTo(&window, QPoint()).y(), top);
    // A smaller window keeps it inside.
    window.resize(1280, 600);
    // The grown box may now reach past the bottom edge of the window, so here it is allowed to
    // move; it only has to fit as a whole.
    spinFor(30);
    const QRect box(dialog->mapTo(&window, QPoint()), dialog->size());
    EXPECT_TRUE(QRect(0, 0, 1280, 600).contains(box)) << box.y() << " " << box.height();
    ModalHost::hostOf(dialog)->finish(ModalHost::Dismissed);
    spinFor(10);
    DialogUtils::setRootWindow(nullptr);
}
