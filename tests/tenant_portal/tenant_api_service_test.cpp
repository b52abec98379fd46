/*
 * Checks TenantApiService from both ends: the request that leaves it and what its callers get
 * back. The tests that call the network start a FixtureHttpServer, build the service on that
 * server's base URL and drive the coroutine with runTask, then look at the recorded request, the
 * result or the failure text. A table of calls covers method, path, query and body, while the
 * later tests choose the server's answer to pin down how it is read. The deposit helpers are
 * static, so most of their tests pass JSON straight in and need no server.
 */
#include "foundation/app_exception.h"
#include "support/fixture_http_server.h"
#include "support/money_limit_cases.h"
#include "support/test_app.h"
#include "tenant_portal/api/tenant_api_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <gtest/gtest.h>

namespace {

using TQ = QList<QPair<QString, QString>>;

// Text that does not parse, or whose top level is not an object, gives an empty object and no
// error. A typo in a literal therefore shows up as a failed comparison or an empty body further
// on.
QJsonObject tapiJson(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// Awaits a task of whatever result type and drops the result, so that calls returning pages,
// envelopes or raw responses all fit the one signature in TenantCallCase. The task is taken by
// value and so lives in this coroutine's frame until it has finished. An exception from the
// awaited task still comes through to runTask.
QCoro::Task<void> tapiIgnore(auto task)
{
    co_await std::move(task);
}

// Turns both outcomes of a call into one string, so a test can compare either with a single check.
// Handlers are tried in order, so AppException has to stay ahead of the general one for text() to
// be used. Something thrown that is not a std::exception passes through.
QString tapiFailure(const std::function<void()>& call)
{
    try {
        call();
    } catch (const AppException& e) {
        return e.text();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    // The marker is not an empty string, so an exception with an empty text cannot be taken for a
    // success.
    return QStringLiteral("<no failure>");
}

// One row of the request table. The name becomes part of the gtest name, so it must be unique and
// made of letters, digits or underscores. The path is the decoded one, which is why an id holding
// a slash appears here with a plain slash.
struct TenantCallCase {
    const char* name;
    std::function<QCoro::Task<void>(TenantApiService&)> call;
    const char* method;
    const char* path;
    // A list and not a map: the order of the parameters and any repeats count in the comparison.
    // Values are written decoded.
    TQ query;
    const char* body; // nullptr: no body at all
};

// One answer has to suit the readers of all the calls in the table, because an exception out of
// runTask would fail the test. Here success is the JSON value true and data is an object with an
// empty list, which the billing calls read as an empty page.
const QByteArray kTenantAnyAnswer = R"({"success":true,"data":{"data":[]}})";

class TenantCallTest : public ::testing::TestWithParam<TenantCallCase> {};

// Each row gets its own server and service, so no request is left over from another row. The
// fallback answers whatever path is asked for, so a wrong path shows up as a clear mismatch below
// and not as an unanswered call.
TEST_P(TenantCallTest, SendsMethodPathQueryAndBody)
{
    const auto& c = GetParam();
    FixtureHttpServer server;
    server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, kTenantAnyAnswer); });
    TenantApiService api{HttpHelper(server.baseUrl())};

    // The task has run to its end when this returns, so the request is already recorded when the
    // checks read it.
    runTask(c.call(api));

    // Stops the test if nothing was sent, since there would be no last request to read, and also
    // catches a call that sends twice.
    ASSERT_EQ(server.requestCount(), 1);
    const RecordedRequest r = server.lastRequest();
    EXPECT_EQ(r.method, QString(c.method));
    EXPECT_EQ(r.path, QString(c.path));
    EXPECT_EQ(r.query, c.query);
    // A body is compared as parsed JSON, so key order and spacing do not matter. Without an
    // expected body the raw bytes must be empty, so even an empty JSON object would fail.
    if (c.body)
        EXPECT_EQ(r.jsonBody(), tapiJson(c.body)) << r.body.constData();
    else
        EXPECT_TRUE(r.body.isEmpty()) << r.body.constData();
}

// The values go into the struct by position. All four have the same type, so reordering the fields
// of TenantStatementFilters would still compile and would show only as wrong query names in the
// rows below.
TenantStatementFilters tapiFilters(std::optional<QString> search, std::optional<QString> type, std::optional<QString> from,
                                   std::optional<QString> to)
{
    return {std::move(search), std::move(type), std::move(from), std::move(to)};
}

