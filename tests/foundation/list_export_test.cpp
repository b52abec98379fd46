/*
 * Takes ExportFlow from the request to the saved file and reads back what the user was shown. The
 * flow fetches through HttpHelper, or through a function given to runFetched, then judges the
 * status, asks for a path and writes the file. The UI bridge is not handed to the flow: it is
 * enough that one exists while the flow runs, so it is created before the run. The specs differ in
 * how they name the file and word their failures, and the tests compare the titles, texts and
 * return value each of them leads to.
 */
#include "foundation/app_exception.h"
#include "foundation/http/http_helper.h"
#include "foundation/http/http_response.h"
#include "foundation/list/export_flow.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
// Answers the save dialog with a path in the test's folder.
class SavingBridge : public RecordingUiBridge {
public:
    // The folder to answer with; without one the dialog counts as cancelled.
    std::optional<QString> answer;
    QString askedName;
    int asked = 0;
    bool overlayUpWhenAsked = false;
    QCoro::Task<std::optional<QString>> getSaveFileName(QString, QString suggestedName, QString) override
    {
        ++asked;
        // Looked up at the moment of the question, since later entries would change what is last.
        // The overlay counts as up when the latest entry is "loading" with nothing recorded after
        // it. The check for an empty list comes first because last() must not be called on one.
        overlayUpWhenAsked = !shown.isEmpty() && shown.last().kind == "loading";
        askedName = suggestedName;
        if (!answer)
            co_return std::nullopt;
        // The suggested name has no extension, so this path has none either, and the flow has to
        // add it before writing.
        co_return *answer + "/" + suggestedName;
    }
};

// A list export whose failures are put together from parts: a failing status 500 reads
// errorPrefix, then statusErrorPrefix, then the number, which gives "Failed to export
// transactions: Failed to download balances: 500".
ExportSpec balancesSpec()
{
    ExportSpec spec;
    spec.path = "/api/agent/banking/balances";
    spec.fixedQuery = {{"download", "true"}};
    spec.fileStem = "Bank_Transactions_";
    spec.successText = "Export downloaded successfully.";
    spec.errorPrefix = "Failed to export transactions: ";
    spec.statusErrorPrefix = "Failed to download balances: ";
    spec.logText = "Error exporting transactions: ";
    return spec;
}

// The page and the limit describe the screen, not the export, and the start date is an invalid
// QVariant. Of these five entries two should therefore reach the server.
const QueryParams kFilters = {{"page", 3},          {"limit", 20}, {"account_id", 12},
                              {"transaction_type", "credit"}, {"start_date", QVariant()}};

// Looks a standard format up by its value. An unknown value gives a default-made ExportFormat
// instead of a failure, so a misspelt one shows up only in the checks that follow.
ExportFormat format(const QString& value)
{
    for (const ExportFormat& f : ExportFormats::standard())
        if (f.value == value)
            return f;
    return {};
}
}

TEST(ExportFlow, SavesEveryMatchingRowUnderTheSanitisedServerName)
{
    FixtureHttpServer server;
    FixtureResponse file = FixtureResponse::text(200, "PK-bytes", "application/octet-stream");
    // The name sent by the server carries folders and an extension. Only "evil" may be left of it
    // in the suggestion, so that the file lands in the chosen folder.
    file.headers.append(QPair<QByteArray, QByteArray>("Content-Disposition", "attachment; filename=\"../../evil.xlsx\""));
    server.on("GET", "/api/agent/banking/balances", file);
    HttpHelper http(server.baseUrl());
    SavingBridge ui;
    const QString dir = testDataDir();
    ui.answer = dir;
    ExportFlow flow(&http);

    EXPECT_TRUE(runTask(flow.run(balancesSpec(), format("excel"), kFilters)));
    ASSERT_EQ(server.requestCount(), 1);
    const RecordedRequest q = server.lastRequest();
    const QList<QPair<QString, QString>> expected = {
        {"download", "true"}, {"format", "excel"}, {"account_id", "12"}, {"transaction_type", "credit"}};
    // Compares the whole list, order included: the fixed query first, then the format, then the
    // remaining filters. An extra or doubled parameter fails as well.
    EXPECT_EQ(q.query, expected);
    EXPECT_FALSE(q.hasQueryKey("page"));
    EXPECT_FALSE(q.hasQueryKey("limit"));
    // The save dialog suggests the base name; the extension is added to the chosen path.
    EXPECT_TRUE(QRegularExpression("^evil-\\d+$").match(ui.askedName).hasMatch()) << ui.askedName.toStdString();
    // The name comes from what the dialog was asked, because the number at its end is not known
    // beforehand.
    QFile saved(dir + "/" + ui.askedName + ".xlsx");
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "PK-bytes");
    // This is where the file would lie if the server's name were simply joined to the folder.
    EXPECT_FALSE(QFileInfo::exists(dir + "/../../evil.xlsx"));
    EXPECT_EQ(ui.messages("loading"), QStringList{"Preparing export..."});
    EXPECT_TRUE(ui.messages("success").contains("Export downloaded successfully."));
    EXPECT_EQ(ui.count("error"), 0);
    EXPECT_FALSE(flow.isBusy());
}

