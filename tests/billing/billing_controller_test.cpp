/*
 * Drives BillingController against a local HTTP server and a bridge that records the dialogs it
 * shows. Tests script the answers, either queued in order, bound to a method and path, or as a
 * fallback, and then check the requests sent, the list state and the messages. Calls are run to
 * their end with runTask, or started with fireAndForget when the test has to act while an answer
 * is still pending. In that case waitForRequests comes first, to prove the load is under way, and
 * spinUntil then waits for it to settle. The controller reaches the server through the service in
 * the shared Registry, so that must be put there before the controller is made.
 */
#include "billing/controllers/billing_controller.h"
#include "foundation/async.h"
#include "foundation/feature_module.h"
#include "foundation/registry.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

// Declared outside the unnamed namespace on purpose of linkage: inside it, this would name a
// different function, local to these tests, and wouldn't link to the module's own.
void billingModule(FeatureModule& module);

namespace {

// Builds one page of rows with ids counting up from the first argument: bctlBills(100, 10) gives
// ids 100 to 109. The limit equals the row count, and so does the total unless one is given, so a
// one-page list needs two arguments. bctlBills(1, 5, 1, 4, 20) is page 1 of 4 with 20 rows
// overall. The payments tests use it as well.
QByteArray bctlBills(int from, int count, int page = 1, int totalPages = 1, int total = -1)
{
    QJsonArray rows;
    for (int i = 0; i < count; ++i)
        rows.append(QJsonObject{{"id", from + i}, {"bill_code", QString("B-%1").arg(from + i)}, {"amount", 100}});
    return QJsonDocument(QJsonObject{{"success", true},
                                     {"data", QJsonObject{{"data", rows},
                                                          {"pagination", QJsonObject{{"page", page},
                                                                                     {"limit", count},
                                                                                     {"total", total < 0 ? count : total},
                                                                                     {"totalPages", totalPages}}}}}})
        .toJson();
}

// Works on a copy and returns it, so it can wrap an answer in place. The delay keeps a request
// pending long enough for a test to act during it.
FixtureResponse bctlSlow(FixtureResponse r, int ms)
{
    r.delayMs = ms;
    return r;
}

// The bill count is the only figure in the answer, which lets a test tell which of two answers is
// on show.
QByteArray bctlOverview(int totalBills)
{
    return QJsonDocument(QJsonObject{{"success", true},
                                     {"data", QJsonObject{{"bills", QJsonObject{{"total_bills", totalBills}}}}}})
        .toJson();
}

// Server and bridge are declared before the controller pointer, and the destructor body deletes
// the controller while both still exist. Keep that order, as a controller with work in hand may
// still use them.
struct BillingFixture {
    FixtureHttpServer server;
    RecordingUiBridge bridge;
    BillingController* c = nullptr;
    BillingFixture()
    {
        // Has to come before the controller is made: its constructor takes no argument, so the
        // registry is its only link to this server.
        Registry::instance().put(new AgentBillingApiService(HttpHelper(server.baseUrl())));
        c = new BillingController();
    }
    ~BillingFixture() { delete c; }
    // Compares the path alone, without the query and whatever the method. A POST and a GET to
    // kBillsPath therefore both count, which is why the create test expects two.
    QList<RecordedRequest> requestsTo(const QString& path) const
    {
        QList<RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.path == path)
                out.append(r);
        return out;
    }
};

const QString kBillsPath = "/api/agent/billing/bills";

// A free coroutine, not a capturing lambda: its parameters are copied into the coroutine's frame
// and stay valid after fireAndForget returns, while a temporary lambda's captures would be gone.
// The bool behind out must outlive the task, as it is written only once createBill has answered.
QCoro::Task<void> bctlCreate(BillingController* c, bool* out)
{
    const QJsonObject body{{"amount", 5}};
    *out = co_await c->createBill(body);
}

// The options are compared as ordered lists, so moving an entry fails as much as dropping one.
TEST(BillingController, FixedOptionListsInOrder)
{
    QStringList statuses, types, createTypes;
    for (const auto& o : BillingController::billStatusOptions())
        statuses << o.value;
    for (const auto& o : BillingController::billTypeOptions())
        types << o.value;
    for (const auto& o : BillingController::createBillTypeOptions())
        createTypes << o.value;
    EXPECT_EQ(statuses, QStringList({"issued", "pending", "draft", "partially_paid", "paid", "voided", "overdue",
                                     "cancelled"}));
    const QStringList allTypes{"rent",     "water",   "electricity",    "garbage_collection", "sewerage",
                               "internet", "security", "parking",       "cleaning",           "service_charge",
                               "maintenance", "deposit", "penalty",     "custom",             "other"};
    EXPECT_EQ(types, allTypes);
    // The types offered for a new bill are the full list without its first entry, rent.
    EXPECT_EQ(createTypes, allTypes.mid(1));
    QStringList labels;
    for (const auto& o : BillingController::billTypeOptions())
        labels << o.label;
    EXPECT_EQ(labels, QStringList({"Rent", "Water", "Electricity", "Garbage Collection", "Sewerage", "Internet", "Security",
                                   "Parking", "Cleaning", "Service Charge", "Maintenance", "Deposit", "Penalty", "Custom",
                                   "Other"}));
    EXPECT_EQ(BillingController::labelOf(BillingController::billStatusOptions(), "cancelled"), "Cancelled (Legacy)");
    EXPECT_EQ(BillingController::pageSizeOptions(), QList<int>({5, 10, 20, 50}));
    EXPECT_EQ(BillingController::paymentMethodOptions().size(), 2);
}