// Each lambda starts one call and hands its task to tapiIgnore. Rows that leave out the page size,
// such as getMyLeases(1), expect limit 5 in the query. The last argument names each test after its
// row.
INSTANTIATE_TEST_SUITE_P(
    All, TenantCallTest,
    ::testing::Values(
        TenantCallCase{"dashboard", [](auto& a) { return tapiIgnore(a.getDashboard()); }, "GET", "/api/tenant/dashboard", {},
                       nullptr},
        TenantCallCase{"billsPage2Size20", [](auto& a) { return tapiIgnore(a.getMyBills(2, 20)); }, "GET",
                       "/api/tenant/billing/bills", TQ{{"page", "2"}, {"limit", "20"}}, nullptr},
        TenantCallCase{"leasesWithoutSizeAskFive", [](auto& a) { return tapiIgnore(a.getMyLeases(1)); }, "GET",
                       "/api/tenant/billing/leases", TQ{{"page", "1"}, {"limit", "5"}}, nullptr},
        TenantCallCase{"payments", [](auto& a) { return tapiIgnore(a.getMyPayments(3)); }, "GET",
                       "/api/tenant/billing/payments", TQ{{"page", "3"}, {"limit", "5"}}, nullptr},
        TenantCallCase{"statementTrimsAndDropsBlanks",
                       [](auto& a) {
                           // The filters are trimmed before they are sent: "  rent " goes out as
                           // rent and " charge" as charge. The from date is only blanks, so
                           // date_from is left out altogether and not sent empty.
                           return tapiIgnore(a.getMyAccountStatement(
                               1, 5, tapiFilters(QString("  rent "), QString(" charge"), QString("  "), QString("2025-03-31"))));
                       },
                       "GET", "/api/tenant/billing/account-statement",
                       TQ{{"page", "1"}, {"limit", "5"}, {"search", "rent"}, {"entry_type", "charge"}, {"date_to", "2025-03-31"}},
                       nullptr},
        TenantCallCase{"statementSearchReachesServerUnchanged",
                       [](auto& a) {
                           // The text holds characters that mean something in a query string. It
                           // comes back as the single value a+b&c=d only if the client encodes it;
                           // a bare ampersand would split it into two parameters.
                           return tapiIgnore(a.getMyAccountStatement(2, 10, tapiFilters(QString("a+b&c=d"), {}, {}, {})));
                       },
                       "GET", "/api/tenant/billing/account-statement",
                       TQ{{"page", "2"}, {"limit", "10"}, {"search", "a+b&c=d"}}, nullptr},
        TenantCallCase{"statementDownloadCarriesFiltersNoPage",
                       [](auto& a) {
                           // The download shares its path with the paged list and is told apart by
                           // download=true and format. Page and limit are not sent, while the
                           // filters follow in the same order as for the list.
                           return tapiIgnore(a.downloadMyAccountStatement(
                               QStringLiteral("csv"),
                               tapiFilters(QString("x"), QString("payment"), QString("2025-01-01"), QString("2025-02-01"))));
                       },
                       "GET", "/api/tenant/billing/account-statement",
                       TQ{{"download", "true"},
                          {"format", "csv"},
                          {"search", "x"},
                          {"entry_type", "payment"},
                          {"date_from", "2025-01-01"},
                          {"date_to", "2025-02-01"}},
                       nullptr},
        TenantCallCase{"depositTransactionsQueryUnchanged",
                       [](auto& a) {
                           // The caller's parameters go out in the order given with nothing added,
                           // and the plus, the space and the ampersand in the search text survive.
                           return tapiIgnore(a.getDeposits(QueryParams{
                               {"page", "2"}, {"limit", "5"}, {"status", "paid"}, {"search", "SK+1 &x"}}));
                       },
                       "GET", "/api/tenant/deposits/me/transactions",
                       TQ{{"page", "2"}, {"limit", "5"}, {"status", "paid"}, {"search", "SK+1 &x"}}, nullptr},
        TenantCallCase{"depositSummary",
                       [](auto& a) { return tapiIgnore(a.getMyDepositSummary(QueryParams{{"page", "1"}, {"limit", "5"}})); },
                       "GET", "/api/tenant/deposits/me/summary", TQ{{"page", "1"}, {"limit", "5"}}, nullptr},
        TenantCallCase{"receiptAlwaysPdf", [](auto& a) { return tapiIgnore(a.downloadMyPaymentReceipt("42")); }, "GET",
                       "/api/tenant/billing/payments/42/receipt", TQ{{"format", "pdf"}}, nullptr},
        TenantCallCase{"maintenanceLimitFiveAndNonEmptyFilters",
                       [](auto& a) {
                           // The caller passes no page size, yet limit 5 is sent. Only the empty
                           // filter is dropped: " leak" keeps its leading space, unlike the
                           // statement filters, which are trimmed.
                           return tapiIgnore(a.getMaintenanceRequests(2, QString("pending"), QString(""), QString(" leak")));
                       },
                       "GET", "/api/tenant/maintenance",
                       TQ{{"page", "2"}, {"limit", "5"}, {"status", "pending"}, {"search", " leak"}}, nullptr},
        TenantCallCase{"maintenanceById", [](auto& a) { return tapiIgnore(a.getMaintenanceById("9")); }, "GET",
                       "/api/tenant/maintenance/9", {}, nullptr},
        TenantCallCase{"maintenanceCreate",
                       [](auto& a) { return tapiIgnore(a.createMaintenanceRequest(tapiJson(R"({"title":"Leak","unit_id":3})"))); },
                       "POST", "/api/tenant/maintenance", {}, R"({"title":"Leak","unit_id":3})"},
        TenantCallCase{"uploadUrlWithPlace",
                       [](auto& a) {
                           // The two JSON values are the property and then the unit, so 4 must
                           // arrive as property_id and 7 as unit_id, both as numbers.
                           return tapiIgnore(a.generateMaintenanceUploadUrl("a.png", "image/png", 1200, QJsonValue(4),
                                                                            QJsonValue(7), "private"));
                       },
                       "POST", "/api/tenant/maintenance/generate-upload-url", {},
                       R"({"file_name":"a.png","file_type":"image/png","file_size":1200,"visibility":"private","property_id":4,"unit_id":7})"},
        TenantCallCase{"uploadUrlWithoutPlace",
                       [](auto& a) {
                           // Both ways of writing a JSON null must leave the key out of the body.
                           // Sending property_id or unit_id as null would fail the comparison,
                           // because an object with a null key differs from one without it.
                           return tapiIgnore(
                               a.generateMaintenanceUploadUrl("a.png", "image/png", 1200, QJsonValue(), QJsonValue::Null, "public"));
                       },
                       "POST", "/api/tenant/maintenance/generate-upload-url", {},
                       R"({"file_name":"a.png","file_type":"image/png","file_size":1200,"visibility":"public"})"},
        TenantCallCase{"confirmUpload",
                       [](auto& a) { return tapiIgnore(a.confirmMaintenanceUpload(tapiJson(R"({"key":"k"})"))); }, "POST",
                       "/api/tenant/maintenance/confirm-upload", {}, R"({"key":"k"})"},
        TenantCallCase{"supportList",
                       [](auto& a) { return tapiIgnore(a.getSupportTickets({{"page", "1"}, {"status", "open"}})); }, "GET",
                       "/api/tenant/support", TQ{{"page", "1"}, {"status", "open"}}, nullptr},
        TenantCallCase{"supportByIdOneSegment", [](auto& a) { return tapiIgnore(a.getSupportTicketById("a/b")); }, "GET",
                       "/api/tenant/support/a/b", {}, nullptr},
        TenantCallCase{"supportCreate",
                       [](auto& a) { return tapiIgnore(a.createSupportTicket(tapiJson(R"({"subject":"S"})"))); }, "POST",
                       "/api/tenant/support", {}, R"({"subject":"S"})"},
        TenantCallCase{"supportReply",
                       [](auto& a) { return tapiIgnore(a.replyToSupportTicket("12", tapiJson(R"({"message":"M"})"))); },
                       "POST", "/api/tenant/support/12/reply", {}, R"({"message":"M"})"}),
    [](const auto& info) { return std::string(info.param.name); });

