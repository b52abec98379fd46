/*
 * Checks the controller behind the list of unmapped payments: paging, mapping a payment to a bill,
 * export and clearing. UnmappedFixture puts the billing service into the registry, and make() then
 * creates the controller there, whose first load uses up the answer a test has queued beforehand.
 * Later answers come from the queue or from fixed routes, and delayed ones stage overlapping
 * loads. The tests compare the query sent with the rows, page, size and counts held afterwards,
 * because a requested page or size is taken over only when its answer succeeds.
 */
#include "app/feature_modules.h"
#include "billing/api/agent_billing_api_service.h"
#include "foundation/async.h"
#include "financials/controllers/unreconciled_payments_controller.h"
#include "foundation/list/paged_list_state.h"
#include <functional>
#include "foundation/registry.h"
#include "foundation/session_clearers.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"

#include <QDir>
#include <QPointer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Builds one answer with a row per code and ids counted from 1. Total and limit are independent of
// the number of rows, so a single row can stand for a list of 12. The page given is 1 whatever was
// asked, and no page count is sent.
QByteArray unmappedPage(const QStringList& codes, int total, int limit)
{
    QJsonArray rows;
    int n = 0;
    for (const QString& code : codes)
        rows.append(QJsonObject{{"inbox_payment_id", ++n}, {"provider_transaction_code", code},
                                {"transaction_amount", 2500}, {"transaction_timestamp", "2025-03-01T10:00:00Z"}});
    const QJsonObject body{{"success", true},
                           {"data", QJsonObject{{"data", rows},
                                                {"pagination", QJsonObject{{"total", total}, {"limit", limit}, {"page", 1}}}}}};
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// A row without a code gives an empty text, so the list stays as long as the rows and a missing
// code is not hidden.
QStringList codesOf(const UnreconciledPaymentsController& c)
{
    QStringList out;
    for (const UnmappedPayment& p : c.payments()->rows())
        out << p.providerTransactionCode.value_or(QString());
    return out;
}

const PagedListState& stateOf(const UnreconciledPaymentsController& c) { return *c.payments()->state(); }
bool idle(const UnreconciledPaymentsController* c) { return !c->payments()->state()->isBusy(); }

// One fixture serves one test. The service must be registered before make(), as the controller
// loads through it from the start.
struct UnmappedFixture {
    FixtureHttpServer server;
    RecordingUiBridge ui;
    UnmappedFixture() { Registry::instance().put(new AgentBillingApiService(HttpHelper(server.baseUrl()))); }
    // Runs before the members are destroyed, so the controller and the service leave the registry
    // while the server still exists.
    ~UnmappedFixture() { Registry::instance().reset(); }
    // Registered as the tab does: the start-up loads page 1 at size 5.
    UnreconciledPaymentsController* make()
    {
        auto* c = Registry::instance().put(new UnreconciledPaymentsController());
        // Waits for the request first: the list could also look idle before its load has begun,
        // and the second wait alone would then end too early.
        EXPECT_TRUE(server.waitForRequests(1));
        EXPECT_TRUE(spinUntil([c] { return idle(c); }));
        return c;
    }
};

const QString kUnmappedPath = QStringLiteral("/api/agent/billing/payments/unmapped");

} // namespace

TEST(UnreconciledPaymentsController, StartsOnPageOneAtFiveAndReadsTheCounts)
{
    UnmappedFixture f;
    f.server.enqueue(FixtureResponse::json(200, unmappedPage({"QAZ1", "WSX2"}, 12, 5)));
    auto* c = f.make();
    EXPECT_EQ(f.server.lastRequest().path, kUnmappedPath);
    EXPECT_EQ(f.server.lastRequest().rawQuery, QByteArray("page=1&limit=5"));
    EXPECT_EQ(codesOf(*c), (QStringList{"QAZ1", "WSX2"}));
    EXPECT_EQ(stateOf(*c).page(), 1);
    // Worked out from the counts, as the answer holds no page count: 12 payments at 5 a page need
    // 3 pages, the last with 2.
    EXPECT_EQ(stateOf(*c).totalPages(), 3);
    EXPECT_EQ(stateOf(*c).total(), 12);
    EXPECT_EQ(stateOf(*c).pageSize(), 5);
    EXPECT_TRUE(stateOf(*c).error().isEmpty());
    EXPECT_TRUE(f.ui.shown.isEmpty());
}

