/*
 * Runs a change operation against a local HTTP server and checks the rules around it: one change
 * at a time per mark, the order of follow-up steps, which text a failure shows, and when the busy
 * mark is given back. The fixture ties together the server, a UI bridge that notes the mark's
 * state whenever a dialog opens, and an owner whose save and reload are real requests. Each test
 * starts from the owner's ready-made operation, alters a few fields or adds steps, runs it, then
 * compares the dialogs, recorded requests, signal count and returned bool. Several tests delete
 * the owner in the middle of a run, so code resuming after a wait must not touch it unchecked.
 */
#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/controller/change_operation.h"
#include "foundation/http/api_response_handler.h"
#include "foundation/http/http_helper.h"
#include "foundation/http/request_scope.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"

#include <QJsonObject>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

// Records, with every dialog, whether the owner's change was marked busy then.
class ChangeOpBridge : public RecordingUiBridge {
public:
    // May be left empty, in which case every dialog is recorded as "free". Tests replace it to
    // watch another mark or to add to the owner's trail.
    std::function<bool()> busyNow;
    QStringList busyAtShow;
    QCoro::Task<void> showErrorDialog(QString message, QString title, Callback onPressed) override
    {
        // Noted before the base dialog is awaited, so the entry tells the state when the dialog
        // opened, not when it closed.
        busyAtShow << (busyNow && busyNow() ? "busy" : "free");
        co_await RecordingUiBridge::showErrorDialog(message, title, onPressed);
    }
    QCoro::Task<void> showSuccessDialog(QString message, QString title, bool autoClose, Callback onPressed,
                                        std::optional<QString> warning) override
    {
        busyAtShow << (busyNow && busyNow() ? "busy" : "free");
        co_await RecordingUiBridge::showSuccessDialog(message, title, autoClose, onPressed, warning);
    }
};

// A controller as the features write one: a busy flag with its signal, a
// service on the fixture server, and a list it reloads.
class ChangeOpOwner : public QObject {
public:
    // The service outlives the controller, as the registered ones do.
    explicit ChangeOpOwner(HttpHelper* service) : http(*service) {}
    HttpHelper& http;
    bool busy = false;
    // Counts the guard's change callbacks. A complete change gives 2, one for taking the mark and
    // one for giving it back.
    int busySignals = 0;
    QSet<QString> running;
    QStringList trail; // what ran after the request, in order

    // There are two ways to fail: an error status such as 409 makes handleApiResponse throw out of
    // this coroutine, while a 200 with "success":false comes back as a refused reply. After the
    // wait no member is used, so it can finish even if the owner was deleted meanwhile.
    QCoro::Task<ChangeReply> save()
    {
        const QJsonObject body{{QStringLiteral("name"), QStringLiteral("x")}};
        const HttpResponse r = co_await http.post(QStringLiteral("/items"), body);
        const QJsonObject json = ApiResponseHandler::handleApiResponse(r);
        const auto answer = ApiResponse<QJsonObject>::fromJson(json, [](const QJsonValue& v) { return v.toObject(); });
        co_return ChangeReply::of(answer);
    }
    QCoro::Task<void> reload()
    {
        // Taken before the wait, because the owner may be deleted while the request is out.
        // Without the check, the second append would write to a destroyed trail.
        QPointer<QObject> self(this);
        trail << "reload";
        co_await http.get(QStringLiteral("/items"));
        if (self)
            trail << "reloaded";
    }

    // Adds no steps, so run on its own it shows no success dialog. The guard and the request point
    // into this owner, so copies of the operation share the one busy flag.
    ChangeOperation operation()
    {
        ChangeOperation op(this, QStringLiteral("test"));
        op.guard = ChangeGuard::flag(&busy, [this] { ++busySignals; });
        op.request = [this]() { return save(); };
        op.failurePrefix = QStringLiteral("An error occurred while saving item: ");
        op.refusedText = QStringLiteral("Failed to save item");
        op.successText = QStringLiteral("Item saved successfully");
        return op;
    }
};

