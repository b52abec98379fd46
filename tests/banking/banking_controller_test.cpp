/*
 * Drives the banking controller over real HTTP against a local fixture server and judges it from
 * outside: by its list states, by the requests the server recorded and by the messages the UI
 * bridge recorded. Each test builds its own ControllerFixture, sets the answers for the routes it
 * needs, runs a controller coroutine to its end with runTask and then asserts. Answers have to be
 * in place before the call that requests them. Reloads that a change starts outlive the task of
 * that change, so tests poll for them with spinUntil. The controller lives in the process-wide
 * Registry, not in the fixture.
 */
#include "app/feature_modules.h"
#include "banking/controllers/banking_controller.h"
#include "foundation/registry.h"
#include "foundation/session_clearers.h"
#include "lookups/api/lookups_api_service.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Answers the save dialog with a path in a folder of the test, or cancels.
class BankingSaveBridge : public RecordingUiBridge {
public:
    // Empty means the user cancels the dialog, which is the default; a test that wants a file
    // written sets a directory here.
    std::optional<QString> folder;
    // The name offered in the last dialog, kept so that tests can check how it starts.
    QString askedName;
    QCoro::Task<std::optional<QString>> getSaveFileName(QString, QString suggestedName, QString) override
    {
        // Stored before the cancel check, so the name is known for a cancelled dialog too.
        askedName = suggestedName;
        if (!folder)
            co_return std::nullopt;
        co_return *folder + "/" + suggestedName;
    }
};

// Builds a list answer whose data is a bare array with no page totals, so the controller has to
// work those out itself. The ids count up from the first one: ctlRows("name", 6, 3) gives ids 6, 7
// and 8 named "row 6" to "row 8". A count of 0 gives an empty array. The key is a parameter
// because banks carry their text in name and accounts in account_name.
QByteArray ctlRows(const char* key, int from, int count)
{
    QJsonArray rows;
    for (int i = 0; i < count; ++i)
        rows.append(QJsonObject{{"id", from + i}, {key, QString("row %1").arg(from + i)}});
    return QJsonDocument(QJsonObject{{"success", true}, {"data", rows}}).toJson();
}

// Builds one page of balances together with the server's own totals. The totals are independent of
// the row count, so a page can hold 5 rows and still announce 8 items on 2 pages.
QByteArray ctlBalances(int from, int count, int totalPages, int totalItems)
{
    QJsonArray rows;
    for (int i = 0; i < count; ++i)
        rows.append(QJsonObject{{"id", from + i}, {"transaction_type", "credit"}, {"amount", 10}});
    return QJsonDocument(QJsonObject{{"success", true},
                                     {"data", QJsonObject{{"balances", rows},
                                                          {"pagination", QJsonObject{{"total_pages", totalPages},
                                                                                     {"total_items", totalItems}}}}}})
        .toJson();
}

// Wires server, bridge, services and controller together. The pointer c is borrowed from the
// Registry and must not be used once the session clearers have dropped the controller.
struct ControllerFixture {
    FixtureHttpServer server;
    BankingSaveBridge bridge;
    BankingController* c = nullptr;
    ControllerFixture()
    {
        // Has to be registered before the controller exists, because a new controller requests the
        // overview by itself.
        server.on("GET", "/api/agent/banking/overview", FixtureResponse::json(200, QByteArray(R"({"data":{}})")));
        Registry::instance().put(new AgentBankingApiService(HttpHelper(server.baseUrl())));
        Registry::instance().put(new LookupsApiService(HttpHelper(server.baseUrl())));
        Registry::instance().lazyPut<BankingController>();
        c = &Registry::instance().find<BankingController>();
        // Without this wait the overview request could arrive after a test has taken its starting
        // count and spoil the comparison.
        server.waitForRequests(1); // the overview of a new controller
    }
    QList<qint64> bankIds() const
    {
        QList<qint64> ids;
        for (const Bank& b : c->banks())
            ids << b.id.value_or(-1);
        return ids;
    }
    // Counts recorded requests by method and exact path. The query is ignored, so requests for
    // page 1 and page 2 of one list count together.
    int count(const QString& method, const QString& path) const
    {
        int n = 0;
        for (const auto& r : server.requests())
            n += r.method == method && r.path == path;
        return n;
    }
};

