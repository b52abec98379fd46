/*
 * Drives the payment runs controller without any widgets and checks the requests it sends, the
 * rows it keeps and the messages it raises. A fixture server answers list requests from their own
 * page, limit and status, so the ids in the controller tell which request they came from. Tests
 * start with settled(), which obtains the registered controller and waits for its first load; then
 * they take a step and compare lastQuery() or the request count. Schedule downloads, file names
 * and the static formatters are covered towards the end.
 */
#include "foundation/async.h"
#include "foundation/http/http_helper.h"
#include "foundation/registry.h"
#include "settlements/controllers/payment_runs_controller.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

using RunsQ = QList<QPair<QString, QString>>;
const QString kRunsPath = QStringLiteral("/api/agent/payment-runs");

// Runs numbered from the page over `total` runs; ids tagged by the status asked for.
FixtureResponse runsPage(const RecordedRequest& r, int total, int delayMs = 0)
{
    // The query must carry a limit above zero, because the page count below divides by it.
    const int page = r.queryValue("page").toInt();
    const int limit = r.queryValue("limit").toInt();
    // Ids for "failed" start at 101 and others at 1, while the references stay the same, so the
    // ids alone show which status was answered.
    const int base = r.queryValue("status") == "failed" ? 100 : 0;
    QJsonArray rows;
    // The upper bound cuts the last page short: with 12 runs, page 3 at a limit of 5 covers 11 to
    // 12, two rows. A page past the end yields no rows.
    for (int i = (page - 1) * limit + 1; i <= qMin(total, page * limit); ++i)
        rows.append(QJsonObject{{"id", base + i}, {"run_reference", QString("PR-2025-%1").arg(i, 4, 10, QChar('0'))}});
    // The page count rounds up: (12 + 5 - 1) / 5 gives 3.
    FixtureResponse answer = FixtureResponse::json(
        200, QJsonObject{{"success", true},
                         {"data", QJsonObject{{"data", rows},
                                              {"pagination", QJsonObject{{"page", page}, {"total", total},
                                                                         {"totalPages", (total + limit - 1) / limit}}}}}});
    answer.delayMs = delayMs;
    return answer;
}

// Turns rows into a list that compares in one expectation, order included. A row without a numeric
// id would come out as "0".
QStringList runIds(const QList<QJsonObject>& rows)
{
    QStringList ids;
    for (const QJsonObject& r : rows)
        ids << QString::number(r.value("id").toInt());
    return ids;
}

// Joins the server, the bridge that records messages, and the registered controller. The
// controller pointer stays null until settled() is called.
struct RunsFixture {
    FixtureHttpServer server;
    RecordingUiBridge bridge;
    int total = 12;
    PaymentRunsController* c = nullptr;

    RunsFixture()
    {
        // The handler holds this fixture's address and reads the total when a request arrives, so
        // the fixture must outlive the requests. Paths other than the list, such as a single run,
        // get the 404 unless a test registers them.
        server.setFallback([this](const RecordedRequest& r) {
            if (r.path == kRunsPath)
                return runsPage(r, total);
            return FixtureResponse::json(404, QByteArray(R"({"success":false,"message":"Payment run not found"})"));
        });
        // Set before settled() obtains the controller, since obtaining it is what leads to the
        // first list request.
        HttpHelper::setDefaultBaseUrlForTesting(server.baseUrl());
    }
    // Filters by the exact list path, so requests for one run or its schedule do not disturb the
    // counts.
    QList<RecordedRequest> listRequests() const
    {
        QList<RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.path == kRunsPath)
                out << r;
        return out;
    }
    // Waits for rows as well as for the loading flag, because the flag alone may be down before
    // the first load begins. A total of zero would make this wait fail.
    PaymentRunsController& settled()
    {
        c = &PaymentRunsController::registered();
        EXPECT_TRUE(spinUntil([&] { return !c->isLoading() && !c->paymentRuns().isEmpty(); }));
        return *c;
    }
    // Waits for the list to settle after a step and answers the last query sent.
    RunsQ lastQuery()
    {
        // Needs settled() to have set the pointer. The wait ends at once if the flag is down, so a
        // step that is not awaited has to raise it before returning, or an older query would be
        // read.
        EXPECT_TRUE(spinUntil([&] { return !c->isLoading(); }));
        return listRequests().isEmpty() ? RunsQ{} : listRequests().last().query;
    }
};