// The order of the members matters: the helper needs the server's address, and the owner needs the
// helper. The owner is a raw pointer so that a test can delete it in the middle of a request.
struct ChangeOpFixture {
    FixtureHttpServer server;
    HttpHelper http{server.baseUrl()};
    ChangeOpBridge ui;
    ChangeOpOwner* owner = new ChangeOpOwner(&http);
    ChangeOpFixture()
    {
        // Looks at the owner pointer first, since a test may have deleted the owner and set it to
        // null before a dialog opens.
        ui.busyNow = [this] { return owner && owner->busy; };
        server.on("GET", "/items", FixtureResponse::json(200, QByteArray(R"({"success":true,"data":[]})")));
    }
    // A test that deletes the owner itself must also set the pointer to null, or it would be
    // deleted twice here.
    ~ChangeOpFixture() { delete owner; }
    QStringList paths() const
    {
        QStringList out;
        for (const auto& r : server.requests())
            out << r.method + " " + r.path;
        return out;
    }
};

// With null the body has no "message" at all, which makes the operation fall back on its own
// success text. The message is inserted as is, so it must not need JSON escaping.
QByteArray changeOpSaved(const char* message = nullptr)
{
    return message ? QByteArray(R"({"success":true,"message":")") + message + "\"}" : QByteArray(R"({"success":true})");
}

} // namespace

TEST(ChangeOperation, ASecondPressWhileBusySendsNothingAndTheFlagClearsOnce)
{
    ChangeOpFixture f;
    FixtureResponse slow = FixtureResponse::json(201, changeOpSaved("Saved"));
    // Keeps the first request unanswered long enough for the second press to fall inside it.
    slow.delayMs = 300;
    f.server.on("POST", "/items", slow);
    ChangeOperation op = f.owner->operation();
    op.thenSuccess();
    std::optional<bool> first;
    // The operation and the result are parameters, not captures, because the lambda is a temporary
    // that is gone once the call returns, while parameters live on in the coroutine. `first` is
    // held by reference and must outlast the run.
    fireAndForget([](ChangeOperation o, std::optional<bool>& out) -> QCoro::Task<void> { out = co_await o.run(); }(op, first),
                  "test");
    // No event loop has run since the start, so the mark must have been taken before the first
    // wait.
    EXPECT_TRUE(f.owner->busy);
    EXPECT_FALSE(runTask(op.run()));
    ASSERT_TRUE(spinUntil([&] { return first.has_value(); }));
    EXPECT_TRUE(*first);
    EXPECT_FALSE(f.owner->busy);
    // One signal for taking the mark and one for clearing it; the refused second press adds none.
    EXPECT_EQ(f.owner->busySignals, 2);
    EXPECT_EQ(f.paths(), QStringList{"POST /items"});
    // The server's message wins over the operation's own text; the mark is
    // still held while the success dialog is open.
    EXPECT_EQ(f.ui.messages("success"), QStringList{"Saved"});
    EXPECT_EQ(f.ui.busyAtShow, QStringList{"busy"});
}