// The table compares the decoded path, where one encoded segment and two plain ones look the same.
// Only the raw path shows that the slash in the id was sent as %2F and did not add a path level.
TEST(TenantApiService, ATicketIdWithASlashIsOneEncodedSegment)
{
    FixtureHttpServer server;
    server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, kTenantAnyAnswer); });
    TenantApiService api{HttpHelper(server.baseUrl())};
    runTask(tapiIgnore(api.getSupportTicketById("a/b")));
    EXPECT_EQ(server.lastRequest().rawPath, QByteArray("/api/tenant/support/a%2Fb"));
}

// A billing answer is read only when success is the JSON value true and data is present. Otherwise
// the server's message becomes the failure text, or a fixed text if there is none: the string
// "true" with no message gives "Failed to fetch bills". Data that is an empty object still counts
// and gives an empty page. The HTTP status is 200 throughout, so the body alone decides.
TEST(TenantApiService, BillingAnswersCountOnlyWithJsonTrueAndData)
{
    struct Case {
        const char* name;
        QByteArray answer;
        QString expected; // the failure text, or empty when the page reads
    };
    const QList<Case> cases{
        {"noDataWithMessage", R"({"success":true,"message":"Nothing here"})", "Nothing here"},
        {"noDataNoMessage", R"({"success":true})", "Failed to fetch bills"},
        {"successAsText", R"({"success":"true","data":{"data":[]}})", "Failed to fetch bills"},
        {"successFalse", R"({"success":false,"data":{},"message":"Denied"})", "Denied"},
        {"emptyData", R"({"success":true,"data":{}})", ""},
    };
    for (const Case& c : cases) {
        FixtureHttpServer server;
        // The answer is captured by reference, which holds because the server is destroyed at the
        // end of each pass, before the list of cases goes away.
        server.setFallback([&](const RecordedRequest&) { return FixtureResponse::json(200, c.answer); });
        TenantApiService api{HttpHelper(server.baseUrl())};
        TenantBillingPage page;
        const QString failure = tapiFailure([&] { page = runTask(api.getMyBills(1)); });
        if (c.expected.isEmpty()) {
            // The failure text has to be checked too, because a call that threw would leave the
            // page at its default, and that is just as empty.
            EXPECT_EQ(failure, QStringLiteral("<no failure>")) << c.name;
            EXPECT_TRUE(page.entries.isEmpty()) << c.name;
            EXPECT_TRUE(page.pagination.isEmpty()) << c.name;
            EXPECT_TRUE(page.summary.isEmpty()) << c.name;
        } else {
            EXPECT_EQ(failure, c.expected) << c.name;
        }
    }
}