TEST(UnreconciledPaymentsController, FailedLoadsKeepPageRowsAndPagerAndHoldTheirText)
{
    UnmappedFixture f;
    f.server.enqueue(FixtureResponse::json(200, unmappedPage({"QAZ1"}, 12, 5)));
    auto* c = f.make();
    // Four ways to fail: an error status, a refusal with a message, a refusal without one, which
    // gets the default text, and a row whose narration is a number where a text is expected. The
    // last has no fixed wording, so any text will do.
    struct Case {
        const char* name;
        FixtureResponse answer;
        const char* error; // nullptr: any text
    } cases[] = {
        {"status", FixtureResponse::json(500, QByteArray(R"({"message":"Inbox unavailable"})")), "Inbox unavailable"},
        {"refused", FixtureResponse::json(200, QByteArray(R"({"success":false,"message":"Channel not set up"})")),
         "Channel not set up"},
        {"refusedSilently", FixtureResponse::json(200, QByteArray(R"({"success":false})")), "Failed to load unmapped payments."},
        {"malformed", FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"data":[{"narration":7}]}})")), nullptr},
    };
    // A page change and a size change, each failing the same ways.
    const std::function<void(UnreconciledPaymentsController*)> changes[] = {
        [](UnreconciledPaymentsController* c) { c->payments()->goToPage(3); },
        [](UnreconciledPaymentsController* c) { c->payments()->changePageSize(20); },
    };
    // A page change keeps the size of 5, while a size change starts again from page 1. The order
    // matches the changes above.
    const QByteArray sent[] = {"page=3&limit=5", "page=1&limit=20"};
    for (int change = 0; change < 2; ++change)
        for (const Case& k : cases) {
            f.server.enqueue(k.answer);
            // Counted before the change, so the wait below cannot be met by an earlier request.
            const int before = f.server.requestCount();
            changes[change](c);
            ASSERT_TRUE(f.server.waitForRequests(before + 1)) << k.name;
            ASSERT_TRUE(spinUntil([c] { return idle(c); })) << k.name;
            EXPECT_EQ(f.server.lastRequest().rawQuery, sent[change]) << k.name;
            // Page 3 or size 20 was asked for, but the state still describes the rows on screen.
            // Taking the new values over before the answer would leave the pager at odds with the
            // list.
            EXPECT_EQ(stateOf(*c).page(), 1) << k.name;
            EXPECT_EQ(stateOf(*c).pageSize(), 5) << k.name;
            EXPECT_EQ(stateOf(*c).totalPages(), 3) << k.name;
            EXPECT_EQ(codesOf(*c), QStringList{"QAZ1"}) << k.name;
            if (k.error) {
                EXPECT_EQ(stateOf(*c).error(), QString(k.error)) << k.name;
            } else {
                EXPECT_FALSE(stateOf(*c).error().isEmpty()) << k.name;
            }
        }
    // The list load itself shows no dialog; the tab shows the text.
    EXPECT_EQ(f.ui.count("error"), 0);
    // The same page again uses the page and size of the rows on screen; a success clears the text.
    f.server.enqueue(FixtureResponse::json(200, unmappedPage({"EDC3"}, 12, 5)));
    // Sends page 1 at size 5, which shows that none of the eight failed changes left its page or
    // size behind.
    runTask(c->payments()->reload());
    EXPECT_EQ(f.server.lastRequest().rawQuery, QByteArray("page=1&limit=5"));
    EXPECT_TRUE(stateOf(*c).error().isEmpty());
    EXPECT_EQ(codesOf(*c), QStringList{"EDC3"});
}