// The slow answer holds ids 1 to 5 and the next one ids 100 to 109, so any id tells which load it
// came from.
TEST(BillingController, APageSizeChosenDuringASlowLoadIsLoadedAfterItAndTheSlowAnswerNeverShows)
{
    BillingFixture f;
    f.server.enqueue(bctlSlow(FixtureResponse::json(200, bctlBills(1, 5)), 600));
    f.server.enqueue(FixtureResponse::json(200, bctlBills(100, 10)));
    // Collects the ids at each rowsChanged, not just at the end, so even a brief showing of the
    // slow rows would leave a 1 in here. A row without an id counts as -1.
    QList<qint64> shown;
    QObject::connect(f.c->bills(), &PagedListBase::rowsChanged, f.c, [&] {
        for (const BillListItem& b : f.c->bills()->rows())
            shown.append(b.id.value_or(-1));
    });
    fireAndForget(f.c->bills()->refresh(), "test");
    // The size must change while the first request is pending; without this wait it could change
    // before anything was sent.
    ASSERT_TRUE(f.server.waitForRequests(1));
    f.c->bills()->changePageSize(10);
    // The chosen size shows at once, ahead of the load that uses it.
    EXPECT_EQ(f.c->bills()->state()->pageSize(), 10);
    // The flag holds from the slow load to the end of the one after it.
    QList<bool> flags;
    QObject::connect(f.c->bills()->state(), &PagedListState::loadingChanged, f.c,
                     [&] { flags.append(f.c->bills()->state()->isLoading()); });
    ASSERT_TRUE(f.server.waitForRequests(2));
    ASSERT_TRUE(spinUntil([&] { return !f.c->bills()->state()->isLoading(); }));
    // Exactly one change, from true to false. Had the flag dropped between the two loads, the list
    // would read false, true, false.
    EXPECT_EQ(flags, QList<bool>{false});
    EXPECT_FALSE(shown.contains(1));
    EXPECT_EQ(f.c->bills()->rows().size(), 10);
    EXPECT_EQ(f.c->bills()->rows().first().id, 100);
    EXPECT_EQ(f.c->bills()->state()->pageSize(), 10);
    EXPECT_EQ(f.server.lastRequest().queryValue("limit"), "10");
}

TEST(BillingController, ASearchTypedDuringALoadIsSentOnceAfterIt)
{
    BillingFixture f;
    f.server.enqueue(bctlSlow(FixtureResponse::json(200, bctlBills(1, 5)), 400));
    f.server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, bctlBills(50, 2)); });
    fireAndForget(f.c->bills()->refresh(), "test");
    ASSERT_TRUE(f.server.waitForRequests(1));
    // Both texts arrive during the 400 ms load. They aren't queued one by one: only the latest,
    // "ab", is sent when the load ends.
    fireAndForget(f.c->searchBills("a"), "test");
    fireAndForget(f.c->searchBills("ab"), "test");
    ASSERT_TRUE(f.server.waitForRequests(2));
    ASSERT_TRUE(spinUntil([&] { return !f.c->bills()->state()->isLoading(); }));
    // Leaves time for a third request to turn up, which the count below would otherwise miss.
    spinFor(100);
    const auto sent = f.requestsTo(kBillsPath);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[1].queryValue("search"), "ab");
    // A new search starts at page 1.
    EXPECT_EQ(sent[1].queryValue("page"), "1");
    EXPECT_EQ(f.c->bills()->rows().first().id, 50);
}