TEST(ExportFlow, OnlyASavedFileCountsAsSuccess)
{
    FixtureHttpServer server;
    server.on("GET", "/api/agent/banking/balances", FixtureResponse::text(200, "a,b\n1,2\n", "text/csv"));
    HttpHelper http(server.baseUrl());
    struct Case {
        const char* name;
        // Without a value the save dialog is cancelled, which must give neither a success nor an
        // error message.
        std::optional<QString> saveDir;
        bool saved;
        QString error;
    };
    const Case cases[] = {
        {"cancelled save dialog", std::nullopt, false, {}},
        {"unwritable folder", testDataDir() + "/missing/folder", false,
         "Failed to export transactions: Failed to download file: "},
        {"written file", testDataDir(), true, {}},
    };
    // The answer has no Content-Disposition, so the suggested name ends in two numbers: one that
    // belongs to the flow's own file name, and the one that is also put after a server's name, as
    // in "evil-" followed by digits.
    for (const Case& c : cases) {
        SavingBridge ui;
        ui.answer = c.saveDir;
        ExportFlow flow(&http);
        EXPECT_EQ(runTask(flow.run(balancesSpec(), format("csv"), {})), c.saved) << c.name;
        EXPECT_EQ(ui.messages("success").contains("Export downloaded successfully."), c.saved) << c.name;
        const QStringList errors = ui.messages("error");
        if (c.error.isEmpty()) {
            EXPECT_TRUE(errors.isEmpty()) << c.name;
        } else {
            ASSERT_EQ(errors.size(), 1) << c.name;
            // Just the start is compared, as the reason that follows it is left open here.
            EXPECT_TRUE(errors.first().startsWith(c.error)) << errors.first().toStdString();
        }
        // Without Content-Disposition the file is named from the stem and format.
        EXPECT_TRUE(QRegularExpression("^Bank_Transactions_\\d+-\\d+$").match(ui.askedName).hasMatch())
            << ui.askedName.toStdString();
    }
}

TEST(ExportFlow, AFailingStatusIsReportedAndASecondPressWhileBusySendsNothing)
{
    FixtureHttpServer server;
    FixtureResponse failing = FixtureResponse::json(500, QByteArray("{}"));
    // Keeps the first run busy long enough for the second press to fall into it.
    failing.delayMs = 300;
    server.on("GET", "/api/agent/banking/balances", failing);
    HttpHelper http(server.baseUrl());
    SavingBridge ui;
    ui.answer = testDataDir();
    ExportFlow flow(&http);
    auto first = flow.run(balancesSpec(), format("pdf"), kFilters);
    // Waits until the request has arrived, so that the first run is certainly in its fetch when
    // the second one starts.
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_TRUE(flow.isBusy());
    EXPECT_FALSE(runTask(flow.run(balancesSpec(), format("pdf"), kFilters)));
    // The first run ends after the second was turned away, and it is false for another reason: the
    // status 500. The single request and the single error message below show that the second press
    // left no trace.
    EXPECT_FALSE(runTask(std::move(first)));
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_EQ(ui.messages("error"), QStringList{"Failed to export transactions: Failed to download balances: 500"});
    EXPECT_GE(ui.count("hideLoading"), 1);
    // A failing status ends the run before the user is asked for a path.
    EXPECT_EQ(ui.asked, 0);
    EXPECT_FALSE(flow.isBusy());
}

