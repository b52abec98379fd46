/*
 * Tests a form that is a page of its own, reached and left through the router, and the same kind
 * of schema inside a dialog that changes its layout with the window. One small schema supplies the
 * fields, their rules and the way each value enters the request body. The page fixture places
 * those fields, submits them to a local server and counts the submissions, and a test then follows
 * the router's location to see whether the page was left. Both the page and the dialog must keep
 * what was entered when a submission fails or the window crosses a breakpoint.
 */
#include "foundation/async.h"
#include "foundation/http/api_response_handler.h"
#include "foundation/http/http_helper.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "ui/forms/form_dialog.h"
#include "ui/forms/form_page.h"
#include "ui/widgets/back_guard.h"
#include "ui/widgets/busy_button.h"
#include "ui_test_helpers.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QToolButton>
#include <gtest/gtest.h>

using FormSchema::Field;
using FormSchema::Into;
using FormSchema::Kind;

namespace {

// Four fields: a required name, a password, a phone next to it and an optional note.
FormSchema::Schema thingSpec()
{
    // The fields differ in how they enter the body: the name is trimmed, the password goes out as
    // typed, an empty phone becomes null, and an empty note leaves its key out altogether.
    return {Field{.key = "name", .label = "Name *", .required = "Name is required"},
            Field{.key = "password", .label = "Password *", .kind = Kind::Password, .required = "Password is required",
                  .into = Into::AsTyped},
            Field{.key = "phone", .label = "Phone", .into = Into::TrimmedOrNull},
            Field{.key = "note", .label = "Note", .kind = Kind::Lines, .into = Into::OmittedIfEmpty}};
}

// Starts with the page on screen at a desktop width and at its own route, so leaving it shows as a
// change of the router's location.
struct PageFixture {
    RecordingUiBridge ui;
    FixtureHttpServer server;
    HttpHelper http{server.baseUrl()};
    PageWindow w{QStringLiteral("/agent/things/create"), 1280};
    QPointer<FormPage> page;
    // Counts runs of the submit function, so it shows a submission even before the server has seen
    // a request.
    int sent = 0;

    explicit PageFixture(bool progressWhileBusy = true)
    {
        FormPage::Options o;
        o.title = QStringLiteral("Add Thing");
        o.submitLabel = QStringLiteral("Create Thing");
        o.leaveTo = QStringLiteral("/agent/things");
        o.discardMessage = QStringLiteral("All entered information will be lost.");
        o.cardWhenWide = true;
        o.progressWhileBusy = progressWhileBusy;
        auto* p = new FormPage(o);
        page = p;
        p->setSchema(thingSpec());
        // Placing refers to fields by their schema key, so the schema has to be set first. The row
        // puts its two fields side by side while the page is wide.
        p->place(QStringLiteral("name"));
        p->placeRow({QStringLiteral("password"), QStringLiteral("phone")});
        p->place(QStringLiteral("note"));
        // Gets the body already built from the schema. Returning true tells the page to go to its
        // leave location; a refusal leaves the answer handler by an exception, so that line is not
        // reached and the page stays.
        p->setBodySubmit([this](QJsonObject body) -> QCoro::Task<bool> {
            ++sent;
            const HttpResponse answer = co_await http.post(QStringLiteral("/api/things"), body);
            ApiResponseHandler::handleApiResponse(answer);
            co_return true;
        });
        w.put(p);
    }
    // Looks the field up by its schema key; the page must still exist.
    TextField* field(const char* key) const { return page->fieldSet()->field(QLatin1String(key)); }
};

} // namespace