TEST(BillingController, APageChangeDuringALoadIsAppliedAfterIt)
{
    BillingFixture f;
    f.server.enqueue(FixtureResponse::json(200, bctlBills(1, 5, 1, 4, 20)));
    f.server.enqueue(bctlSlow(FixtureResponse::json(200, bctlBills(1, 5, 1, 4, 20)), 300));
    // Page p gets ids from p * 10, so a first id of 30 proves that the rows on show are those of
    // page 3.
    f.server.setFallback([](const RecordedRequest& r) {
        return FixtureResponse::json(200, bctlBills(r.queryValue("page").toInt() * 10, 5, r.queryValue("page").toInt(), 4, 20));
    });
    // Run to its end first, so the list already knows of its 4 pages when page 3 is asked for.
    runTask(f.c->bills()->refresh());
    fireAndForget(f.c->bills()->refresh(), "test");
    ASSERT_TRUE(f.server.waitForRequests(2));
    f.c->bills()->goToPage(3);
    ASSERT_TRUE(f.server.waitForRequests(3));
    ASSERT_TRUE(spinUntil([&] { return !f.c->bills()->state()->isLoading(); }));
    EXPECT_EQ(f.c->bills()->state()->page(), 3);
    EXPECT_EQ(f.c->bills()->state()->total(), 20);
    EXPECT_EQ(f.c->bills()->rows().first().id, 30);
}

// One good load is followed by three that fail in different ways: no data, a refusal with a
// message, and a server error that isn't JSON. The three rows of the first load must survive them
// all.
TEST(BillingController, FailedOrRefusedLoadsKeepTheRowsAndSayWhy)
{
    BillingFixture f;
    f.server.enqueue(FixtureResponse::json(200, bctlBills(1, 3)));
    f.server.enqueue(FixtureResponse::json(200, QByteArray(R"({"success":true,"data":null})")));
    f.server.enqueue(FixtureResponse::json(200, QByteArray(R"({"success":false,"message":"Nope"})")));
    f.server.enqueue(FixtureResponse::text(500, "<html>"));
    for (int i = 0; i < 4; ++i)
        runTask(f.c->bills()->refresh());
    EXPECT_EQ(f.c->bills()->rows().size(), 3);
    // An assert, because the lines below index into the messages.
    ASSERT_EQ(f.bridge.messages("error").size(), 3);
    // A success without data counts as a failed load and gets the list's own text; the refusal
    // after it shows the server's message.
    EXPECT_EQ(f.bridge.messages("error")[0], "Failed to fetch bills");
    EXPECT_EQ(f.bridge.messages("error")[1], "Nope");
    // The state keeps the text its dialog showed.
    EXPECT_EQ(f.c->bills()->state()->error(), f.bridge.messages("error")[2]);
    EXPECT_FALSE(f.c->bills()->state()->isLoading());
}

// A page size lasts only while the user pages or searches with some text. Emptying the search or
// refreshing puts it back to 5.
TEST(BillingController, ClearingTheSearchOrRefreshingGoesBackToFiveAPage)
{
    BillingFixture f;
    f.server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, bctlBills(1, 1)); });
    runTask(f.c->bills()->refresh());
    // The bills take only 5, 10, 20 and 50 a page.
    f.c->bills()->changePageSize(15);
    // A refused size is dropped without a load and without raising the flag; the request count
    // stays at 1.
    EXPECT_FALSE(f.c->bills()->state()->isLoading());
    EXPECT_EQ(f.server.requestCount(), 1);
    EXPECT_EQ(f.c->bills()->state()->pageSize(), 5);
    f.c->bills()->changePageSize(20);
    // changePageSize doesn't wait for its load, so the test does. It checks the limit as well as
    // the flag, so that an idle moment before the new request can't end the wait.
    ASSERT_TRUE(spinUntil([&] { return f.server.lastRequest().queryValue("limit") == "20" && !f.c->bills()->state()->isLoading(); }));
    runTask(f.c->searchBills("kil"));
    EXPECT_EQ(f.server.lastRequest().queryValue("limit"), "20");
    runTask(f.c->searchBills(QString()));
    EXPECT_EQ(f.server.lastRequest().queryValue("limit"), "5");
    // An empty search is left out of the query, not sent as an empty parameter.
    EXPECT_FALSE(f.server.lastRequest().hasQueryKey("search"));
    f.c->bills()->changePageSize(50);
    ASSERT_TRUE(spinUntil([&] { return f.server.lastRequest().queryValue("limit") == "50" && !f.c->bills()->state()->isLoading(); }));
    runTask(f.c->bills()->refresh());
    EXPECT_EQ(f.server.lastRequest().queryValue("limit"), "5");
    EXPECT_EQ(f.c->bills()->state()->pageSize(), 5);
    // The payments list the same way, at any size the pager asks for.
    runTask(f.c->payments()->refresh());
    f.c->payments()->changePageSize(15);
    ASSERT_TRUE(spinUntil([&] { return f.server.lastRequest().queryValue("limit") == "15"; }));
    EXPECT_EQ(f.server.lastRequest().path, "/api/agent/billing/payments");
    // The refresh below must start from an idle list; during a load it would test the overlap
    // instead.
    ASSERT_TRUE(spinUntil([&] { return !f.c->payments()->state()->isLoading(); }));
    runTask(f.c->payments()->refresh());
    EXPECT_EQ(f.server.lastRequest().queryValue("limit"), "5");
}