// A list that words a failing answer itself and names the file from the answer.
TEST(ExportFlow, AListsOwnStatusTextTitleAndName)
{
    FixtureHttpServer server;
    HttpHelper http(server.baseUrl());
    ExportSpec spec;
    spec.path = "/api/agent/properties/export";
    spec.errorPrefix = "Failed to download properties: ";
    spec.errorTitle = "Download Error";
    // The list's own wording replaces the text put together from the prefixes: the user sees
    // "refused with 404" without errorPrefix in front.
    spec.statusText = [](const HttpResponse& r) { return QStringLiteral("refused with %1").arg(r.statusCode); };
    spec.statusErrorTitle = "Error";
    // For the header value "csv" this gives "units-csv.csv". The dialog is then asked for
    // "units-csv-" with a number, the extension being taken off.
    spec.nameFor = [](const HttpResponse& r) { return QStringLiteral("units-") + QString::fromUtf8(r.header("X-Kind")) + ".csv"; };
    struct Case {
        const char* name;
        FixtureResponse answer;
        QString title, error, asked;
    };
    // Carries both the header that nameFor reads and a file name of the server's own, so the test
    // shows which of the two is used.
    FixtureResponse named = FixtureResponse::text(200, "a,b\n", "text/csv");
    named.headers.append(QPair<QByteArray, QByteArray>("X-Kind", "csv"));
    named.headers.append(QPair<QByteArray, QByteArray>("Content-Disposition", "attachment; filename=\"server.csv\""));
    const Case cases[] = {
        {"refused answer", FixtureResponse::json(404, QByteArray("{}")), "Error", "refused with 404", {}},
        {"saved file", named, {}, {}, "units-csv"},
    };
    for (const Case& c : cases) {
        // The path is the same in both rounds, so this has to replace the answer of the round
        // before.
        server.on("GET", "/api/agent/properties/export", c.answer);
        SavingBridge ui;
        ui.answer = testDataDir();
        ExportFlow flow(&http);
        EXPECT_EQ(runTask(flow.run(spec, format("csv"), {})), c.error.isEmpty()) << c.name;
        if (c.error.isEmpty()) {
            EXPECT_EQ(ui.count("error"), 0) << c.name;
            // The list's name wins over the answer's own; the save helper stamps it once.
            EXPECT_TRUE(ui.askedName.startsWith(c.asked + "-")) << ui.askedName.toStdString();
        } else {
            ASSERT_EQ(ui.count("error"), 1) << c.name;
            // The error must be the last thing shown, so the overlay has to be taken down before
            // it and not after.
            EXPECT_EQ(ui.shown.last().title, c.title);
            EXPECT_EQ(ui.shown.last().message, c.error);
            EXPECT_EQ(ui.asked, 0);
        }
    }
}

TEST(ExportFlow, AFailureWithoutATextShowsTheFlowsOwnFallback)
{
    HttpHelper http(QStringLiteral("http://127.0.0.1:1"));
    SavingBridge ui;
    ExportFlow flow(&http);
    // The co_return after the throw is never reached, but it makes the lambda a coroutine. Without
    // it the exception would be thrown at the call itself and not when the flow awaits the answer.
    const ExportFlow::Fetch silent = []() -> QCoro::Task<HttpResponse> {
        throw AppException(QString());
        co_return HttpResponse{};
    };
    struct Case {
        const char* fallback;
        const char* shown;
    } cases[] = {
        {"Failed to export cash transactions", "Failed to export cash transactions"},
        {"", "An unexpected error occurred."},
    };
    for (const Case& c : cases) {
        // The bridge serves both cases, so the entries of the first are removed before the second
        // is counted.
        ui.shown.clear();
        ExportSpec spec;
        spec.fileStem = "Cash_Ledger_";
        spec.errorFallback = c.fallback;
        EXPECT_FALSE(runTask(flow.runFetched(spec, format("csv"), silent)));
        // Polls for the message, so the test does not rely on its being there the moment runTask
        // returns.
        ASSERT_TRUE(spinUntil([&] { return ui.count("error") == 1; }));
        EXPECT_EQ(ui.messages("error"), QStringList{c.shown});
    }
}