TEST(PaymentRunsController, QueriesFollowTheFilters)
{
    RunsFixture f;
    PaymentRunsController& c = f.settled();
    // The query is an ordered list of pairs, so the order of the parameters is checked along with
    // their values.
    EXPECT_EQ(f.listRequests().first().query, (RunsQ{{"page", "1"}, {"limit", "5"}}));
    EXPECT_EQ(runIds(c.paymentRuns()), QStringList({"1", "2", "3", "4", "5"}));

    runTask(c.onStatusChanged("failed"));
    EXPECT_EQ(f.lastQuery(), (RunsQ{{"page", "1"}, {"limit", "5"}, {"status", "failed"}}));
    EXPECT_TRUE(c.hasActiveFilters());
    // "All" stands for no status filter: the parameter is left out rather than sent empty.
    runTask(c.onStatusChanged("All"));
    EXPECT_EQ(f.lastQuery(), (RunsQ{{"page", "1"}, {"limit", "5"}}));

    // Typing stores the text; paging sends it, trimmed; spaces alone send none.
    const int before = int(f.listRequests().size());
    c.onSearchChanged("  PR-2025  ");
    EXPECT_EQ(int(f.listRequests().size()), before);
    // Paging returns without a task to await, so lastQuery() does the waiting. The stored "
    // PR-2025  " goes out as "PR-2025".
    c.goToPage(2);
    EXPECT_EQ(f.lastQuery(), (RunsQ{{"page", "2"}, {"limit", "5"}, {"search", "PR-2025"}}));
    c.onSearchChanged("   ");
    // Submitting a search goes back to page 1, here from page 2.
    runTask(c.onSearchSubmitted());
    EXPECT_EQ(f.lastQuery(), (RunsQ{{"page", "1"}, {"limit", "5"}}));

    c.changeItemsPerPage(20);
    EXPECT_EQ(f.lastQuery(), (RunsQ{{"page", "1"}, {"limit", "20"}}));
    EXPECT_FALSE(c.hasActiveFilters());
}

TEST(PaymentRunsController, PagingStaysWithinThePages)
{
    RunsFixture f;
    PaymentRunsController& c = f.settled();
    const int before = int(f.listRequests().size());
    // Page 1 is current, so neither this step nor pages 0 and 4 may send a request.
    c.previousPage();
    c.goToPage(0);
    c.goToPage(4); // three pages of five
    EXPECT_EQ(int(f.listRequests().size()), before);
    c.nextPage();
    EXPECT_EQ(f.lastQuery(), (RunsQ{{"page", "2"}, {"limit", "5"}}));
    c.goToPage(3);
    // The page is the first pair of the query, so its value alone is enough here.
    EXPECT_EQ(f.lastQuery().first().second, QString("3"));
    const int atEnd = int(f.listRequests().size());
    // Page 3 is the last of 12 runs at five a page, so there is no next page to ask for.
    c.nextPage();
    EXPECT_EQ(int(f.listRequests().size()), atEnd);
    c.previousPage();
    EXPECT_EQ(f.lastQuery().first().second, QString("2"));
}