// Two ways back are compared: clearBillFilters drops the filters but keeps the search, while
// resetBills drops both. Each may send one request only, so no load goes out with half of the
// values cleared.
TEST(BillingController, ResetEmptiesTheSearchAndTheFiltersBeforeItsOneLoad)
{
    BillingFixture f;
    f.server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, bctlBills(1, 1)); });
    BillQuery q;
    q.status = "overdue";
    q.billType = "water";
    q.startDate = "2025-01-01";
    runTask(f.c->bills()->applyFilters(q));
    runTask(f.c->searchBills("kil"));
    // Forgets the requests made during setup, so the count covers only the call under test.
    f.server.clear();
    runTask(f.c->clearBillFilters());
    ASSERT_EQ(f.server.requestCount(), 1);
    EXPECT_EQ(f.server.lastRequest().query,
              (QList<QPair<QString, QString>>{{"page", "1"}, {"limit", "5"}, {"search", "kil"}}));
    // Puts the filters back, so that the reset has both a search and filters to empty.
    runTask(f.c->bills()->applyFilters(q));
    f.server.clear();
    runTask(f.c->resetBills());
    ASSERT_EQ(f.server.requestCount(), 1);
    EXPECT_EQ(f.server.lastRequest().query, (QList<QPair<QString, QString>>{{"page", "1"}, {"limit", "5"}}));
    EXPECT_EQ(f.c->bills()->query(), BillQuery{});
}

// An export carries the list's filters and search but not its page: it asks for page 1 with a
// limit of 100000. The three answers then cover the ways a file gets its name.
TEST(BillingController, ExportAsksForEveryMatchingRowAndNamesTheFileSafely)
{
    BillingFixture f;
    // Saved files land in this folder, and the test later expects exactly three in it, so it has
    // to be empty at the start.
    f.bridge.saveFolder = testDataDir();
    FixtureResponse named = FixtureResponse::text(200, "a,b\n", "text/csv");
    // Gives both forms of the name. The encoded filename* wins over the plain one, and its %20
    // becomes a space: "bills all".
    named.headers.append(QPair<QByteArray, QByteArray>{"Content-Disposition", "attachment; filename=\"plain.csv\"; filename*=UTF-8''bills%20all.csv"});
    FixtureResponse sneaky = FixtureResponse::text(200, "PK", "application/octet-stream");
    // The folder steps in the name must not steer where the file is saved; only the stem x and its
    // extension remain.
    sneaky.headers.append(QPair<QByteArray, QByteArray>{"Content-Disposition", "attachment; filename=\"../../x.xlsx\""});
    f.server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, bctlBills(1, 1)); });
    BillQuery overdue;
    overdue.status = "overdue";
    f.c->bills()->storeFilters(overdue);
    runTask(f.c->searchBills("kil"));
    f.server.clear();
    f.server.enqueue(named);
    f.server.enqueue(sneaky);
    // Has no Content-Disposition, so the name is built from Bills_Export and the extension of the
    // chosen format.
    f.server.enqueue(FixtureResponse::text(200, "%PDF-"));
    runTask(f.c->exportBills("csv"));
    const RecordedRequest first = f.server.requests().at(0);
    EXPECT_EQ(first.query, (QList<QPair<QString, QString>>{{"page", "1"}, {"limit", "100000"}, {"download", "true"},
                                                           {"format", "csv"}, {"status", "overdue"}, {"search", "kil"}}));
    runTask(f.c->exportBills("excel"));
    runTask(f.c->exportBills("pdf"));
    EXPECT_EQ(f.bridge.count("error"), 0) << f.bridge.messages("error").join("|").toStdString();
    QStringList files = QDir(testDataDir()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 3) << files.join("|").toStdString();
    // A saved name has the stem, a dash, a part that isn't checked, and then the extension, so
    // only its two ends are compared.
    auto has = [&](const QString& stem, const QString& ext) {
        for (const QString& name : files)
            if (name.startsWith(stem + "-") && name.endsWith(ext))
                return true;
        return false;
    };
    EXPECT_TRUE(has("bills all", ".csv")) << files.join("|").toStdString();
    EXPECT_TRUE(has("x", ".xlsx")) << files.join("|").toStdString();
    EXPECT_TRUE(has("Bills_Export", ".pdf")) << files.join("|").toStdString();
    EXPECT_FALSE(f.c->isExportingBills());
}