// The answer carries no message, so each call must supply its own fallback text. Sharing one text
// between the lists would break these comparisons.
TEST(TenantApiService, EachListFallsBackToItsOwnText)
{
    FixtureHttpServer server;
    server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, QByteArray(R"({"success":false})")); });
    TenantApiService api{HttpHelper(server.baseUrl())};
    EXPECT_EQ(tapiFailure([&] { runTask(api.getMyLeases(1)); }), "Failed to fetch leases");
    EXPECT_EQ(tapiFailure([&] { runTask(api.getMyPayments(1)); }), "Failed to fetch payments");
    EXPECT_EQ(tapiFailure([&] { runTask(api.getMyAccountStatement(1)); }), "Failed to fetch account statement");
}

// The outer data object holds three parts: its inner data list becomes the entries, and pagination
// and summary stay JSON objects. The negative balance checks that the sign is kept.
TEST(TenantApiService, AStatementPageHoldsEntriesPaginationAndSummary)
{
    FixtureHttpServer server;
    server.setFallback([](const RecordedRequest&) {
        return FixtureResponse::json(
            200, QByteArray(R"({"success":true,"data":{"data":[{"id":1},{"id":2}],"pagination":{"page":1,"total":2},"summary":{"current_balance":-2500}}})"));
    });
    TenantApiService api{HttpHelper(server.baseUrl())};
    const TenantBillingPage page = runTask(api.getMyAccountStatement(1));
    // Stops here on a wrong count, as reading the entry at index 1 needs two of them.
    ASSERT_EQ(page.entries.size(), 2);
    EXPECT_EQ(page.entries.at(1).value("id").toInt(), 2);
    EXPECT_EQ(page.pagination.value("total").toInt(), 2);
    EXPECT_EQ(page.summary.value("current_balance").toDouble(), -2500);
}