// These answers carry no totals, so the pager figures come from the rows: a full page of 5 means
// that one more page may follow (2 pages), and the total is the number of rows seen so far (5).
TEST(BankingController, BanksPagingRuleAndPagerFigures)
{
    ControllerFixture f;
    f.server.on("GET", "/api/agent/banking/banks", [](const RecordedRequest& r) {
        const int page = r.queryValue("page").toInt();
        return FixtureResponse::json(200, page == 1 ? ctlRows("name", 1, 5) : ctlRows("name", 6, 0));
    });
    runTask(f.c->loadBanks());
    auto* s = f.c->bankList()->state();
    EXPECT_EQ(f.c->banks().size(), 5);
    EXPECT_EQ(s->totalPages(), 2);
    EXPECT_EQ(s->total(), 5);
    EXPECT_TRUE(s->hasRequested());

    // Opening a page replaces the rows, so an empty page 2 leaves an empty list while page and
    // page count stay at 2.
    runTask(f.c->bankList()->openPage(2));
    EXPECT_TRUE(f.c->banks().isEmpty());
    EXPECT_EQ(s->page(), 2);
    EXPECT_EQ(s->totalPages(), 2);
    EXPECT_EQ(s->total(), 5); // the rows of page 1 still count, so the pager never reads "6 to 5"

    f.server.on("GET", "/api/agent/banking/banks", [](const RecordedRequest& r) {
        const int page = r.queryValue("page").toInt();
        return FixtureResponse::json(200, page == 1 ? ctlRows("name", 1, 5) : ctlRows("name", 6, 3));
    });
    // Loading again starts over at page 1, and loadMore then appends: 5 rows plus 3 make 8. The
    // short second page ends the list, so the page count stays at 2.
    runTask(f.c->loadBanks());
    runTask(f.c->bankList()->loadMore());
    EXPECT_EQ(f.c->banks().size(), 8);
    EXPECT_EQ(s->page(), 2);
    EXPECT_EQ(s->totalPages(), 2);
    EXPECT_EQ(s->total(), 8);
    EXPECT_FALSE(s->isLoading());
    EXPECT_FALSE(s->isLoadingMore());
}

// Two loads of the same list overlap and the older one is answered last. Its rows 100 and 101 must
// not replace row 300, which belongs to the filter now in force.
TEST(BankingController, AnAnswerOvertakenByANewerFilterIsDropped)
{
    ControllerFixture f;
    f.server.on("GET", "/api/agent/banking/accounts", [](const RecordedRequest&) {
        FixtureResponse slow = FixtureResponse::json(200, ctlRows("account_name", 100, 2));
        slow.delayMs = 400;
        return slow;
    });
    f.server.on("GET", "/api/agent/banking/banks/3/accounts",
                [](const RecordedRequest&) { return FixtureResponse::json(200, ctlRows("account_name", 300, 1)); });
    // A QCoro task starts running when it is called, so this request is already under way when the
    // filter changes.
    auto slow = f.c->loadBankAccounts();
    runTask(f.c->setBankFilter(3));
    // Waiting for the older task lets its late answer arrive; only then do the checks prove that
    // it was dropped.
    runTask(std::move(slow));
    ASSERT_EQ(f.c->bankAccounts().size(), 1);
    EXPECT_EQ(f.c->bankAccounts().first().id, 300);
    EXPECT_FALSE(f.c->accountList()->state()->isLoading());
}

TEST(BankingController, IncludeInactiveIsSentOnlyForAllAccountsWhenExcluded)
{
    ControllerFixture f;
    f.server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, ctlRows("account_name", 1, 0)); });
    runTask(f.c->loadBankAccounts());
    EXPECT_EQ(f.server.lastRequest().queryValue("include_inactive"), QString("false"));
    // The setter starts the reload itself and hands back no task, so the test waits first for the
    // request to be recorded and then for the loading flag to fall. A recorded request alone does
    // not mean that its answer has been processed.
    f.c->setIncludeInactiveAccounts(true);
    ASSERT_TRUE(f.server.waitForRequests(f.server.requestCount() + 1));
    spinUntil([&] { return !f.c->accountList()->state()->isLoading(); });
    EXPECT_FALSE(f.server.lastRequest().hasQueryKey("include_inactive"));
    // A bank filter moves the request to the path of that bank, and the parameter is absent there.
    runTask(f.c->setBankFilter(2));
    EXPECT_EQ(f.server.lastRequest().path, QString("/api/agent/banking/banks/2/accounts"));
    EXPECT_FALSE(f.server.lastRequest().hasQueryKey("include_inactive"));
}