TEST(UnreconciledPaymentsController, AnAnswerWithoutAListOrCountsKeepsWhatItLacks)
{
    UnmappedFixture f;
    f.server.enqueue(FixtureResponse::json(200, unmappedPage({"QAZ1"}, 12, 5)));
    auto* c = f.make();
    // A success without a list: nothing replaces the rows, so the page stays with them even though
    // page 2 was requested.
    f.server.enqueue(FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{}})")));
    c->payments()->goToPage(2);
    ASSERT_TRUE(f.server.waitForRequests(2));
    ASSERT_TRUE(spinUntil([c] { return idle(c); }));
    EXPECT_EQ(codesOf(*c), QStringList{"QAZ1"});
    EXPECT_EQ(stateOf(*c).page(), 1);
    EXPECT_TRUE(stateOf(*c).error().isEmpty()) << "no list is no failure";
    // A list without counts: the rows and the requested page are taken over, while the total of 12
    // and the 3 pages stay from the earlier answer.
    f.server.enqueue(FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"data":[{"provider_transaction_code":"RFV4"}]}})")));
    c->payments()->goToPage(2);
    ASSERT_TRUE(f.server.waitForRequests(3));
    ASSERT_TRUE(spinUntil([c] { return idle(c); }));
    EXPECT_EQ(codesOf(*c), QStringList{"RFV4"});
    EXPECT_EQ(stateOf(*c).page(), 2);
    EXPECT_EQ(stateOf(*c).total(), 12);
    EXPECT_EQ(stateOf(*c).totalPages(), 3);
}

TEST(UnreconciledPaymentsController, ADelayedOlderAnswerIsDropped)
{
    UnmappedFixture f;
    f.server.enqueue(FixtureResponse::json(200, unmappedPage({"QAZ1"}, 30, 5)));
    auto* c = f.make();
    // The route stands once the queued first answer has been used up. Only page 2 is slow, so it
    // is still outstanding when page 3 is requested.
    f.server.on("GET", kUnmappedPath, [](const RecordedRequest& r) {
        if (r.queryValue("page") == "2") {
            FixtureResponse slow = FixtureResponse::json(200, unmappedPage({"OLD2"}, 30, 5));
            slow.delayMs = 400;
            return slow;
        }
        return FixtureResponse::json(200, unmappedPage({"NEW3"}, 30, 5));
    });
    QStringList shown;
    // Records the rows at every change. A look at the end alone would miss old rows that were
    // shown briefly and then replaced.
    QObject::connect(c->payments(), &PagedListBase::rowsChanged, c, [&] { shown << codesOf(*c); });
    c->payments()->goToPage(2);
    // Makes sure page 2 has really been sent before page 3 is asked for; otherwise there might be
    // no older answer to drop.
    ASSERT_TRUE(f.server.waitForRequests(2));
    c->payments()->goToPage(3);
    // The older answer arrives and is dropped; page 3 follows it, and the loading flag ends with it.
    ASSERT_TRUE(spinUntil([&] { return f.server.requestCount() == 3 && idle(c); }));
    EXPECT_EQ(codesOf(*c), QStringList{"NEW3"});
    EXPECT_FALSE(shown.contains("OLD2"));
    EXPECT_EQ(stateOf(*c).page(), 3);
}