// Downloads neither throw on an error status nor read the success flag. The caller receives the
// status and the bytes and has to check the status before treating the body as a document.
TEST(TenantApiService, DownloadsReturnTheRawAnswerWhateverItsStatus)
{
    FixtureHttpServer server;
    server.on("GET", "/api/tenant/billing/payments/42/receipt",
              FixtureResponse::json(404, QByteArray(R"({"success":false,"message":"Payment not found"})")));
    // The download request also carries a query, yet this route answers it, so routes are matched
    // here by method and path without the query.
    server.on("GET", "/api/tenant/billing/account-statement", FixtureResponse::text(500, "<html>oops</html>", "text/html"));
    TenantApiService api{HttpHelper(server.baseUrl())};
    const HttpResponse receipt = runTask(api.downloadMyPaymentReceipt("42"));
    EXPECT_EQ(receipt.statusCode, 404);
    EXPECT_EQ(QJsonDocument::fromJson(receipt.body).object().value("message").toString(), "Payment not found");
    const HttpResponse statement = runTask(api.downloadMyAccountStatement("pdf"));
    EXPECT_EQ(statement.statusCode, 500);
    EXPECT_EQ(statement.body, QByteArray("<html>oops</html>"));
}

// Payment and maintenance ids are checked before a request is built, so a bad one never reaches
// the URL. The samples cover an empty id, a fraction, a step up the path, trailing letters and a
// leading blank, which is refused and not trimmed. Support ticket ids follow another rule: they
// are encoded.
TEST(TenantApiService, IdsThatAreNoWholeNumbersSendNothing)
{
    FixtureHttpServer server;
    server.setFallback([](const RecordedRequest&) { return FixtureResponse::json(200, kTenantAnyAnswer); });
    TenantApiService api{HttpHelper(server.baseUrl())};
    for (const char* id : {"", "4.5", "../7", "12a", " 3"}) {
        EXPECT_EQ(tapiFailure([&] { runTask(api.downloadMyPaymentReceipt(QString::fromLatin1(id))); }),
                  "Payment ID is missing for this row.")
            << id;
        // For maintenance ids only the fact of a failure is fixed, not its wording.
        EXPECT_NE(tapiFailure([&] { runTask(api.getMaintenanceById(QString::fromLatin1(id))); }), "<no failure>") << id;
    }
    // One server serves the whole loop, so a count of zero covers both calls for all the ids.
    EXPECT_EQ(server.requestCount(), 0);
}

// Both upload calls return the data object itself, without its envelope. When a successful answer
// has no data the result is an empty object and not a failure, so a caller has to check for the
// keys it needs.
TEST(TenantApiService, UploadResultsAreACopyOfDataOrEmpty)
{
    FixtureHttpServer server;
    // Queued answers are handed out in order, so the first belongs to the upload URL call and the
    // second to the confirmation. Swapping the calls below would swap their answers.
    server.enqueue(FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"upload_url":"http://x/u","key":"k"}})")));
    server.enqueue(FixtureResponse::json(200, QByteArray(R"({"success":true})")));
    TenantApiService api{HttpHelper(server.baseUrl())};
    const QJsonObject first = runTask(api.generateMaintenanceUploadUrl("a", "b", 1, {}, {}, "private"));
    EXPECT_EQ(first.value("key").toString(), "k");
    const QJsonObject second = runTask(api.confirmMaintenanceUpload({}));
    EXPECT_TRUE(second.isEmpty());
}

// The list may be data itself or sit one level down in data.data. If neither is a list the call
// fails with a fixed text, and an unsuccessful answer fails with the server's message.
TEST(TenantApiService, PropertiesAndUnitsFollowTheirFourSteps)
{
    struct Case {
        const char* name;
        QByteArray answer;
        int properties; // -1: fails
        QString failure;
    };
    const QList<Case> cases{
        {"dataList", R"({"success":true,"data":[{"id":1,"units":[]},{"id":2}]})", 2, {}},
        {"nestedList", R"({"success":true,"data":{"data":[{"id":1}]}})", 1, {}},
        {"neither", R"({"success":true,"data":{"rows":[]}})", -1, "Failed to fetch tenant properties and units"},
        {"noSuccess", R"({"success":false,"message":"No tenant record"})", -1, "No tenant record"},
    };
    for (const Case& c : cases) {
        FixtureHttpServer server;
        server.setFallback([&](const RecordedRequest&) { return FixtureResponse::json(200, c.answer); });
        TenantApiService api{HttpHelper(server.baseUrl())};
        QJsonObject result;
        const QString failure = tapiFailure([&] { result = runTask(api.getMyTenantPropertiesAndUnits()); });
        // This holds for the failing cases as well, because the request goes out before its answer
        // is judged.
        EXPECT_EQ(server.lastRequest().path, "/api/tenant/tenants/get-my/properties-units") << c.name;
        if (c.properties < 0) {
            EXPECT_EQ(failure, c.failure) << c.name;
        } else {
            EXPECT_EQ(failure, "<no failure>") << c.name;
            // Whichever of the two shapes the server used, the caller finds the list under the one
            // key data.
            EXPECT_EQ(result.value("data").toArray().size(), c.properties) << c.name;
        }
    }
}