// Traces a page that fails once: 5 rows, a failed page 2 that leaves those 5 in place, then a
// retry that appends rows 6 to 8 and makes 8.
TEST(BankingController, AFailedLoadMoreThenTryAgainAddsNoDuplicates)
{
    ControllerFixture f;
    int page2Calls = 0;
    f.server.on("GET", "/api/agent/banking/balances", [&page2Calls](const RecordedRequest& r) {
        if (r.queryValue("page") == "1")
            return FixtureResponse::json(200, ctlBalances(1, 5, 2, 8));
        // Only the first request for page 2 fails, so the retry of the same page can succeed.
        if (++page2Calls == 1)
            return FixtureResponse::json(500, QByteArray(R"({"message":"Database busy"})"));
        return FixtureResponse::json(200, ctlBalances(6, 3, 2, 8));
    });
    runTask(f.c->loadBalances());
    EXPECT_EQ(f.c->balances().size(), 5);
    runTask(f.c->balanceList()->loadMore());
    EXPECT_EQ(f.c->balances().size(), 5);
    // The list state and the message shown to the user word the same failure differently: the
    // state has the prefix "Exception: ", the message names what was being loaded.
    EXPECT_EQ(f.c->balanceList()->state()->error(), QString("Exception: Database busy"));
    EXPECT_EQ(f.bridge.messages("error"), QStringList{"Failed to load transactions: Database busy"});
    // The page number moves only on success. Had it gone to 2 here, a retry could skip rows 6 to
    // 8.
    EXPECT_EQ(f.c->balanceList()->state()->page(), 1);

    runTask(f.c->balanceList()->retry());
    ASSERT_EQ(f.c->balances().size(), 8);
    // The set folds equal ids together, so 8 distinct ids among 8 rows rule out a page that was
    // added twice.
    QSet<qint64> ids;
    for (const auto& t : f.c->balances())
        ids.insert(*t.id);
    EXPECT_EQ(ids.size(), 8);
    EXPECT_EQ(f.c->balanceList()->state()->page(), 2);
    EXPECT_FALSE(f.c->balanceList()->state()->hasError());
}

// A failed replacing load drops the old rows, unlike a failed loadMore, which keeps them.
// Otherwise the list would show rows that do not belong to the latest request.
TEST(BankingController, AFailedReplacingLoadEmptiesTheListAndClearsItsFlagsFirst)
{
    ControllerFixture f;
    f.server.on("GET", "/api/agent/banking/banks", FixtureResponse::json(200, ctlRows("name", 1, 2)));
    runTask(f.c->loadBanks());
    // The body holds no message, so the expected error text is the client's own wording for a 404.
    f.server.on("GET", "/api/agent/banking/banks", FixtureResponse::json(404, QByteArray("{}")));
    runTask(f.c->loadBanks());
    EXPECT_TRUE(f.c->banks().isEmpty());
    EXPECT_FALSE(f.c->bankList()->state()->isLoading());
    EXPECT_EQ(f.c->bankList()->state()->error(), QString("Exception: Requested resource not found."));
    EXPECT_EQ(f.bridge.messages("error").last(), QString("Failed to load banks: Requested resource not found."));
}