TEST(BillingController, AFailedExportShowsItsStatusUnderExportError)
{
    BillingFixture f;
    // A body that isn't JSON offers no message, so the text falls back to the status code; the
    // second answer's message is shown as it is.
    f.server.enqueue(FixtureResponse::text(500, "not json"));
    f.server.enqueue(FixtureResponse::json(403, QByteArray(R"({"message":"No export for you"})")));
    runTask(f.c->exportBills("excel"));
    runTask(f.c->exportBills("excel"));
    // Lets pending events run, so a dialog that appears late is counted too.
    spinFor(50);
    QList<RecordingUiBridge::Shown> errors;
    // Walks the full records because the title is needed as well as the text.
    for (const auto& s : f.bridge.shown)
        if (s.kind == "error")
            errors.append(s);
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[0].message, "Failed to export bills (500)");
    EXPECT_EQ(errors[0].title, "Export Error");
    EXPECT_EQ(errors[1].message, "No export for you");
}

TEST(BillingController, ASecondExportWhileOneRunsSendsNothing)
{
    BillingFixture f;
    // The delay applies to any request, so a second export that did get through would be counted
    // too.
    f.server.setFallback([](const RecordedRequest&) { return bctlSlow(FixtureResponse::text(200, "x"), 300); });
    fireAndForget(f.c->exportBills("csv"), "test");
    ASSERT_TRUE(f.server.waitForRequests(1));
    EXPECT_TRUE(f.c->isExportingBills());
    // Ends without an error while the first export is still running; the busy flag turns it away.
    runTask(f.c->exportBills("csv"));
    ASSERT_TRUE(spinUntil([&] { return !f.c->isExportingBills(); }));
    EXPECT_EQ(f.server.requestCount(), 1);
}

TEST(BillingController, ASecondCreateDuringTheFirstSendsNothing)
{
    BillingFixture f;
    // The create and the list share one path, so the answers are bound by method. The delay keeps
    // the create pending while the second one is tried.
    f.server.on("POST", kBillsPath, bctlSlow(FixtureResponse::json(201, QByteArray(R"({"success":true,"data":{"id":9}})")), 300));
    f.server.on("GET", kBillsPath, FixtureResponse::json(200, bctlBills(9, 1)));
    f.server.on("GET", "/api/agent/billing/overview", FixtureResponse::json(200, bctlOverview(1)));
    bool firstResult = false;
    fireAndForget(bctlCreate(f.c, &firstResult), QStringLiteral("test"));
    ASSERT_TRUE(f.server.waitForRequests(1));
    EXPECT_TRUE(f.c->isCreatingBill());
    // The caller gets false at once, the same answer as for a create that failed.
    EXPECT_FALSE(runTask(f.c->createBill(QJsonObject{{"amount", 6}})));
    // The counts below are read straight after this wait, so both reloads must have been sent
    // before the flag falls.
    ASSERT_TRUE(spinUntil([&] { return !f.c->isCreatingBill(); }));
    EXPECT_TRUE(firstResult);
    int posts = 0;
    // The comparison adds 1 for a POST and 0 otherwise.
    for (const auto& r : f.server.requests())
        posts += r.method == "POST";
    EXPECT_EQ(posts, 1);
    // The follow-ups: the bills list back on page 1 at 5 rows, then the overview.
    EXPECT_EQ(f.requestsTo(kBillsPath).size(), 2);
    EXPECT_EQ(f.requestsTo("/api/agent/billing/overview").size(), 1);
    EXPECT_EQ(f.c->bills()->state()->pageSize(), 5);
}

// The first answer fails by its status, the second by success being false under a 200. With no
// message in the second, the controller's own text is shown.
TEST(BillingController, ARefusedCreateSaysWhyAndAnswersFalse)
{
    BillingFixture f;
    f.server.enqueue(FixtureResponse::json(422, QByteArray(R"({"message":"amount must be above 0"})")));
    f.server.enqueue(FixtureResponse::json(200, QByteArray(R"({"success":false})")));
    EXPECT_FALSE(runTask(f.c->createBill({})));
    EXPECT_FALSE(runTask(f.c->createBill({})));
    EXPECT_EQ(f.bridge.messages("error"), QStringList({"amount must be above 0", "Failed to create bill"}));
    // The flag must fall after a failure too, or later creates would be turned away.
    EXPECT_FALSE(f.c->isCreatingBill());
}