// "Clear All" is one request that keeps the reference; of overlapping loads the newest answer lands.
TEST(PaymentRunsController, ClearAllSendsOneRequestAndTheNewestAnswerWins)
{
    RunsFixture f;
    PaymentRunsController& c = f.settled();
    // Fixes the day that "Today" resolves to, so the test does not depend on the real date.
    c.setClock([] { return QDate(2026, 3, 18); });
    c.onSearchChanged("PR");
    runTask(c.onStatusChanged("failed"));
    runTask(c.onDateRangeChanged("Today"));
    // Counted after both filters are set, so the difference covers clearAll() alone. Resetting the
    // status and the range in separate loads would give 2.
    const int before = int(f.listRequests().size());
    runTask(c.clearAll());
    EXPECT_EQ(int(f.listRequests().size()) - before, 1);
    EXPECT_EQ(f.listRequests().last().query, (RunsQ{{"page", "1"}, {"limit", "5"}, {"search", "PR"}}));
    // The search text "PR" is still stored and sent, yet it does not count as an active filter;
    // the status and the date range do.
    EXPECT_FALSE(c.hasActiveFilters());

    // A slow answer for "failed" overtaken by "All".
    f.server.setFallback([](const RecordedRequest& r) { return runsPage(r, 12, r.queryValue("status") == "failed" ? 300 : 0); });
    // Started without waiting, because runTask would hold the test until the slow answer had
    // arrived and nothing would overlap.
    fireAndForget(c.onStatusChanged("failed"), "test");
    // Lets the slow request reach the server before the second one is sent, which fixes their
    // order.
    ASSERT_TRUE(f.server.waitForRequests(int(f.server.requestCount()) + 1));
    runTask(c.onStatusChanged("All"));
    ASSERT_TRUE(spinUntil([&] { return !c.isLoading(); }));
    // Ids 101 to 105 would mean that the rows came from the overtaken "failed" answer.
    EXPECT_EQ(runIds(c.paymentRuns()), QStringList({"1", "2", "3", "4", "5"}));
}

// One day, one range name and the dates expected in the query. An empty optional means that the
// parameter must be absent, not blank.
struct PresetCase {
    const char* name;
    QDate today;
    QString range;
    std::optional<QString> from, to;
};

class PaymentRunPreset : public ::testing::TestWithParam<PresetCase> {};

TEST_P(PaymentRunPreset, SendsTheDaysOfTheRange)
{
    const PresetCase& p = GetParam();
    RunsFixture f;
    PaymentRunsController& c = f.settled();
    // The clock is set after the first load, which has no date range, and before the range is
    // chosen, when the day is needed. The lambda keeps its own copy of the date.
    c.setClock([today = p.today] { return today; });
    runTask(c.onDateRangeChanged(p.range));
    RunsQ expected{{"page", "1"}, {"limit", "5"}};
    // The dates are appended in the order the controller sends them, from before to, after page
    // and limit.
    if (p.from)
        expected.append({"date_from", *p.from});
    if (p.to)
        expected.append({"date_to", *p.to});
    EXPECT_EQ(f.lastQuery(), expected);
    // The name is stored as given, even when it matches no preset and adds no dates.
    EXPECT_EQ(c.filters().dateRange, p.range);
}