// Fixes the order as well as the content, since the formats are compared by position.
TEST(ExportFlow, StandardFormats)
{
    const QList<QStringList> expected = {
        {"Excel (.xlsx)", "excel", "xlsx"}, {"PDF Document (.pdf)", "pdf", "pdf"}, {"CSV File (.csv)", "csv", "csv"}};
    ASSERT_EQ(ExportFormats::standard().size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const ExportFormat& f = ExportFormats::standard().at(i);
        EXPECT_EQ((QStringList{f.label, f.value, f.extension}), expected.at(i));
    }
}

TEST(ExportFlow, NamedFormatsAndTheFileDownloadSpec)
{
    const QList<QStringList> expected = {{"Excel", "excel", "xlsx"}, {"PDF", "pdf", "pdf"}, {"CSV", "csv", "csv"}};
    // Guards the at(i) calls below, and shows that index 2, used for the downloads further down,
    // is CSV.
    ASSERT_EQ(ExportFormats::named().size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const ExportFormat& f = ExportFormats::named().at(i);
        EXPECT_EQ((QStringList{f.label, f.value, f.extension}), expected.at(i));
    }
    // The file the back end makes: refusals in its own words under "Error", failures under "Download Error".
    HttpHelper http(QStringLiteral("http://127.0.0.1:1"));
    SavingBridge ui;
    ExportFlow flow(&http);
    const ExportSpec spec = ExportSpec::fileDownload("ledger", "Failed to download ledger: ", "Ledger download failed: ");
    EXPECT_EQ(spec.loadingText, "Preparing download...");
    // A JSON body with a message is shown in its own words. "<html>" is no JSON, so the text falls
    // back to one that holds the status, "Failed to download file (500)".
    const struct {
        int status;
        QByteArray body;
        QString shown;
    } cases[] = {{404, R"({"message":"No such ledger"})", "No such ledger"}, {500, "<html>", "Failed to download file (500)"}};
    for (const auto& c : cases) {
        // The status and the body are captures, which live in the lambda object and not in the
        // coroutine frame. The Fetch therefore has to outlive the run, which it does because
        // runTask finishes within the same round.
        const ExportFlow::Fetch refused = [status = c.status, body = c.body]() -> QCoro::Task<HttpResponse> {
            HttpResponse r;
            r.statusCode = status;
            r.body = body;
            co_return r;
        };
        ui.shown.clear();
        EXPECT_FALSE(runTask(flow.runFetched(spec, ExportFormats::named().at(2), refused)));
        ASSERT_TRUE(spinUntil([&] { return ui.count("error") == 1; }));
        EXPECT_EQ(ui.messages("error"), QStringList{c.shown});
        EXPECT_EQ(ui.shown.last().title, "Error");
        EXPECT_TRUE(ui.messages("loading").contains("Preparing download..."));
    }
    const ExportFlow::Fetch thrown = []() -> QCoro::Task<HttpResponse> {
        throw AppException("Connection lost");
        co_return HttpResponse{};
    };
    ui.shown.clear();
    EXPECT_FALSE(runTask(flow.runFetched(spec, ExportFormats::named().at(2), thrown)));
    ASSERT_TRUE(spinUntil([&] { return ui.count("error") == 1; }));
    // A failure that was thrown takes errorTitle and errorPrefix, while the refused answers above
    // came under "Error" and without the prefix.
    EXPECT_EQ(ui.shown.last().title, "Download Error");
    EXPECT_EQ(ui.messages("error").last(), "Failed to download ledger: Connection lost");
    // Without a name from the answer the file is the stem, stamped once by the save helper.
    EXPECT_EQ(ExportFlow::fileName(HttpResponse{}, spec, ExportFormats::named().at(2), 1234), "ledger.csv");
}