TEST(BillingController, AMonthSendsItsFirstAndLastDay)
{
    struct Case {
        QDate day;
        const char* start;
        const char* end;
    };
    // The last day follows the calendar: February ends on 29 in 2024 but on 28 in 2023, and
    // December stays within its year.
    const Case cases[] = {
        {QDate(2024, 2, 14), "2024-02-01", "2024-02-29"},
        {QDate(2025, 12, 31), "2025-12-01", "2025-12-31"},
        {QDate(2023, 2, 1), "2023-02-01", "2023-02-28"},
    };
    for (const auto& c : cases) {
        const auto range = BillingController::monthRange(c.day);
        EXPECT_EQ(range.first, c.start);
        EXPECT_EQ(range.second, c.end);
    }
    BillingFixture f;
    f.server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, bctlOverview(3)); });
    f.c->changeOverviewMonth(QDate(2024, 2, 10));
    ASSERT_TRUE(f.server.waitForRequests(1));
    EXPECT_EQ(f.server.lastRequest().query,
              (QList<QPair<QString, QString>>{{"start_date", "2024-02-01"}, {"end_date", "2024-02-29"}}));
    // Waits for the first month's load to end, so that the next change doesn't overlap it.
    ASSERT_TRUE(spinUntil([&] { return !f.c->isLoadingOverview(); }));
    // No month means no date limits, so the query is empty instead of holding blank dates.
    f.c->changeOverviewMonth(std::nullopt);
    ASSERT_TRUE(f.server.waitForRequests(2));
    EXPECT_TRUE(f.server.lastRequest().rawQuery.isEmpty());
}

TEST(BillingController, TwoQuickMonthChangesShowTheSecondMonth)
{
    BillingFixture f;
    // The January answer takes 400 ms and counts 1 bill; the February answer is immediate and
    // counts 2. Whichever is on show can be told from the count.
    f.server.enqueue(bctlSlow(FixtureResponse::json(200, bctlOverview(1)), 400));
    f.server.enqueue(FixtureResponse::json(200, bctlOverview(2)));
    f.c->changeOverviewMonth(QDate(2025, 1, 5));
    ASSERT_TRUE(f.server.waitForRequests(1));
    f.c->changeOverviewMonth(QDate(2025, 2, 5));
    // Waits for the first overview to be shown at all. If that were January's, the count below
    // would be 1.
    ASSERT_TRUE(spinUntil([&] { return f.c->billingOverview().has_value(); }));
    EXPECT_EQ(f.c->billingOverview()->bills->totalBills, 2);
    EXPECT_FALSE(f.c->isLoadingOverview());
    // Outlasts the 400 ms delay. January's answer has come in by then and must neither replace
    // February's nor touch the loading flag.
    spinFor(600);
    EXPECT_EQ(f.c->billingOverview()->bills->totalBills, 2);
    EXPECT_FALSE(f.c->isLoadingOverview());
}

TEST(BillingController, SetSelectedTabStartsThatSectionsLoadOnly)
{
    BillingFixture f;
    f.server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, QByteArray(R"({"success":true,"data":[]})")); });
    f.c->setSelectedTab(4);
    // That nothing is sent can't be waited for, so the test allows some time before it counts.
    spinFor(100);
    EXPECT_EQ(f.server.requestCount(), 0);
    EXPECT_EQ(f.c->selectedTab(), 4);
    // Each tab is checked by the path it asks for: 3 loads the schedules and 2 the payments, while
    // 4 loads nothing.
    f.c->setSelectedTab(3);
    ASSERT_TRUE(f.server.waitForRequests(1));
    EXPECT_EQ(f.server.lastRequest().path, "/api/agent/billing-automation/schedules");
    f.c->setSelectedTab(2);
    ASSERT_TRUE(f.server.waitForRequests(2));
    EXPECT_EQ(f.server.lastRequest().path, "/api/agent/billing/payments");
}

// Three lookups in a row show that nothing of one bill stays behind for the next: the second has
// no items or payments, and the third is refused.
TEST(BillingController, BillDetailsKeepItemsAndPaymentsAsMaps)
{
    BillingFixture f;
    f.server.enqueue(FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"id":4,"total_paid":50,
        "items":[{"description":"Water","quantity":3},"x"],"payments":[{"id":1}]}})")));
    f.server.enqueue(FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"id":5}})")));
    runTask(f.c->fetchBillDetails("4"));
    ASSERT_TRUE(f.c->selectedBill());
    // The answer's total_paid fills paidAmount.
    EXPECT_EQ(f.c->selectedBill()->paidAmount, Money::fromWhole(50));
    // The "x" isn't an object and is dropped, which leaves one of the two items.
    EXPECT_EQ(f.c->billItems().size(), 1);
    EXPECT_EQ(f.c->billPayments().size(), 1);
    runTask(f.c->fetchBillDetails("5"));
    EXPECT_TRUE(f.c->billItems().isEmpty());
    EXPECT_TRUE(f.c->billPayments().isEmpty());
    // Refused before sending, so the request count stays at 2. The selection is cleared all the
    // same, and the user sees the text for a missing resource.
    runTask(f.c->fetchBillDetails("5/../x"));
    EXPECT_FALSE(f.c->selectedBill());
    EXPECT_EQ(f.server.requestCount(), 2);
    EXPECT_EQ(f.bridge.messages("error").last(), "Requested resource not found.");
}