// Unlike the billing calls, a support call does not throw when success is false. The flag and the
// data both reach the caller, who has to look at the flag.
TEST(TenantApiService, SupportAnswersAreEnvelopesWhateverSuccessHolds)
{
    FixtureHttpServer server;
    server.setFallback([](const RecordedRequest&) {
        return FixtureResponse::json(200, QByteArray(R"({"success":false,"message":"Closed","data":{"id":5}})"));
    });
    TenantApiService api{HttpHelper(server.baseUrl())};
    const ApiResponse<QJsonObject> answer = runTask(api.replyToSupportTicket("5", {}));
    // Compared with an optional that holds false, so a flag that was not read at all would fail
    // here.
    EXPECT_EQ(answer.success, std::optional<bool>(false));
    ASSERT_TRUE(answer.data.has_value());
    EXPECT_EQ(answer.data->value("id").toInt(), 5);
}

} // namespace

namespace {

// A row is completed from what it holds. A charge of "1500.50" with id 7 becomes the number
// 1500.5, is marked paid with the same paid_amount, and gets the code TXN-7. A refund of -2000
// gives a refunded_amount of 2000 and, as its status is empty, partial_refund. A status that was
// sent is kept, another type becomes the status in lower case, and no type at all gives pending.
TEST(TenantDeposits, TransactionRowsArePreparedInOrder)
{
    struct Case {
        const char* name;
        const char* row;
        const char* expected; // the keys checked, with their values
        QStringList absent{};
    };
    // The unpaid balance needs both amounts: 1000 required and 250 paid give 750, while 1000 and
    // 1200 give 0 and not -200. With no paid amount the key stays out, so an unknown balance is
    // not shown as a figure.
    const QList<Case> cases{
        {"chargeAsText", R"({"id":7,"transaction_type":"Charge","amount":"1500.50"})",
         R"({"id":7,"transaction_type":"Charge","amount":1500.5,"currency":"KES","deposit_code":"TXN-7","deposit_type":"Charge",
             "status":"paid","paid_amount":1500.5,"property_name":"Property","unit_label":"Unit","tenant_name":"Tenant"})"},
        {"refundWithEmptyStatus", R"({"id":8,"transaction_type":"refund","amount":-2000,"status":""})",
         R"({"refunded_amount":2000,"status":"partial_refund","deposit_type":"refund"})", {"paid_amount"}},
        {"statusSentStays", R"({"transaction_type":"credit","amount":"-50","status":"approved"})",
         R"({"status":"approved","refunded_amount":50,"deposit_code":"TXN-N/A"})"},
        {"noType", R"({"id":1,"balance_after":300,"created_at":"2025-03-01T10:00:00Z"})",
         R"({"status":"pending","deposit_type":"security","balance":300,"payment_date":"2025-03-01T10:00:00Z"})"},
        {"otherTypeLowerCased", R"({"transaction_type":"Deduction"})", R"({"status":"deduction"})"},
        {"unreadableAmount", R"({"amount":"lots","currency":"USD"})", R"({"amount":0,"currency":"USD"})"},
        {"overpaidIsNotBelowZero", R"({"required_amount":1000,"paid_amount":"1200"})", R"({"unpaid_balance":0,"paid_amount":1200})"},
        {"unpaidFromBoth", R"({"required_amount":"1000","paid_amount":250})", R"({"unpaid_balance":750})"},
        {"noPaidNoUnpaid", R"({"transaction_type":"refund","required_amount":1000})", R"({"required_amount":1000})",
         {"unpaid_balance"}},
        {"placeKept", R"({"property_name":"Westlands Court","unit_label":"C7","tenant_name":"Grace"})",
         R"({"property_name":"Westlands Court","unit_label":"C7","tenant_name":"Grace"})"},
    };
    for (const Case& c : cases) {
        const QJsonObject source = tapiJson(c.row);
        const QJsonObject prepared = TenantApiService::normalizeDepositTransactionRow(source);
        EXPECT_EQ(source, tapiJson(c.row)) << c.name; // the row sent is left as it was
        const QJsonObject expected = tapiJson(c.expected);
        // Only the listed keys are compared, so a prepared row may hold more. A key that is
        // missing from it reads as undefined, which equals none of the expected values, and so
        // fails.
        for (auto it = expected.begin(); it != expected.end(); ++it)
            EXPECT_EQ(prepared.value(it.key()), it.value()) << c.name << " " << it.key().toStdString();
        // Asks for the key itself, since a key that is present with a null value would not count
        // as absent.
        for (const QString& key : c.absent)
            EXPECT_FALSE(prepared.contains(key)) << c.name << " " << key.toStdString();
    }
}