TEST(FormPage, BusyRefusesASecondPressAndTheWayOutAndAFailureKeepsEverything)
{
    PageFixture f;
    // The checks come first: nothing goes out while one fails.
    f.page->submitButton()->click();
    // One press shows the messages of all failing fields, not just of the first.
    EXPECT_EQ(f.field("name")->message(), "Name is required");
    EXPECT_EQ(f.field("password")->message(), "Password is required");
    EXPECT_EQ(f.sent, 0);

    auto refused = FixtureResponse::json(422, QJsonObject{{"success", false}, {"message", "Name already taken"}});
    // Keeps the page busy while the second press and the attempt to leave are made.
    refused.delayMs = 150;
    f.server.on("POST", "/api/things", refused);
    f.field("name")->setText(" Lamp ");
    f.field("password")->setText(" pass word ");
    f.page->submitButton()->click();
    EXPECT_TRUE(f.page->isBusy());
    EXPECT_TRUE(f.page->submitButton()->isBusy());
    EXPECT_TRUE(f.page->showsProgress());
    f.page->submitButton()->click();
    // While it runs, leaving is refused without a question.
    EXPECT_FALSE(runTask(f.page->leave()));
    // Leaving is refused outright while busy, so no question about discarding may appear although
    // the fields are filled.
    EXPECT_EQ(f.w.discardDialog(), nullptr);
    ASSERT_TRUE(spinUntil([&] { return !f.page->isBusy(); }));
    // The second press added no request of its own.
    EXPECT_EQ(f.server.requestCount(), 1);
    EXPECT_EQ(f.ui.count("error"), 1);
    EXPECT_EQ(f.ui.shown.last().message, "Name already taken");
    EXPECT_FALSE(f.page->showsProgress());
    EXPECT_EQ(f.w.router.currentLocation(), "/agent/things/create");
    // Trimming affects only the body that is sent; the field keeps the spaces as they were typed.
    EXPECT_EQ(f.field("name")->text(), " Lamp ");
    EXPECT_EQ(f.field("password")->text(), " pass word ");

    // Another try goes out with the schema's body, and a success leaves.
    f.server.on("POST", "/api/things", FixtureResponse::json(201, QJsonObject{{"success", true}}));
    f.page->submitButton()->click();
    ASSERT_TRUE(spinUntil([&] { return f.w.router.currentLocation() == "/agent/things"; }));
    const QJsonObject body = f.server.lastRequest().jsonBody();
    // The whole object is compared, so it also proves that the empty note is absent and not sent
    // as an empty string.
    EXPECT_EQ(body, (QJsonObject{{"name", "Lamp"}, {"password", " pass word "}, {"phone", QJsonValue::Null}}));
}

// Enter in a one-line field submits, as the button does, once while busy;
// in the note's text area it is a new line.
TEST(FormPage, EnterInAOneLineFieldSubmits)
{
    PageFixture f;
    auto slow = FixtureResponse::json(201, QJsonObject{{"success", true}});
    slow.delayMs = 150;
    f.server.on("POST", "/api/things", slow);
    // Both required fields are filled first, so a submission would go through; the zero count
    // after Return in the note then shows that the key did not submit.
    f.field("name")->setText("Lamp");
    f.field("password")->setText("secret");
    QPlainTextEdit* note = f.field("note")->textEdit();
    ASSERT_NE(note, nullptr);
    note->setFocus();
    QTest::keyClick(note, Qt::Key_Return);
    spinFor(20);
    EXPECT_EQ(f.sent, 0);
    QLineEdit* phone = f.field("phone")->lineEdit();
    ASSERT_NE(phone, nullptr);
    phone->setFocus();
    QTest::keyClick(phone, Qt::Key_Return);
    EXPECT_TRUE(f.page->isBusy());
    // The keypad's Enter is a key code of its own. It is pressed while the first submission runs,
    // so it must not send a second request.
    QTest::keyClick(phone, Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(spinUntil([&] { return f.w.router.currentLocation() == "/agent/things"; }));
    EXPECT_EQ(f.server.requestCount(), 1);
}

TEST(FormPage, EveryWayOutAsksOnlyWhenSomethingWasEntered)
{
    {
        PageFixture f;
        // An untouched page leaves at once: the task ends with true and the router has already
        // moved.
        EXPECT_TRUE(runTask(f.page->leave()));
        EXPECT_EQ(f.w.router.currentLocation(), "/agent/things");
        EXPECT_EQ(f.w.discardDialog(), nullptr);
    }
    PageFixture f;
    f.field("note")->setText("by the door");
    // The window's back request asks; keeping the input stays.
    const BackGuard::Handler held = BackGuard::active();
    // The open page has registered itself as the handler of back requests; without one, going back
    // would pass by the question.
    ASSERT_TRUE(held);
    // Started without waiting, because the handler can only finish once the question has been
    // answered, and that happens further down.
    fireAndForget(held(), "test");
    QWidget* ask = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (ask = f.w.discardDialog()) != nullptr; }));
    ask->findChild<QPushButton*>("cancelButton")->click(); // "Keep Editing"
    // The question must be gone before the location is read, so that the answer has taken effect.
    ASSERT_TRUE(spinUntil([&] { return f.w.discardDialog() == nullptr; }));
    EXPECT_EQ(f.w.router.currentLocation(), "/agent/things/create");
    EXPECT_EQ(f.field("note")->text(), "by the door");
    // Cancel asks the same (pressed again until the first question has
    // fully answered: a press while one is open does nothing); discarding leaves.
    ASSERT_TRUE(spinUntil([&] {
        if (!f.w.discardDialog())
            f.page->cancelButton()->click();
        return (ask = f.w.discardDialog()) != nullptr;
    }));
    // This is the question's other button, which drops the input and lets the page go.
    ask->findChild<QPushButton*>("confirmButton")->click();
    ASSERT_TRUE(spinUntil([&] { return f.w.router.currentLocation() == "/agent/things"; }));
}