TEST(BillingController, ReceiptErrorsAndName)
{
    BillingFixture f;
    f.bridge.saveFolder = testDataDir();
    // The same status twice, with and without a readable message: the first shows the server's
    // text, the second the fallback with the status code.
    f.server.enqueue(FixtureResponse::json(404, QByteArray(R"({"message":"Payment not found"})")));
    f.server.enqueue(FixtureResponse::text(404, "<html>"));
    f.server.enqueue(FixtureResponse::text(200, "%PDF-1.4"));
    runTask(f.c->downloadPaymentReceipt("8"));
    runTask(f.c->downloadPaymentReceipt("8"));
    runTask(f.c->downloadPaymentReceipt("8"));
    EXPECT_EQ(f.bridge.messages("error"),
              QStringList({"Payment not found", "Failed to download receipt (404)"}));
    ASSERT_EQ(f.bridge.messages("save").size(), 1);
    EXPECT_TRUE(f.bridge.messages("save")[0].startsWith(
        "payment-receipt-8-" + QDate::currentDate().toString("yyyy-MM-dd")));
    // One loading notice for each of the three attempts, failed ones included. Hiding it more
    // often does no harm, so the next check sets only a lower limit.
    EXPECT_EQ(f.bridge.count("loading"), 3);
    EXPECT_GE(f.bridge.count("hideLoading"), 3);
}

// Each action is bound to its own path, and the fallback answers whatever lists are reloaded
// afterwards.
TEST(BillingController, RunsAndSchedulesShowTheirTextsAndReload)
{
    BillingFixture f;
    f.server.on("POST", "/api/agent/billing-automation/run/arrears",
                FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"count":2}})")));
    f.server.on("PUT", "/api/agent/billing-automation/schedules/3",
                FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{}})")));
    // An empty message counts as none, so the controller shows its own text.
    f.server.on("POST", "/api/agent/billing-automation/run/monthly-unpaid-summary",
                FixtureResponse::json(500, QByteArray(R"({"message":""})")));
    f.server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, bctlBills(1, 1)); });
    EXPECT_TRUE(runTask(f.c->triggerArrearsScan(7)));
    EXPECT_TRUE(runTask(f.c->updateBillingSchedule("3", {})));
    EXPECT_FALSE(runTask(f.c->triggerMonthlyUnpaidSummary()));
    EXPECT_EQ(f.bridge.messages("success"),
              QStringList({"Arrears scan completed successfully", "Billing schedule updated successfully"}));
    EXPECT_EQ(f.bridge.messages("error"), QStringList({"Failed to trigger monthly unpaid summary emails."}));
    EXPECT_FALSE(f.c->isRunningArrearsScan());
    EXPECT_FALSE(f.c->isSavingSchedule());
}

// Schedules treat a failure the other way round from bills: the old rows go and no dialog appears.
// The reason is kept only in the list's state.
TEST(BillingController, AFailedScheduleListIsEmptyAndSilent)
{
    BillingFixture f;
    f.server.enqueue(FixtureResponse::json(200, QByteArray(R"({"success":true,"data":[{"id":1}]})")));
    f.server.enqueue(FixtureResponse::json(500, QByteArray(R"({"message":"down"})")));
    runTask(f.c->schedules()->refresh());
    EXPECT_EQ(f.c->schedules()->rows().size(), 1);
    runTask(f.c->schedules()->refresh());
    EXPECT_TRUE(f.c->schedules()->rows().isEmpty());
    EXPECT_EQ(f.c->schedules()->state()->error(), "down");
    EXPECT_EQ(f.bridge.count("error"), 0);
}

// Doesn't use BillingFixture, because the clearer takes no argument and has to find the controller
// by itself. The controller must therefore live in the registry, not behind a pointer in the test.
TEST(BillingController, SignOutClearsTheLists)
{
    FixtureHttpServer server;
    RecordingUiBridge bridge;
    // Three of six rows, so both the row count and the total have something to lose when the lists
    // are cleared.
    server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, bctlBills(1, 3, 1, 2, 6)); });
    Registry::instance().put(new AgentBillingApiService(HttpHelper(server.baseUrl())));
    FeatureModule module;
    billingModule(module);
    Registry::instance().lazyPut<BillingController>();
    BillingController& c = Registry::instance().find<BillingController>();
    BillQuery paid;
    paid.status = "paid";
    c.bills()->storeFilters(paid);
    runTask(c.searchBills("x"));
    runTask(c.payments()->refresh());
    runTask(c.schedules()->refresh());
    ASSERT_EQ(c.bills()->rows().size(), 3);
    bool ran = false;
    for (const auto& clearer : module.clearers())
        if (clearer.name == "BillingController") {
            clearer.clear();
            ran = true;
        }
    // Without this, a clearer registered under another name would be skipped by the loop, and the
    // test would blame the lists instead.
    ASSERT_TRUE(ran);
    EXPECT_TRUE(c.bills()->rows().isEmpty());
    EXPECT_TRUE(c.payments()->rows().isEmpty());
    EXPECT_TRUE(c.bills()->searchText().isEmpty());
    EXPECT_FALSE(c.bills()->hasFilters());
    EXPECT_EQ(c.bills()->state()->total(), 0);
    // The schedules count as never asked for, not merely as empty.
    EXPECT_FALSE(c.schedules()->state()->hasRequested());
}

} // namespace