// The unpaid balance a transaction row is given is the cent difference, as a
// number and as text, not the nearest double of it (333.33 - 250.25).
TEST(TenantDeposits, DerivedUnpaidBalanceIsTheExactCentDifference)
{
    // The pairs must not have more paid than required: the row stops at zero, while the expected
    // difference below would go negative.
    for (const MoneyLimitCases::Pair& p : MoneyLimitCases::pairs()) {
        const Money total = MoneyLimitCases::m(p.total), paid = MoneyLimitCases::m(p.paid);
        // The server may send amounts as numbers or as text, so each pair is run in both forms and
        // must give the same balance.
        for (const bool asText : {false, true}) {
            const QJsonValue required = asText ? QJsonValue(total.plain()) : total.toJson();
            const QJsonValue paidValue = asText ? QJsonValue(paid.plain()) : paid.toJson();
            const QJsonObject row = TenantApiService::normalizeDepositTransactionRow(
                QJsonObject{{"required_amount", required}, {"paid_amount", paidValue}});
            // The expected value comes from Money arithmetic and is compared without tolerance.
            // For 333.33 and 250.25 it is 83.08, and a result that is off in the last binary digit
            // fails.
            EXPECT_EQ(row.value("unpaid_balance"), (total - paid).toJson()) << p.name << (asText ? " as text" : "");
        }
    }
}

// In a summary row, amounts sent as text become numbers, with blanks around them ignored: " 12.5 "
// gives 12.5. An unreadable one becomes null but keeps its key, so it can be told from zero. Text
// such as the status is left alone, and no currency is filled in, as it is for a transaction row.
TEST(TenantDeposits, SummaryRowsReadTextsAsNumbersOrNull)
{
    const QJsonObject prepared = TenantApiService::prepareDepositSummaryRow(
        tapiJson(R"({"held_deposit":"83500","unpaid_balance":"none","rent_amount":83500,"status":"held","balance":" 12.5 "})"));
    EXPECT_EQ(prepared.value("held_deposit"), QJsonValue(83500.0));
    EXPECT_TRUE(prepared.value("unpaid_balance").isNull());
    EXPECT_TRUE(prepared.contains("unpaid_balance"));
    EXPECT_EQ(prepared.value("rent_amount"), QJsonValue(83500));
    EXPECT_EQ(prepared.value("balance"), QJsonValue(12.5));
    EXPECT_EQ(prepared.value("status"), QJsonValue("held"));
    EXPECT_FALSE(prepared.contains("currency"));
    EXPECT_EQ(TenantApiService::depositTotalOf(QJsonValue("12000")), Money::fromWhole(12000));
    EXPECT_EQ(TenantApiService::depositTotalOf(QJsonValue(450.5)), Money::parse("450.50"));
    // A total has no unknown state: unreadable text and null both count as zero money, where a
    // summary row would hold null.
    EXPECT_EQ(TenantApiService::depositTotalOf(QJsonValue("n/a")), Money());
    EXPECT_EQ(TenantApiService::depositTotalOf(QJsonValue()), Money());
}