TEST(ChangeOperation, StepsRunInTheirOrderAroundTheSuccessDialog)
{
    struct Case {
        const char* name;
        std::function<void(ChangeOperation&, ChangeOpOwner*)> steps;
        QStringList trail;     // owner's trail plus "dialog" when the success dialog was shown
        QStringList requests;
    };
    const QList<Case> cases{
        {"started reload, then the dialog",
         [](ChangeOperation& op, ChangeOpOwner* o) {
             // Starts the reload without waiting for it, so "reload" is noted at once but
             // "reloaded" comes whenever the GET is answered.
             op.then([o] { fireAndForget(o->reload(), "test"); }).thenSuccess();
         },
         {"reload", "dialog"},
         {"POST /items", "GET /items"}},
        {"the dialog, then an awaited reload",
         [](ChangeOperation& op, ChangeOpOwner* o) {
             op.thenSuccess().thenAwait([o] { return o->reload(); });
         },
         {"dialog", "reload", "reloaded"},
         {"POST /items", "GET /items"}},
        {"awaited reload, then the dialog",
         [](ChangeOperation& op, ChangeOpOwner* o) {
             op.thenAwait([o] { return o->reload(); }).thenSuccess();
         },
         {"reload", "reloaded", "dialog"},
         {"POST /items", "GET /items"}},
        {"no steps: no dialog", [](ChangeOperation&, ChangeOpOwner*) {}, {}, {"POST /items"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChangeOpFixture f;
        f.server.on("POST", "/items", FixtureResponse::json(201, changeOpSaved()));
        ChangeOperation op = f.owner->operation();
        c.steps(op, f.owner);
        ChangeOpOwner* o = f.owner;
        // The bridge calls this as a dialog opens, which puts "dialog" into the same trail as the
        // reload's entries and makes their order comparable.
        f.ui.busyNow = [o] {
            o->trail << "dialog";
            return o->busy;
        };
        EXPECT_TRUE(runTask(op.run()));
        // Waits for a reload that was merely started, so that it is over before the fixture and
        // its owner are destroyed.
        if (c.trail.contains("reload")) {
            ASSERT_TRUE(spinUntil([o] { return o->trail.contains("reloaded"); }));
        }
        // A started reload may finish at any time after the dialog.
        EXPECT_EQ(o->trail.mid(0, c.trail.size()), c.trail);
        EXPECT_EQ(f.paths(), c.requests);
        EXPECT_FALSE(o->busy);
        if (!c.trail.isEmpty() && c.trail.contains("dialog")) {
            EXPECT_EQ(f.ui.messages("success"), QStringList{"Item saved successfully"});
        }
    }
}

TEST(ChangeOperation, FailuresAndRefusalsShowTheirTextWithTheMarkGivenBackAndRunNoStep)
{
    struct Case {
        const char* name;
        FixtureResponse answer;
        QString prefix;
        QString message;
    };
    // The prefix goes in front of raised errors but not refusals: the 409 reads "An error occurred
    // while saving item: Has units", whereas the refusal reads plain "Name taken". A missing and
    // an empty message both fall back on refusedText.
    const QList<Case> cases{
        {"refused with the server's text", FixtureResponse::json(200, QByteArray(R"({"success":false,"message":"Name taken"})")),
         "An error occurred while saving item: ", "Name taken"},
        {"refused without text", FixtureResponse::json(200, QByteArray(R"({"success":false})")),
         "An error occurred while saving item: ", "Failed to save item"},
        {"refused with an empty text", FixtureResponse::json(200, QByteArray(R"({"success":false,"message":""})")),
         "An error occurred while saving item: ", "Failed to save item"},
        {"raised, with a prefix", FixtureResponse::json(409, QByteArray(R"({"success":false,"message":"Has units"})")),
         "An error occurred while saving item: ", "An error occurred while saving item: Has units"},
        {"raised, without a prefix", FixtureResponse::json(409, QByteArray(R"({"success":false,"message":"Has units"})")),
         "", "Has units"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChangeOpFixture f;
        f.server.on("POST", "/items", c.answer);
        ChangeOperation op = f.owner->operation();
        op.failurePrefix = c.prefix;
        op.errorTitle = "Cannot Save";
        ChangeOpOwner* o = f.owner;
        // Neither the step nor the success dialog may happen after a failure; the empty trail and
        // the zero success count below check this.
        op.then([o] { o->trail << "step"; }).thenSuccess();
        EXPECT_FALSE(runTask(op.run()));
        // By default the run doesn't wait for its failure dialog, so the dialog may open after the
        // call has returned.
        ASSERT_TRUE(spinUntil([&] { return f.ui.count("error") == 1; }));
        EXPECT_EQ(f.ui.shown.last().title, "Cannot Save");
        EXPECT_EQ(f.ui.shown.last().message, c.message);
        EXPECT_EQ(f.ui.busyAtShow, QStringList{"free"});
        EXPECT_TRUE(o->trail.isEmpty());
        EXPECT_EQ(f.ui.count("success"), 0);
        // A failed change gives its mark back exactly once too: one signal to take it, one to
        // clear it.
        EXPECT_EQ(o->busySignals, 2);
    }
}

TEST(ChangeOperation, AnAwaitedFailureDialogKeepsTheMarkUntilItCloses)
{
    ChangeOpFixture f;
    f.server.on("POST", "/items", FixtureResponse::json(500, QByteArray(R"({"message":"Boom"})")));
    ChangeOperation op = f.owner->operation();
    // This is the one setting that differs from the failures above. It turns the recorded state
    // from "free" to "busy" and lets the error count be checked without spinning the event loop.
    op.awaitFailureDialog = true;
    EXPECT_FALSE(runTask(op.run()));
    // Shown before the call returned, with the mark still held.
    EXPECT_EQ(f.ui.count("error"), 1);
    EXPECT_EQ(f.ui.busyAtShow, QStringList{"busy"});
    EXPECT_FALSE(f.owner->busy);
}

TEST(ChangeOperation, AKeyMarkWithAnOverlayIsGivenBackBeforeTheOutcome)
{
    ChangeOpFixture f;
    f.server.on("POST", "/items", FixtureResponse::json(200, changeOpSaved()));
    ChangeOpOwner* o = f.owner;
    f.ui.busyNow = [o] { return o->running.contains("item-4"); };
    ChangeOperation op = o->operation();
    // Here the mark is the presence of "item-4" in the set, so changes under different keys can
    // share one set without blocking each other.
    op.guard = ChangeGuard::key(&o->running, "item-4", [o] { ++o->busySignals; });
    op.loadingText = "Saving item...";
    // Gives the key back as soon as the request is done, so both the step and the dialog find it
    // free. The plain flag operation keeps its mark through the steps.
    op.releaseAfterRequest = true;
    // Starts as true so that a step that never ran fails the check below.
    bool keyHeldInStep = true;
    op.then([o, &keyHeldInStep] { keyHeldInStep = o->running.contains("item-4"); }).thenSuccess(false);
    // Another key runs meanwhile: it does not stop this one.
    o->running.insert("item-5");
    EXPECT_TRUE(runTask(op.run()));
    ASSERT_TRUE(spinUntil([&] { return f.ui.count("success") == 1; }));
    EXPECT_FALSE(keyHeldInStep);
    EXPECT_EQ(f.ui.busyAtShow, QStringList{"free"});
    // Stops the test here if entries are missing, since the lines below index into the list.
    ASSERT_GE(f.ui.shown.size(), 3);
    EXPECT_EQ(f.ui.shown[0].kind, "loading");
    EXPECT_EQ(f.ui.shown[0].message, "Saving item...");
    EXPECT_EQ(f.ui.shown[1].kind, "hideLoading");
    // Just the change's own key is removed; the one inserted by hand stays.
    EXPECT_EQ(o->running, QSet<QString>{"item-5"});
    EXPECT_EQ(o->busySignals, 2);

    // The same key while held answers false and sends nothing; an empty key never holds.
    o->running.insert("item-4");
    // The count starts again from here, so the single request expected at the end is the POST of
    // the unkeyed run, and the blocked run sent none.
    f.server.clear();
    EXPECT_FALSE(runTask(op.run()));
    ChangeOperation unkeyed = o->operation();
    unkeyed.guard = ChangeGuard::key(&o->running, QString());
    EXPECT_TRUE(runTask(unkeyed.run()));
    EXPECT_EQ(f.server.requestCount(), 1);
}

TEST(ChangeOperation, AnOwnerGoneDuringTheRequestIsNotTouched)
{
    // Covers all four combinations of reporting or not and of an accepted or a refused answer.
    for (const bool report : {false, true}) {
        for (const bool accepted : {true, false}) {
            SCOPED_TRACE(std::string(report ? "reporting" : "quiet") + (accepted ? ", accepted" : ", refused"));
            ChangeOpFixture f;
            FixtureResponse slow = FixtureResponse::json(200, accepted ? changeOpSaved() : QByteArray(R"({"success":false})"));
            // Holds the answer back so that the owner is already deleted when it arrives.
            slow.delayMs = 200;
            f.server.on("POST", "/items", slow);
            ChangeOpOwner* o = f.owner;
            bool stepRan = false;
            ChangeOperation op = o->operation();
            op.reportWhenOwnerGone = report;
            op.then([&stepRan] { stepRan = true; }).thenSuccess();
            f.ui.busyNow = {};
            // Deletes the owner once the server has the request, which leaves the operation
            // waiting for an answer on behalf of an object that is gone.
            QObject::connect(&f.server, &FixtureHttpServer::requestReceived, &f.server, [&f] {
                delete f.owner;
                f.owner = nullptr;
            });
            const bool answer = runTask(op.run());
            EXPECT_EQ(f.owner, nullptr);
            EXPECT_FALSE(stepRan);
            // Gives a dialog that should not appear time to do so before the quiet case checks for
            // none.
            spinFor(50);
            if (report) {
                // When reporting, the result follows the server: true with a success dialog, or
                // false with an error dialog. When quiet, it is false even if the server accepted
                // the change.
                EXPECT_EQ(answer, accepted);
                EXPECT_EQ(f.ui.count(accepted ? "success" : "error"), 1);
            } else {
                EXPECT_FALSE(answer);
                EXPECT_TRUE(f.ui.shown.isEmpty());
            }
        }
    }
}

TEST(ChangeOperation, AnOwnerGoneDuringAnAwaitedStepEndsTheChangeAsDone)
{
    ChangeOpFixture f;
    f.server.on("POST", "/items", FixtureResponse::json(200, changeOpSaved()));
    FixtureResponse slowList = FixtureResponse::json(200, QByteArray(R"({"success":true,"data":[]})"));
    slowList.delayMs = 200;
    f.server.on("GET", "/items", slowList);
    ChangeOpOwner* o = f.owner;
    ChangeOperation op = o->operation();
    op.thenAwait([o] { return o->reload(); }).thenSuccess();
    f.ui.busyNow = {};
    QObject::connect(&f.server, &FixtureHttpServer::requestReceived, &f.server, [&f] {
        // The POST is the first request and the reload's GET the second, so the owner is deleted
        // while the awaited step is still waiting.
        if (f.server.requestCount() == 2 && f.owner) {
            delete f.owner;
            f.owner = nullptr;
        }
    });
    // The server had accepted the change before the owner went, so the run still answers true, but
    // the success step after the reload is dropped.
    EXPECT_TRUE(runTask(op.run()));
    EXPECT_EQ(f.owner, nullptr);
    EXPECT_EQ(f.ui.count("success"), 0);
}

TEST(ChangeOperation, AnAbortedRequestShowsNothingAndAnswersFalse)
{
    ChangeOpFixture f;
    // No answer ever comes, so the abort is what ends each run.
    f.server.on("POST", "/items", FixtureResponse::never());
    auto* scope = new RequestScope(&f.server);
    f.owner->http.setScope(scope);
    // Queued, so the abort runs from the event loop after the server has finished emitting its
    // signal, not from inside it.
    QObject::connect(&f.server, &FixtureHttpServer::requestReceived, scope, &RequestScope::abortAll,
                     Qt::QueuedConnection);
    // Failures are worded differently with and without a prefix, so both forms must stay silent on
    // an abort.
    for (const QString& prefix : {QStringLiteral("An error occurred while saving item: "), QString()}) {
        ChangeOperation op = f.owner->operation();
        op.failurePrefix = prefix;
        EXPECT_FALSE(runTask(op.run()));
    }
    spinFor(50);
    EXPECT_EQ(f.ui.count("error"), 0);
    EXPECT_FALSE(f.owner->busy);
}

TEST(ChangeOperation, AStepThatRaisesGivesTheMarkBackAndReachesTheCaller)
{
    ChangeOpFixture f;
    f.server.on("POST", "/items", FixtureResponse::json(200, changeOpSaved()));
    ChangeOperation op = f.owner->operation();
    // The co_return after the throw is never reached, but it makes the lambda a coroutine. Without
    // it the exception would leave the call itself instead of the awaited task.
    op.thenAwait([]() -> QCoro::Task<void> {
        throw AppException(QStringLiteral("reload broke"));
        co_return;
    });
    EXPECT_THROW(runTask(op.run()), AppException);
    // The exception must not skip the release: the flag is clear again and both signals have been
    // sent by the time the caller sees it.
    EXPECT_FALSE(f.owner->busy);
    EXPECT_EQ(f.owner->busySignals, 2);
}