// The payments list under the names the payments tab calls: the figures
// and filters read from the list, the moves made by it.
TEST(BillingController, PaymentListNamesReadAndMoveTheList)
{
    BillingFixture f;
    const QString path = "/api/agent/billing/payments";
    // Two rows a page, three pages, six rows in all. The page asked for comes back in the answer,
    // so the list's position follows the request.
    f.server.on("GET", path, [](const RecordedRequest& r) {
        const int page = r.queryValue("page").toInt();
        return FixtureResponse::json(200, bctlBills(page * 10, 2, page, 3, 6));
    });
    // The values before any load: idle, on page 1, no items, five a page.
    EXPECT_FALSE(f.c->isLoadingPayments());
    EXPECT_EQ(f.c->paymentCurrentPage(), 1);
    EXPECT_EQ(f.c->paymentTotalItems(), 0);
    EXPECT_EQ(f.c->paymentPageSize(), 5);
    runTask(f.c->refreshPayments());
    EXPECT_EQ(f.c->paymentTotalPages(), 3);
    EXPECT_EQ(f.c->paymentTotalItems(), 6);
    EXPECT_EQ(f.c->filteredPayments().size(), 2);

    runTask(f.c->loadNextPaymentPage());
    EXPECT_EQ(f.server.lastRequest().queryValue("page"), "2");
    EXPECT_EQ(f.c->paymentCurrentPage(), 2);
    EXPECT_EQ(f.c->filteredPayments().size(), 2) << "in place of the rows";
    // With true the new rows join those on show: two from page 2 and two from page 3 make four.
    runTask(f.c->loadNextPaymentPage(true));
    EXPECT_EQ(f.c->paymentCurrentPage(), 3);
    EXPECT_EQ(f.c->filteredPayments().size(), 4) << "appended";
    // The list now stands on page 3 of 3, so the next call must leave this count unchanged.
    const int asked = f.server.requestCount();
    runTask(f.c->loadNextPaymentPage());
    EXPECT_EQ(f.server.requestCount(), asked) << "nothing after the last page";

    runTask(f.c->fetchPayments(2));
    EXPECT_EQ(f.c->paymentCurrentPage(), 2);
    // Starts from a copy of the current query, so fields that aren't set here keep their values
    // when it is stored back.
    PaymentQuery q = f.c->payments()->query();
    q.method = QString("bank");
    q.startDate = QDate(2026, 3, 1);
    f.c->payments()->storeFilters(q);
    EXPECT_EQ(f.c->paymentMethodFilter(), std::optional<QString>("bank"));
    EXPECT_EQ(f.c->paymentStartDate(), std::optional<QDate>(QDate(2026, 3, 1)));
    // The end date was never set and reads as no value, not as an invalid date.
    EXPECT_FALSE(f.c->paymentEndDate().has_value());
    // The list was on page 2; applying filters takes it back to page 1, since the old position
    // means nothing in a new result.
    runTask(f.c->applyPaymentFilters());
    EXPECT_EQ(f.server.lastRequest().queryValue("page"), "1");
    EXPECT_EQ(f.server.lastRequest().queryValue("payment_method"), "bank");
    runTask(f.c->searchPayments("Grace"));
    EXPECT_EQ(f.c->paymentSearchQuery(), "Grace");
    EXPECT_TRUE(f.c->isSearchingPayments());

    // Not awaited, so the wait below looks for the new limit and an idle list. As with the bills,
    // the refresh after it returns to 5 a page.
    f.c->setPaymentPageSize(20);
    ASSERT_TRUE(spinUntil([&] { return f.server.lastRequest().queryValue("limit") == "20" && !f.c->isLoadingPayments(); }));
    EXPECT_EQ(f.c->paymentPageSize(), 20);
    runTask(f.c->refreshPayments());
    EXPECT_EQ(f.c->paymentPageSize(), 5);
}