TEST(ExportFlow, AFileDownloadKeepsItsOverlayThroughTheSaveDialog)
{
    // Supplies a good answer without a server, so that the cases differ in their spec and in the
    // dialog's outcome alone.
    const ExportFlow::Fetch answered = []() -> QCoro::Task<HttpResponse> {
        HttpResponse r;
        r.statusCode = 200;
        r.body = "a,b\n";
        co_return r;
    };
    HttpHelper http(QStringLiteral("http://127.0.0.1:1"));
    const struct {
        const char* name;
        ExportSpec spec;
        bool upWhenAsked;
    } cases[] = {{"file download", ExportSpec::fileDownload("ledger", "Failed: ", "Failed: "), true},
                 {"list export", balancesSpec(), false}};
    for (const auto& c : cases) {
        // Both endings are run, because a cancelled dialog leaves the flow by another path than a
        // written file, and the overlay must be hidden on each.
        for (const bool saves : {true, false}) {
            SavingBridge ui;
            if (saves)
                ui.answer = testDataDir();
            ExportFlow flow(&http);
            EXPECT_EQ(runTask(flow.runFetched(c.spec, ExportFormats::named().at(2), answered)), saves) << c.name;
            EXPECT_EQ(ui.asked, 1) << c.name;
            EXPECT_EQ(ui.overlayUpWhenAsked, c.upWhenAsked) << c.name;
            // Saved or not, nothing is left under a spinner.
            ASSERT_FALSE(ui.shown.isEmpty());
            EXPECT_GE(ui.count("hideLoading"), 1) << c.name;
            EXPECT_EQ(ui.shown.first().kind, "loading") << c.name;
        }
    }
}

// A failing status may carry a title of its own; a failure may show as it prints.
TEST(ExportFlow, StatusFailuresTakeTheirOwnTitleAndRawTextsStayAsTheyPrint)
{
    HttpHelper http(QStringLiteral("http://127.0.0.1:1"));
    SavingBridge ui;
    ExportFlow flow(&http);
    ExportSpec spec;
    spec.fileStem = "rows";
    spec.errorPrefix = "Failed to download rows: ";
    spec.errorTitle = "Download Error";
    // Takes the user's text from the message in the body. The status prefix and suffix set below
    // do not show up in this test, because the body has such a message.
    spec.statusMessageFromBody = true;
    spec.statusErrorPrefix = "Failed to download file (";
    spec.statusErrorSuffix = ")";
    spec.statusErrorTitle = "Error";
    // The thrown text keeps the "Exception: " with which it prints; in the file download test the
    // same exception is shown as plain "Connection lost" after the prefix.
    spec.rawFailureText = true;
    const ExportFlow::Fetch refused = []() -> QCoro::Task<HttpResponse> {
        HttpResponse r;
        r.statusCode = 404;
        r.body = R"({"message":"Nothing to export"})";
        co_return r;
    };
    EXPECT_FALSE(runTask(flow.runFetched(spec, format("csv"), refused)));
    ASSERT_TRUE(spinUntil([&] { return ui.count("error") == 1; }));
    EXPECT_EQ(ui.shown.last().title, "Error");
    EXPECT_EQ(ui.messages("error").last(), "Nothing to export");
    const ExportFlow::Fetch thrown = []() -> QCoro::Task<HttpResponse> {
        throw AppException("Connection lost");
        co_return HttpResponse{};
    };
    EXPECT_FALSE(runTask(flow.runFetched(spec, format("csv"), thrown)));
    // The bridge was not cleared after the refused answer, so the second error brings the count to
    // 2.
    ASSERT_TRUE(spinUntil([&] { return ui.count("error") == 2; }));
    EXPECT_EQ(ui.shown.last().title, "Download Error");
    EXPECT_EQ(ui.messages("error").last(), "Failed to download rows: Exception: Connection lost");
}