TEST(UnreconciledPaymentsController, AMappingReloadsTheSamePageAtTheSameSize)
{
    UnmappedFixture f;
    f.server.on("GET", kUnmappedPath, FixtureResponse::json(200, unmappedPage({"QAZ1"}, 30, 10)));
    auto* c = f.make();
    // Moves to size 10 and then page 2, away from the defaults, so a reload that fell back to page
    // 1 or size 5 would be noticed.
    c->payments()->changePageSize(10);
    ASSERT_TRUE(spinUntil([c] { return stateOf(*c).pageSize() == 10 && idle(c); }));
    c->payments()->goToPage(2);
    ASSERT_TRUE(spinUntil([c] { return stateOf(*c).page() == 2 && idle(c); }));
    f.server.on("POST", kUnmappedPath + "/45/map", FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{}})")));
    // The list after the mapping: one payment fewer and another code, so the reloaded rows can be
    // told from the old ones.
    f.server.on("GET", kUnmappedPath, FixtureResponse::json(200, unmappedPage({"EDC3"}, 29, 10)));
    const int before = f.server.requestCount();
    const QJsonObject body{{"tenant_id", 7}, {"bill_id", 12}, {"property_id", 3}};
    EXPECT_TRUE(runTask(c->mapPayment(45, body)));
    // The count taken before the call is also the index of the next request, which is the POST.
    // The reload follows it, hence two more requests below.
    EXPECT_EQ(f.server.requests().at(before).jsonBody(), body);
    ASSERT_TRUE(f.server.waitForRequests(before + 2));
    EXPECT_EQ(f.server.lastRequest().rawQuery, QByteArray("page=2&limit=10"));
    // Polled, because the request having arrived does not mean that its rows are in place yet.
    ASSERT_TRUE(spinUntil([c] { return codesOf(*c) == QStringList{"EDC3"}; }));
    // The controller reports success through its result and shows no notice of its own.
    EXPECT_EQ(f.ui.count("success"), 0);
}

TEST(UnreconciledPaymentsController, RefusedOrFailedMappingsShowTheirTextAndReloadNothing)
{
    UnmappedFixture f;
    f.server.enqueue(FixtureResponse::json(200, unmappedPage({"QAZ1"}, 1, 5)));
    auto* c = f.make();
    // The first two are refused in the body under status 200, the third by the status itself. A
    // message from the server is shown as it is; without one the default text is used.
    struct Case {
        FixtureResponse answer;
        const char* shown;
    } cases[] = {
        {FixtureResponse::json(200, QByteArray(R"({"success":false})")), "Failed to map payment"},
        {FixtureResponse::json(200, QByteArray(R"({"success":false,"message":"Bill is closed"})")), "Bill is closed"},
        {FixtureResponse::json(409, QByteArray(R"({"success":false,"message":"Payment already mapped"})")),
         "Payment already mapped"},
    };
    for (const Case& k : cases) {
        f.ui.shown.clear();
        // Forgets earlier requests, so the count checked below covers this mapping alone.
        f.server.clear();
        f.server.enqueue(k.answer);
        EXPECT_FALSE(runTask(c->mapPayment(9, QJsonObject{{"tenant_id", 7}})));
        ASSERT_EQ(f.ui.messages("error"), QStringList{k.shown});
        EXPECT_EQ(f.ui.shown.first().title, QString("Error"));
        // The condition is never true, so this simply runs the event loop for 50 ms and gives an
        // unwanted reload time to show up. The single request counted next is then the POST.
        spinUntil([] { return false; }, 50);
        EXPECT_EQ(f.server.requestCount(), 1) << k.shown;
    }
    EXPECT_EQ(codesOf(*c), QStringList{"QAZ1"});
}