// The body must arrive whole, with 83500.5 still a number. The answer comes back as an envelope,
// so the server's message is available next to the data.
TEST(TenantDeposits, ARefundRequestPostsItsBodyUnchanged)
{
    FixtureHttpServer server;
    server.setFallback([](const RecordedRequest&) {
        return FixtureResponse::json(200, QByteArray(R"({"success":true,"message":"Refund requested","data":{"id":3}})"));
    });
    TenantApiService api{HttpHelper(server.baseUrl())};
    const QJsonObject body = tapiJson(R"({"lease_id":34,"requested_amount":83500.5,"reason":"Moving out"})");
    const ApiResponse<QJsonObject> answer = runTask(api.requestDepositRefund(body));
    EXPECT_EQ(server.lastRequest().method, "POST");
    EXPECT_EQ(server.lastRequest().path, "/api/tenant/deposits/me/refund-requests");
    EXPECT_EQ(server.lastRequest().jsonBody(), body);
    EXPECT_EQ(answer.message, std::optional<QString>("Refund requested"));
    ASSERT_TRUE(answer.data.has_value());
    EXPECT_EQ(answer.data->value("id").toInt(), 3);
}

// The second argument selects how the rows are prepared: false for transaction rows, true for
// summary rows. Paging values that are not sent are filled in from the items.
TEST(TenantDeposits, AnswersAreReadIntoPagesOfDeposits)
{
    // No data at all: an empty page that still counts as a success.
    const DepositResponse empty = TenantApiService::depositResponseOf(tapiJson(R"({"message":"ok"})"), false);
    // A missing success flag counts as true here. With no pagination the page is 1 and the limit
    // is the number of items, in this case 0.
    EXPECT_TRUE(empty.success);
    EXPECT_TRUE(empty.items.isEmpty());
    EXPECT_EQ(empty.total, 0);
    EXPECT_EQ(empty.page, 1);
    EXPECT_EQ(empty.limit, 0);
    EXPECT_FALSE(empty.totalHeld.has_value());

    const DepositResponse transactions = TenantApiService::depositResponseOf(
        tapiJson(R"({"success":false,"data":{"data":[{"id":7,"transaction_type":"charge","amount":"1500.50"},3,
                    {"id":8,"amount":"x"}]}})"),
        false);
    // A false flag is carried into the result and does not throw, so callers have to check it.
    EXPECT_FALSE(transactions.success);
    ASSERT_EQ(transactions.items.size(), 2); // the element that is no object is skipped
    EXPECT_EQ(transactions.items[0].depositCode, std::optional<QString>("TXN-7"));
    EXPECT_EQ(transactions.items[0].paidAmount, std::optional<Money>(Money::parse("1500.50")));
    // Unreadable text in a transaction amount reads as zero money and not as a missing amount.
    EXPECT_EQ(transactions.items[1].amount, std::optional<Money>(Money()));
    // Total and limit fall back to the number of items kept, which is 2, and not to the 3 elements
    // in the list.
    EXPECT_EQ(transactions.total, 2);
    EXPECT_EQ(transactions.limit, 2);

    const DepositResponse summary = TenantApiService::depositResponseOf(
        tapiJson(R"({"data":{"data":[{"id":1,"held_deposit":"8000","unpaid_balance":"n/a"}],
                    "pagination":{"total":"7","page":2,"limit":5},"summary":{"total_held":"12000","total_unpaid":null}}})"),
        true);
    ASSERT_EQ(summary.items.size(), 1);
    EXPECT_EQ(summary.items[0].heldDeposit, std::optional<Money>(Money::fromWhole(8000)));
    // Summary rows differ from transaction rows here: "n/a" leaves the field without a value
    // instead of zero.
    EXPECT_FALSE(summary.items[0].unpaidBalance.has_value());
    // Sent pagination wins over the item count: the total is 7, read from text, although this page
    // holds one item.
    EXPECT_EQ(summary.total, 7);
    EXPECT_EQ(summary.page, 2);
    EXPECT_EQ(summary.limit, 5);
    EXPECT_EQ(summary.totalHeld, std::optional<Money>(Money::fromWhole(12000)));
    // A total sent as null is present and zero, whereas an answer without a summary leaves the
    // total without a value, as in the first case.
    EXPECT_EQ(summary.totalUnpaid, std::optional<Money>(Money()));

    // A wrong shape is an error and not an empty page: an object where the list belongs, or a
    // success flag that is text. Both must fail with a text that contains "type error".
    for (const char* wrong : {R"({"data":{"data":{"id":1}}})", R"({"success":"yes","data":{}})"}) {
        const QString failure = tapiFailure([wrong] { TenantApiService::depositResponseOf(tapiJson(wrong), false); });
        EXPECT_TRUE(failure.contains("type error")) << wrong << " " << failure.toStdString();
    }
}

} // namespace