TEST(BankingController, FiltersMergeClearAndSummarise)
{
    ControllerFixture f;
    f.server.on("GET", "/api/agent/banking/balances", FixtureResponse::json(200, ctlBalances(1, 0, 1, 0)));
    EXPECT_FALSE(f.c->hasBalanceFilters());
    // A null value counts as not set: bank_name adds nothing to the request.
    runTask(f.c->updateBalanceFilters({{"bank_id", 4}, {"bank_name", QVariant()}, {"transaction_type", "debit"}}));
    // The second update adds to the first instead of replacing it, so bank_id and transaction_type
    // are still sent.
    runTask(f.c->updateBalanceFilters({{"start_date", "2024-01-01"}}));
    const RecordedRequest r = f.server.lastRequest();
    // The lists are compared in order, so this also fixes the sequence of the parameters, with
    // page and limit in front.
    EXPECT_EQ(r.query, (QList<QPair<QString, QString>>{{"page", "1"}, {"limit", "5"}, {"bank_id", "4"},
                                                        {"transaction_type", "debit"}, {"start_date", "2024-01-01"}}));
    EXPECT_TRUE(f.c->hasBalanceFilters());
    // With no bank name to show, the summary falls back to the id: "Bank ID: 4".
    const QList<QPair<QString, QString>> summary{
        {"Bank", "Bank ID: 4"}, {"Transaction Type", "debit"}, {"Start Date", "2024-01-01"}};
    EXPECT_EQ(f.c->appliedFilterSummary(), summary);

    runTask(f.c->clearBalanceFilters());
    // Clearing keeps all 8 keys in the map, so its size does not tell whether a filter is set;
    // hasBalanceFilters does.
    EXPECT_EQ(f.c->balanceFilters().size(), 8);
    EXPECT_FALSE(f.c->hasBalanceFilters());
    EXPECT_EQ(f.server.lastRequest().query, (QList<QPair<QString, QString>>{{"page", "1"}, {"limit", "5"}}));
}

TEST(BankingController, AFailedChangeAnswersFalseShowsTheServerTextAndReloadsNothing)
{
    ControllerFixture f;
    f.server.on("POST", "/api/agent/banking/accounts",
                FixtureResponse::json(409, QByteArray(R"({"message":"Account number already exists for this bank"})")));
    const int before = f.server.requestCount();
    EXPECT_FALSE(runTask(f.c->createBankAccount(QJsonObject{{"bank_id", 1}})));
    // Gives a reload that was started by mistake time to reach the server, so that the count below
    // would expose it. The single extra request is the POST itself.
    spinFor(50);
    EXPECT_EQ(f.server.requestCount(), before + 1);
    EXPECT_EQ(f.bridge.messages("error"), QStringList{"Account number already exists for this bank"});
    EXPECT_EQ(f.bridge.count("loading"), 1);
    EXPECT_EQ(f.bridge.count("hideLoading"), 1);
    EXPECT_EQ(f.bridge.count("success"), 0);
}

// Nothing here dismisses the success message, so the reloads must start without waiting for the
// user.
TEST(BankingController, ASuccessfulChangeReloadsWithoutTheMessageButton)
{
    ControllerFixture f;
    f.server.on("POST", "/api/agent/banking/balances/adjustment", FixtureResponse::json(201, QByteArray(R"({"data":{"id":9}})")));
    f.server.setFallback([](const RecordedRequest& r) {
        if (r.path.endsWith("/balances"))
            return FixtureResponse::json(200, ctlBalances(1, 1, 1, 1));
        return FixtureResponse::json(200, ctlRows("account_name", 1, 1));
    });
    EXPECT_TRUE(runTask(f.c->createBalanceAdjustment(QJsonObject{{"amount", 12.5}})));
    // The reloads run on after the change has returned true, hence the polling. The overview is
    // expected twice because the fixture's new controller already asked for it once.
    ASSERT_TRUE(spinUntil([&] {
        return f.count("GET", "/api/agent/banking/balances") == 1 && f.count("GET", "/api/agent/banking/accounts") == 1 &&
               f.count("GET", "/api/agent/banking/overview") == 2;
    }));
    EXPECT_EQ(f.bridge.messages("success"), QStringList{"Balance adjustment created successfully"});
    EXPECT_EQ(f.bridge.shown.first().message, QString("Creating balance adjustment..."));
}