TEST(FormPage, FollowsTheWindowAcrossTheDesktopBreakpointKeepingTheInput)
{
    PageFixture f;
    // These are the placed containers of the fields, whose positions show the layout; the inputs
    // inside them are reached through the other lookup.
    FormField* password = f.page->fieldSet()->widget("password");
    FormField* phone = f.page->fieldSet()->widget("phone");
    f.field("name")->setText("Lamp");
    ASSERT_TRUE(f.page->isWide());
    // The same height and a smaller x mean side by side, with the password on the left.
    ASSERT_TRUE(spinUntil([&] { return password->y() == phone->y() && password->x() < phone->x(); }));
    // The title bar belongs to the narrow layout only.
    EXPECT_TRUE(f.page->findChild<QWidget*>("formPageBar")->isHidden());
    // The breakpoint lies between 1024 and 1025: this is the widest window that still gets the
    // narrow layout, and the next resize is the narrowest wide one.
    f.w.window->resize(1024, 900);
    ASSERT_TRUE(spinUntil([&] { return !f.page->isWide(); }));
    // Below: the title bar over the page and the pair stacked.
    ASSERT_TRUE(spinUntil([&] { return password->x() == phone->x() && password->y() < phone->y(); }));
    EXPECT_FALSE(f.page->findChild<QWidget*>("formPageBar")->isHidden());
    f.w.window->resize(1025, 900);
    ASSERT_TRUE(spinUntil([&] { return f.page->isWide() && password->y() == phone->y(); }));
    // The layout was switched twice by moving the same fields, so the text must still be there.
    EXPECT_EQ(f.field("name")->text(), "Lamp");
}

// A dialog open while the window narrows past the breakpoints turns from a
// box into the whole window (a page with a back arrow, the pair stacked) and
// back, keeping what was typed.
TEST(FormDialog, AnOpenDialogFollowsTheWindowAcrossTheBreakpoints)
{
    DialogWindow w(QSize(1280, 800));
    FormDialog::Options o;
    o.title = QStringLiteral("Add Thing");
    // Makes the dialog present itself as a page once it fills the window; as a box it stays an
    // ordinary dialog.
    o.pageWhenFullScreen = true;
    auto* d = new FormDialog(o, w.window.get());
    QPointer<FormDialog> dialog(d);
    d->setSchema(thingSpec());
    d->place(QStringLiteral("name"));
    d->placeRow({QStringLiteral("password"), QStringLiteral("phone")});
    std::optional<int> result;
    fireAndForget([](std::optional<int>* out, QCoro::Task<int> shown) -> QCoro::Task<void> {
        *out = co_await std::move(shown);
    }(&result, FormDialog::open(d, w.window.get())), "test");
    // Waits until the dialog is the content on show, since its sizes mean little before that.
    ASSERT_TRUE(spinUntil([&] { return w.content<FormDialog>() == d; }));
    FormField* password = d->fieldSet()->widget("password");
    FormField* phone = d->fieldSet()->widget("phone");
    d->fieldSet()->field("name")->setText("Lamp");
    EXPECT_FALSE(d->isFullScreen());
    EXPECT_EQ(d->width(), 560);
    ASSERT_TRUE(spinUntil([&] { return password->y() == phone->y(); }));

    int relaid = 0;
    // Connected after the first layout has settled, so only changes caused by the resizes are
    // counted.
    QObject::connect(d, &FormDialog::layoutChanged, d, [&] { ++relaid; });
    w.window->resize(500, 800);
    ASSERT_TRUE(spinUntil([&] { return d->isFullScreen() && d->width() == 500 && d->height() == 800; }));
    EXPECT_TRUE(d->isPage());
    // Asks for visibility relative to the dialog, so the result does not depend on the window
    // itself being shown.
    EXPECT_TRUE(d->closeButton()->isVisibleTo(d));
    ASSERT_TRUE(spinUntil([&] { return password->x() == phone->x() && password->y() < phone->y(); }));
    // Crossing the breakpoint once must announce exactly one change, however many resize steps lie
    // behind it.
    EXPECT_EQ(relaid, 1);

    w.window->resize(1280, 800);
    // Back above the breakpoint the box returns to its width of 560 and does not keep the
    // full-window size.
    ASSERT_TRUE(spinUntil([&] { return !d->isFullScreen() && d->width() == 560; }));
    EXPECT_FALSE(d->isPage());
    ASSERT_TRUE(spinUntil([&] { return password->y() == phone->y(); }));
    EXPECT_EQ(d->fieldSet()->field("name")->text(), "Lamp");
    // The close button ends this dialog as rejected without a question, although a name has been
    // entered.
    d->closeButton()->click();
    ASSERT_TRUE(spinUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, ModalHost::Rejected);
}