TEST(UnreconciledPaymentsController, ExportNamesTheFileItselfAndReportsOnlyASave)
{
    UnmappedFixture f;
    f.server.enqueue(FixtureResponse::json(200, unmappedPage({}, 0, 5)));
    auto* c = f.make();
    FixtureResponse file = FixtureResponse::text(200, "code,amount\nQAZ1,2500\n", "text/csv");
    // The proposed name contains folder steps; used as it is, it would lead out of the chosen
    // folder.
    file.headers.append(QPair<QByteArray, QByteArray>{"Content-Disposition", "attachment; filename=\"../../evil.csv\""});
    f.server.on("GET", kUnmappedPath, file);
    f.ui.saveFolder = testDataDir();
    EXPECT_TRUE(runTask(c->exportUnmappedPayments("csv")));
    const RecordedRequest sent = f.server.lastRequest();
    // The export uses the same path as the list, but asks for one very large page with the
    // download flag instead of the page on screen.
    EXPECT_EQ(sent.rawQuery, QByteArray("page=1&limit=100000&download=true&format=csv"));
    ASSERT_EQ(f.ui.messages("loading"), QStringList{"Preparing download..."});
    const QStringList saved = f.ui.messages("save");
    ASSERT_EQ(saved.size(), 1);
    // The fixed name, stamped once more by the save helper (which adds the extension on writing);
    // the server's name is never used.
    EXPECT_TRUE(QRegularExpression(R"(^Unmapped_Payments_\d{13}-\d{13}$)").match(saved.first()).hasMatch())
        << saved.first().toStdString();
    EXPECT_TRUE(QFile::exists(QDir(testDataDir()).filePath(saved.first() + ".csv")));
    EXPECT_TRUE(QDir(testDataDir()).entryList({"evil*"}).isEmpty());
    ASSERT_TRUE(spinUntil([&f] { return f.ui.messages("success").contains("Export downloaded successfully."); }));

    // Excel files end in .xlsx.
    f.ui.shown.clear();
    EXPECT_TRUE(runTask(c->exportUnmappedPayments("excel")));
    // Taking the value with a default gives an empty text if nothing was saved, so the check fails
    // instead of reading past the end.
    const QString excel = f.ui.messages("save").value(0);
    EXPECT_TRUE(QFile::exists(QDir(testDataDir()).filePath(excel + ".xlsx"))) << excel.toStdString();

    // A cancelled save reports nothing.
    f.ui.shown.clear();
    // Without a folder the bridge acts like a user who cancels. The export then returns false, but
    // that must not be reported as an error.
    f.ui.saveFolder.reset();
    EXPECT_FALSE(runTask(c->exportUnmappedPayments("pdf")));
    spinUntil([] { return false; }, 50);
    EXPECT_EQ(f.ui.count("success"), 0);
    EXPECT_EQ(f.ui.count("error"), 0);
}

TEST(UnreconciledPaymentsController, AFailedExportSavesNothing)
{
    UnmappedFixture f;
    f.server.enqueue(FixtureResponse::json(200, unmappedPage({}, 0, 5)));
    auto* c = f.make();
    f.ui.saveFolder = testDataDir();
    // Replaces the list answer after the first load, so the failure hits the export alone. The
    // message shown names the status and not the text in the body.
    f.server.on("GET", kUnmappedPath, FixtureResponse::json(500, QByteArray(R"({"message":"Export broke"})")));
    EXPECT_FALSE(runTask(c->exportUnmappedPayments("csv")));
    ASSERT_TRUE(spinUntil([&f] { return f.ui.count("error") == 1; }));
    EXPECT_EQ(f.ui.messages("error"), QStringList{"Failed to download file (500)"});
    EXPECT_EQ(f.ui.count("save"), 0);
    EXPECT_EQ(f.ui.count("success"), 0);
    EXPECT_GE(f.ui.count("hideLoading"), 1);

    // A refused connection: the prefix and the failure's text, no address in it.
    f.ui.shown.clear();
    QString closedUrl;
    {
        // Started just to get an address and destroyed at the end of the block, so nothing listens
        // there any more and the connection is refused.
        FixtureHttpServer closed;
        closedUrl = closed.baseUrl();
    }
    // Also removes the controller made above, so its pointer must not be used from here on.
    Registry::instance().reset();
    Registry::instance().put(new AgentBillingApiService(HttpHelper(closedUrl)));
    UnreconciledPaymentsController again;
    EXPECT_FALSE(runTask(again.exportUnmappedPayments("csv")));
    ASSERT_TRUE(spinUntil([&f] { return f.ui.count("error") >= 1; }));
    // The last error is read, since the wait above allows more than one.
    const QString text = f.ui.messages("error").last();
    EXPECT_TRUE(text.startsWith("Failed to export unmapped payments: ")) << text.toStdString();
    EXPECT_FALSE(text.contains("127.0.0.1")) << text.toStdString();
    EXPECT_EQ(f.ui.count("save"), 0);
}