TEST(BankingController, ToggleTextsFollowTheFlagAndASecondPressWaits)
{
    ControllerFixture f;
    FixtureResponse slow = FixtureResponse::json(200, QByteArray(R"({"data":{}})"));
    // Keeps the change open long enough for the second press to fall inside it.
    slow.delayMs = 200;
    f.server.on("PUT", "/api/agent/banking/banks/4/deactivate", slow);
    f.server.on("GET", "/api/agent/banking/banks", FixtureResponse::json(200, ctlRows("name", 1, 0)));
    // Only the id is set. A bank whose active flag is unknown is treated as active, so the toggle
    // deactivates it.
    Bank unknown;
    unknown.id = 4;
    auto first = f.c->toggleBankStatus(unknown);
    EXPECT_TRUE(f.c->isChangeRunning("bank-4"));
    // The running change is tracked by bank and not by action: while "bank-4" is busy, deleting
    // bank 4 is refused at once and no DELETE is sent.
    EXPECT_FALSE(runTask(f.c->deleteBank(4)));
    EXPECT_TRUE(runTask(std::move(first)));
    EXPECT_EQ(f.count("PUT", "/api/agent/banking/banks/4/deactivate"), 1);
    EXPECT_EQ(f.count("DELETE", "/api/agent/banking/banks/4"), 0);
    EXPECT_EQ(f.bridge.messages("loading").first(), QString("Deactivating bank..."));
    EXPECT_EQ(f.bridge.messages("success"), QStringList{"Bank deactivated successfully"});

    Bank noId;
    EXPECT_FALSE(runTask(f.c->toggleBankStatus(noId)));
    // The double slash is the path that an empty id would produce; a bank without an id must fail
    // before any request.
    EXPECT_EQ(f.count("PUT", "/api/agent/banking/banks//deactivate"), 0);
    EXPECT_EQ(f.bridge.messages("error").last(), QString("An unexpected error occurred."));
}

// Leaving out both optional values must give a PUT with an empty body, not an object of nulls.
TEST(BankingController, CompletionWithoutAdjustmentSendsNoBody)
{
    ControllerFixture f;
    f.server.on("PUT", "/api/agent/banking/reconciliation/8/complete", FixtureResponse::json(200, QByteArray(R"({"data":{"id":8}})")));
    f.server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, ctlBalances(1, 0, 1, 0)); });
    EXPECT_TRUE(runTask(f.c->completeReconciliation(8, std::nullopt, std::nullopt)));
    QList<RecordedRequest> puts;
    // The PUT is picked out by method because the reloads that follow it may already be the last
    // request.
    for (const auto& r : f.server.requests())
        if (r.method == "PUT")
            puts << r;
    ASSERT_EQ(puts.size(), 1);
    EXPECT_EQ(puts.first().path, QString("/api/agent/banking/reconciliation/8/complete"));
    EXPECT_TRUE(puts.first().body.isEmpty());
    EXPECT_EQ(f.bridge.messages("success"), QStringList{"Reconciliation completed successfully"});
    ASSERT_TRUE(spinUntil([&] { return f.count("GET", "/api/agent/banking/reconciliation") == 1; }));
}

TEST(BankingController, ExportNamesTheFileFromTheServerOrTheStem)
{
    ControllerFixture f;
    QTemporaryDir dir;
    f.bridge.folder = dir.path();
    // The header offers two names. The extended filename* wins over x.csv and is percent-decoded,
    // so "Ledger%20May.csv" gives the stem "Ledger May", to which the controller adds a suffix
    // after a dash.
    FixtureResponse named = FixtureResponse::text(200, "a,b\r\n", "text/csv");
    named.headers.append(qMakePair(QByteArray("Content-Disposition"),
                                   QByteArray("attachment; filename=\"x.csv\"; filename*=UTF-8''Ledger%20May.csv")));
    f.server.on("GET", "/api/agent/banking/balances", named);
    runTask(f.c->updateBalanceFilters({{"account_id", 7}, {"account_name", "Ops"}}));
    f.server.on("GET", "/api/agent/banking/balances", named);
    EXPECT_TRUE(runTask(f.c->exportTransactions("csv")));
    const RecordedRequest r = f.server.lastRequest();
    // An export takes over the filters but not page and limit. The account name serves display
    // only, so just account_id is sent.
    EXPECT_EQ(r.query, (QList<QPair<QString, QString>>{{"download", "true"}, {"format", "csv"}, {"account_id", "7"}}));
    EXPECT_TRUE(f.bridge.askedName.startsWith("Ledger May-")) << f.bridge.askedName.toStdString();
    EXPECT_EQ(f.bridge.messages("success").last(), QString("Export downloaded successfully."));

    // Without a Content-Disposition header the name starts with the built-in stem, and the format
    // "excel" becomes the extension xlsx. The directory listing shows that a file was really
    // written.
    f.server.on("GET", "/api/agent/banking/balances", FixtureResponse::text(200, "PK", "application/octet-stream"));
    EXPECT_TRUE(runTask(f.c->exportTransactions("excel")));
    EXPECT_TRUE(f.bridge.askedName.startsWith("Bank_Transactions_")) << f.bridge.askedName.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList({"Bank_Transactions_*.xlsx"}, QDir::Files).size(), 1);
}