// Weeks begin on Monday and stop at today: on Monday 16 March both dates are the 16th. Months and
// years run to their last day instead, so 10 February 2028 gives 1 to 29 February. "Last Month" in
// January steps back into the previous year. "Custom" without days and the lower-case "today" send
// no dates. The case names become test names, so GoogleTest requires them to be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    All, PaymentRunPreset,
    ::testing::Values(PresetCase{"today", QDate(2026, 3, 18), "Today", QString("2026-03-18"), QString("2026-03-18")},
                      PresetCase{"weekOnASunday", QDate(2026, 3, 22), "This Week", QString("2026-03-16"), QString("2026-03-22")},
                      PresetCase{"weekOnAMonday", QDate(2026, 3, 16), "This Week", QString("2026-03-16"), QString("2026-03-16")},
                      PresetCase{"leapFebruary", QDate(2028, 2, 10), "This Month", QString("2028-02-01"), QString("2028-02-29")},
                      PresetCase{"lastMonthInJanuary", QDate(2026, 1, 5), "Last Month", QString("2025-12-01"), QString("2025-12-31")},
                      PresetCase{"thisYear", QDate(2026, 7, 1), "This Year", QString("2026-01-01"), QString("2026-12-31")},
                      PresetCase{"allTime", QDate(2026, 7, 1), "All Time", std::nullopt, std::nullopt},
                      PresetCase{"customWithoutDays", QDate(2026, 7, 1), "Custom", std::nullopt, std::nullopt},
                      PresetCase{"caseCounts", QDate(2026, 7, 1), "today", std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PaymentRunsController, CustomRangeSendsItsDays)
{
    RunsFixture f;
    PaymentRunsController& c = f.settled();
    // The days are sent as given, in ISO form, and may span two years.
    runTask(c.onCustomRange(QDate(2025, 11, 3), QDate(2026, 1, 9)));
    EXPECT_EQ(f.lastQuery(), (RunsQ{{"page", "1"}, {"limit", "5"}, {"date_from", "2025-11-03"}, {"date_to", "2026-01-09"}}));
    EXPECT_TRUE(c.hasActiveFilters());
}

TEST(PaymentRunsController, ListFailuresKeepTheRows)
{
    RunsFixture f;
    PaymentRunsController& c = f.settled();
    // One failing answer and the message it must lead to. Both answers have HTTP status 200, so it
    // is the success flag that makes them failures; without a message a default text is shown.
    struct Failure {
        QString status;
        FixtureResponse answer;
        QString shown;
    };
    for (const Failure& step : {Failure{"completed", FixtureResponse::json(200, QByteArray(R"({"success":false})")),
                                        "Failed to load payment runs"},
                                Failure{"processing", FixtureResponse::json(200, QByteArray(R"({"success":false,"message":"Not today"})")),
                                        "Not today"}}) {
        f.server.setFallback([answer = step.answer](const RecordedRequest&) { return answer; });
        // Errors add up in the bridge over the loop, so the second step waits for one more than
        // before; otherwise the first step's message would satisfy it.
        const int shown = int(f.bridge.messages("error").size());
        runTask(c.onStatusChanged(step.status));
        ASSERT_TRUE(spinUntil([&] { return int(f.bridge.messages("error").size()) > shown; }));
        EXPECT_EQ(f.bridge.messages("error").last(), step.shown);
        // Still the rows of the first load: a failure replaces neither with an empty list.
        EXPECT_EQ(runIds(c.paymentRuns()), QStringList({"1", "2", "3", "4", "5"}));
    }
}

// The run shown is the run of the id asked for: a failed load of run 8 never shows run 7.
TEST(PaymentRunsController, TheRunBelongsToItsId)
{
    RunsFixture f;
    // Only run 7 is registered, so asking for run 8 falls through to the 404 of the fixture.
    f.server.on("GET", "/api/agent/payment-runs/7",
                FixtureResponse::json(200, QJsonObject{{"success", true}, {"data", QJsonObject{{"id", 7}, {"run_reference", "PR-7"}}}}));
    PaymentRunsController& c = f.settled();
    runTask(c.fetchPaymentRunById(7));
    ASSERT_TRUE(c.selectedPaymentRun(7).has_value());
    EXPECT_EQ(c.selectedPaymentRun(7)->value("run_reference").toString(), QString("PR-7"));
    // Asking with another id gives nothing, even while run 7 is held.
    EXPECT_FALSE(c.selectedPaymentRun(8).has_value());
    runTask(c.fetchPaymentRunById(8));
    EXPECT_FALSE(c.selectedPaymentRun(8).has_value());
    // Run 7 is gone too: a load for another id drops the held run even when that load fails.
    EXPECT_FALSE(c.selectedPaymentRun(7).has_value());
    ASSERT_TRUE(spinUntil([&] { return !f.bridge.messages("error").isEmpty(); }));
    EXPECT_EQ(f.bridge.messages("error").last(), QString("Payment run not found"));
    EXPECT_FALSE(c.isLoading());
}

TEST(PaymentRunsController, DetailsPageAndDownloadsTabHoldTheirOwn)
{
    RunsFixture f;
    PaymentRunsController& details = f.settled();
    DownloadsPaymentRunsController& tab = DownloadsPaymentRunsController::registered();
    // The tab's controller derives from the details one, so the cast brings both addresses to one
    // type for the comparison.
    EXPECT_NE(static_cast<PaymentRunsController*>(&tab), &details);
    EXPECT_EQ(&DownloadsPaymentRunsController::registered(), &tab);
    ASSERT_TRUE(spinUntil([&] { return !tab.isLoading() && !tab.paymentRuns().isEmpty(); }));
    runTask(details.onStatusChanged("failed"));
    // A filter set on one controller must not leak into the other, which keeps its own filters and
    // rows.
    EXPECT_EQ(tab.filters().status, QString("All"));
    details.clear();
    EXPECT_TRUE(details.paymentRuns().isEmpty());
    EXPECT_FALSE(tab.paymentRuns().isEmpty());
}

// The schedule: the header's name or "payment_run_schedule_<id>", the server's
// message or the status, and one download at a time.
TEST(PaymentRunsController, ScheduleDownload)
{
    RunsFixture f;
    PaymentRunsController& c = f.settled();
    // The tests below rely on the second standard format being PDF, as the ".pdf" names and the
    // "format" parameter confirm.
    const ExportFormat pdf = ExportFormats::standard().at(1);
    // Has no headers, so the file name has to come from the spec: the reference if there is one,
    // otherwise the id.
    HttpResponse bare;
    bare.statusCode = 200;
    EXPECT_EQ(ExportFlow::fileName(bare, PaymentRunsController::scheduleSpec(7), pdf, 1700000000000), QString("payment_run_schedule_7.pdf"));
    // A reference names the whole file: separators, blanks and dots become "_".
    const QList<QPair<QString, QString>> references{{"PR 2025_07 batch", "PR_2025_07_batch.pdf"},
                                                    {"PR 2025/06 batch", "PR_2025_06_batch.pdf"},
                                                    {"..\\runs\\PR-9", "___runs_PR-9.pdf"}};
    // In the last case two dots and a backslash become three underscores in front of "runs", while
    // hyphens are kept and the extension is added after the replacement.
    for (const auto& [reference, file] : references)
        EXPECT_EQ(ExportFlow::fileName(bare, PaymentRunsController::scheduleSpec(7, reference), pdf, 1700000000000), file)
            << reference.toStdString();
    // A name in the header wins over the spec's fallback and is used as it stands, without a
    // second ".pdf".
    HttpResponse named = bare;
    named.headers.append(qMakePair(QByteArray("content-disposition"), QByteArray("attachment; filename=\"payment_schedule_PR-2025-0007.pdf\"")));
    EXPECT_EQ(ExportFlow::fileName(named, PaymentRunsController::scheduleSpec(7), pdf, 1700000000000),
              QString("payment_schedule_PR-2025-0007.pdf"));

    f.server.on("GET", "/api/agent/payment-runs/8", FixtureResponse::json(404, QByteArray(R"({"success":false,"message":"Payment run not found"})")));
    EXPECT_FALSE(runTask(c.downloadSchedule(8, pdf)));
    EXPECT_EQ(f.bridge.messages("error").last(), QString("Payment run not found"));
    // An HTML body holds no message to show, so the text falls back to the status code.
    f.server.on("GET", "/api/agent/payment-runs/9", FixtureResponse::text(500, "<html>down</html>", "text/html"));
    EXPECT_FALSE(runTask(c.downloadSchedule(9, pdf)));
    EXPECT_EQ(f.bridge.messages("error").last(), QString("Failed to download file (500)"));

    FixtureResponse file = FixtureResponse::text(200, "%PDF-1.4", "application/pdf");
    // Keeps the first download in flight long enough for the second attempt to meet it.
    file.delayMs = 200;
    f.server.on("GET", "/api/agent/payment-runs/7", file);
    const int asked = int(f.server.requestCount());
    // Starts as true so that the false expected at the end has to come from the finished download.
    bool saved = true;
    // The values are passed as parameters because a coroutine copies those into its frame.
    // Captures would live in the temporary lambda, which is gone once this statement ends while
    // the download is still suspended.
    fireAndForget([](PaymentRunsController* c, ExportFormat format, bool* saved) -> QCoro::Task<void> {
        *saved = co_await c->downloadSchedule(7, format);
    }(&c, pdf, &saved), "test");
    ASSERT_TRUE(spinUntil([&] { return c.isDownloading(); }));
    // Refused at once while the first download runs; the count below confirms that it sent
    // nothing.
    EXPECT_FALSE(runTask(c.downloadSchedule(7, pdf)));
    ASSERT_TRUE(spinUntil([&] { return !c.isDownloading(); }, 3000));
    EXPECT_EQ(int(f.server.requestCount()) - asked, 1);
    EXPECT_EQ(f.server.lastRequest().query, (RunsQ{{"download", "true"}, {"format", "pdf"}}));
    // No folder chosen: nothing saved.
    EXPECT_FALSE(saved);
    // The bridge records the suggested name even though no folder was chosen, so the offer was
    // made and only the saving did not happen.
    EXPECT_TRUE(f.bridge.messages("save").last().startsWith("payment_run_schedule_7")) << f.bridge.messages("save").last().toStdString();
}

TEST(PaymentRunsFormat, AmountsDatesAndColours)
{
    // Null, undefined and non-numeric text count as zero. Numeric strings are accepted, decimals
    // round to two places (12345.678 gives 12,345.68), and the minus sign stands before the
    // currency.
    const QList<QPair<QJsonValue, QString>> amounts{{QJsonValue(), "KSh 0.00"},
                                                    {QJsonValue(QJsonValue::Undefined), "KSh 0.00"},
                                                    {QJsonValue("abc"), "KSh 0.00"},
                                                    {QJsonValue(1500), "KSh 1,500.00"},
                                                    {QJsonValue("12345.678"), "KSh 12,345.68"},
                                                    {QJsonValue(1234567.891), "KSh 1,234,567.89"},
                                                    {QJsonValue(-250.5), "-KSh 250.50"}};
    for (const auto& [value, text] : amounts)
        EXPECT_EQ(PaymentRunsController::formatAmount(value), text) << text.toStdString();

    // The day is taken as written: 23:30Z stays on 31 December, where a shift to a zone one hour
    // ahead would give 01/01/2025. Text that is not a date comes back unchanged.
    const QList<QPair<std::optional<QString>, QString>> dates{{std::nullopt, "N/A"},
                                                              {QString("2024-03-05"), "05/03/2024"},
                                                              {QString("2024-12-31T23:30:00Z"), "31/12/2024"},
                                                              {QString("2024-12-31T23:30:00"), "31/12/2024"},
                                                              {QString("not a date"), "not a date"}};
    for (const auto& [value, text] : dates)
        EXPECT_EQ(PaymentRunsController::formatDate(value), text) << text.toStdString();

    // Case is ignored, and a pending or empty status gives grey.
    const QList<QPair<QString, QString>> colours{{"completed", "green"}, {"PROCESSING", "orange"}, {"Failed", "red"},
                                                 {"pending", "grey"},   {"", "grey"}};
    for (const auto& [status, colour] : colours)
        EXPECT_EQ(PaymentRunsController::getStatusColor(status), colour) << status.toStdString();
}

} // namespace