TEST(UnreconciledPaymentsController, ClearDropsTheRowsAndAnswersInFlight)
{
    UnmappedFixture f;
    f.server.enqueue(FixtureResponse::json(200, unmappedPage({"QAZ1"}, 12, 5)));
    auto* c = f.make();
    FixtureResponse slow = FixtureResponse::json(200, unmappedPage({"LATE"}, 12, 5));
    slow.delayMs = 200;
    f.server.enqueue(slow);
    c->payments()->changePageSize(10);
    // The size change has to be on its way before clear() is called; otherwise no answer would be
    // in flight to drop.
    ASSERT_TRUE(f.server.waitForRequests(2));
    c->clear();
    EXPECT_TRUE(c->payments()->rows().isEmpty());
    EXPECT_EQ(stateOf(*c).pageSize(), 5);
    // Waits twice the answer's 200 ms delay, so a late answer has every chance to arrive before
    // the rows, page and size are checked again.
    spinUntil([] { return false; }, 400);
    EXPECT_TRUE(c->payments()->rows().isEmpty());
    EXPECT_EQ(stateOf(*c).page(), 1);
    EXPECT_EQ(stateOf(*c).pageSize(), 5) << "the late answer of size 10 never lands";
}

TEST(UnreconciledPaymentsController, SignOutDropsTheRows)
{
    UnmappedFixture f;
    f.server.enqueue(FixtureResponse::json(200, unmappedPage({"QAZ1"}, 1, 5)));
    auto* c = f.make();
    ASSERT_EQ(c->payments()->rows().size(), 1);
    // Takes the clearers from the feature modules instead of calling clear() directly, so the test
    // also fails if this controller's clearer is not registered there.
    for (const auto& clearer : FeatureModules::collected().clearers())
        SessionClearers::add(clearer.name, clearer.clear);
    // Becomes null when the controller is destroyed, which makes it possible to ask about it
    // afterwards without touching a dead object. The wait below allows for a deletion that happens
    // later in the event loop.
    QPointer<UnreconciledPaymentsController> old(c);
    SessionClearers::runAll();
    EXPECT_TRUE(spinUntil([&] { return old.isNull(); }));
    EXPECT_FALSE(Registry::instance().isMade<UnreconciledPaymentsController>());
}

// fetchUnmappedPayments: a page at the size shown, or page 1 at a new size.
TEST(UnreconciledPaymentsController, FetchUnmappedPaymentsLoadsAPageOrANewSize)
{
    UnmappedFixture f;
    // Gives the same answer to whatever page is asked for, as this test looks at the queries and
    // not at the rows.
    f.server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, unmappedPage({"QAZ1"}, 12, 5)); });
    auto* c = f.make();
    runTask(c->fetchUnmappedPayments(2));
    EXPECT_EQ(f.server.lastRequest().rawQuery, QByteArray("page=2&limit=5"));
    // Without arguments the call means page 1 at the current size, not the page shown.
    runTask(c->fetchUnmappedPayments());
    EXPECT_EQ(f.server.lastRequest().rawQuery, QByteArray("page=1&limit=5"));
    // The size given is the one already in use, so it does not count as a change and page 3 is
    // kept.
    runTask(c->fetchUnmappedPayments(3, 5));
    EXPECT_EQ(f.server.lastRequest().rawQuery, QByteArray("page=3&limit=5"));
    // A size of 10 is new, so the load starts at page 1. The query is polled, so the check does
    // not depend on the request having gone out when the task ends.
    runTask(c->fetchUnmappedPayments(std::nullopt, 10));
    ASSERT_TRUE(spinUntil([&] { return idle(c) && f.server.lastRequest().rawQuery == QByteArray("page=1&limit=10"); }));
}