// The bridge has no folder, so the first export is cancelled in the dialog. That answers false but
// shows neither a success nor an error.
TEST(BankingController, ACancelledSaveIsNoSuccessAndAFailingStatusIsReported)
{
    ControllerFixture f;
    f.server.on("GET", "/api/agent/banking/balances", FixtureResponse::text(200, "%PDF-", "application/pdf"));
    EXPECT_FALSE(runTask(f.c->exportTransactions("pdf")));
    spinFor(20);
    EXPECT_EQ(f.bridge.count("success"), 0);
    EXPECT_EQ(f.bridge.count("error"), 0);

    f.server.on("GET", "/api/agent/banking/balances", FixtureResponse::json(500, QByteArray(R"({"message":"x"})")));
    EXPECT_FALSE(runTask(f.c->exportTransactions("csv")));
    ASSERT_TRUE(spinUntil([&] { return f.bridge.count("error") == 1; }));
    // The message is built from the status code; the server's own text "x" does not appear in it.
    EXPECT_EQ(f.bridge.messages("error").first(),
              QString("Failed to export transactions: Failed to download balances: 500"));
}

// A closed controller returns from its loads without sending a request or touching the list state,
// so hasRequested stays false.
TEST(BankingController, ALoadAfterCloseDoesNothing)
{
    ControllerFixture f;
    f.server.on("GET", "/api/agent/banking/banks", FixtureResponse::json(200, ctlRows("name", 1, 2)));
    f.c->onClose();
    const int before = f.server.requestCount();
    runTask(f.c->loadBanks());
    runTask(f.c->loadBalances());
    runTask(f.c->loadReconciliations());
    EXPECT_EQ(f.server.requestCount(), before);
    EXPECT_FALSE(f.c->bankList()->state()->hasRequested());
}

// The failure goes into the list state alone and no error message is shown, unlike the loads of
// banks and balances.
TEST(BankingController, ReconciliationFailuresAreShownOnlyAsTheListState)
{
    ControllerFixture f;
    f.server.on("GET", "/api/agent/banking/reconciliation", FixtureResponse::json(500, QByteArray(R"({"message":"Down"})")));
    runTask(f.c->loadReconciliations());
    EXPECT_EQ(f.c->reconciliationList()->state()->error(), QString("Exception: Down"));
    EXPECT_EQ(f.bridge.count("error"), 0);
    // The section's refresh asks for page 1 again.
    const int before = f.count("GET", "/api/agent/banking/reconciliation");
    runTask(f.c->refreshReconciliationsPage());
    EXPECT_EQ(f.count("GET", "/api/agent/banking/reconciliation"), before + 1);
    EXPECT_EQ(f.server.lastRequest().queryValue("page"), QString("1"));
}

TEST(BankingController, SignOutDropsTheController)
{
    ControllerFixture f;
    // Hands the clearers collected from the feature modules to SessionClearers, so that runAll
    // reaches the controller.
    for (const auto& clearer : FeatureModules::collected().clearers())
        SessionClearers::add(clearer.name, clearer.clear);
    f.server.on("GET", "/api/agent/banking/banks", FixtureResponse::json(200, ctlRows("name", 1, 2)));
    runTask(f.c->loadBanks());
    // QPointer turns null when its object is destroyed, which makes the deletion observable
    // without touching freed memory.
    QPointer<BankingController> old(f.c);
    SessionClearers::runAll();
    // The controller is closed at once, but its deletion may need the event loop, so the next
    // check polls.
    EXPECT_TRUE(old->isClosed());
    EXPECT_TRUE(spinUntil([&] { return old.isNull(); }));
    // Looking it up again must give a new controller that holds no rows of the previous session.
    BankingController& fresh = Registry::instance().find<BankingController>();
    EXPECT_TRUE(fresh.banks().isEmpty());
    EXPECT_FALSE(fresh.bankList()->state()->hasRequested());
}

} // namespace
