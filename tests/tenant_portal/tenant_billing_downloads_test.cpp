/*
 * Drives the receipt and statement downloads through their steps: confirmation or format choice,
 * request, save and message. The fixture serves the answers, while a recording bridge supplies the
 * confirmation and the save folder and logs what was shown, so a test sets those before it starts
 * a flow. Saved files land in a temporary folder. A flow that waits for a dialog or a slow answer
 * is started as a task, left open while the test acts, and then run to its end.
 */
#include "foundation/async.h"
#include "foundation/registry.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "tenant_portal/api/tenant_api_service.h"
#include "tenant_portal/controllers/tenant_billing_controller.h"
#include "tenant_portal/screens/tenant_billing_downloads.h"
#include "tenant_portal/screens/tenant_billing_section_screen.h"
#include "ui/list/export_format_chooser.h"
#include "ui/ui_test_helpers.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kReceiptPath = QStringLiteral("/api/tenant/billing/payments/42/receipt");
const QString kStatementPath = QStringLiteral("/api/tenant/billing/account-statement");

FixtureResponse tbdFile(const QByteArray& disposition, const QByteArray& body = "%PDF-1.4 receipt")
{
    FixtureResponse r;
    r.status = 200;
    r.body = body;
    // The generic content type says nothing about the format, so the .pdf and .csv endings in the
    // expected names cannot come from it.
    r.headers = {{"Content-Type", "application/octet-stream"}};
    // With an empty value the header is left out altogether, which is how the fallback name gets
    // tested.
    if (!disposition.isEmpty())
        r.headers.append({"Content-Disposition", disposition});
    return r;
}

class TenantBillingDownloadsTest : public ::testing::Test {
protected:
    TenantBillingDownloadsTest() : window("/tenant/payments", 1280)
    {
        Registry::instance().put(new TenantApiService(HttpHelper(server.baseUrl())));
        server.on("GET", "/api/tenant/billing/payments", FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"data":[]}})")));
        server.on("GET", kStatementPath, FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"data":[]}})")));
        ui.saveFolder = dir.path();
        c = &TenantBillingController::registered();
    }
    int receipts() const
    {
        int n = 0;
        for (const RecordedRequest& r : server.requests())
            n += r.path == kReceiptPath;
        return n;
    }
    // Runs the receipt flow for payment 42 to its end.
    void receipt(QJsonObject row = {{"id", 42}, {"payment_reference", "SGK4H7Q2LM"}})
    {
        runTask(TenantBillingDownloads::downloadReceipt(window.window.get(), c, row));
    }
    QStringList saved() const { return QDir(dir.path()).entryList(QDir::Files); }

    FixtureHttpServer server;
    RecordingUiBridge ui;
    PageWindow window;
    QTemporaryDir dir;
    TenantBillingController* c = nullptr;
};

TEST_F(TenantBillingDownloadsTest, ReceiptNamesComeFromTheHeaderOrTheFallback)
{
    // A run of digits is expected before the extension, so receipt-RCP-42.pdf is saved as
    // receipt-RCP-42-, then digits, then .pdf.
    const struct {
        QByteArray disposition;
        QString pattern;
    } cases[] = {
        {"", R"(^payment_receipt_42-\d+\.pdf$)"},
        {R"(attachment; filename="receipt-RCP-42.pdf")", R"(^receipt-RCP-42-\d+\.pdf$)"},
        // A bad escape in filename* falls back to the plain name.
        {R"(attachment; filename="plain-42.pdf"; filename*=UTF-8''bad%E0%A4%A.pdf)", R"(^plain-42-\d+\.pdf$)"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.disposition.toStdString());
        server.on("GET", kReceiptPath, tbdFile(k.disposition));
        // Clears the log so that the counts below belong to one case; the saved files are kept,
        // and the three cases must end with three separate files.
        ui.shown.clear();
        receipt();
        ASSERT_EQ(ui.count("save"), 1);
        const QStringList names = ui.messages("success");
        ASSERT_EQ(names.size(), 1);
        const QString name = names.first().mid(QString("Downloaded ").size());
        EXPECT_TRUE(QRegularExpression(k.pattern).match(name).hasMatch()) << name.toStdString();
        EXPECT_TRUE(saved().contains(name));
        ASSERT_EQ(ui.messages("confirm").size(), 1);
        EXPECT_TRUE(ui.messages("confirm").first().startsWith("Payment: SGK4H7Q2LM"));
        EXPECT_EQ(ui.shown.first().title, "Download Payment Receipt");
        EXPECT_TRUE(ui.messages("loading").contains("Preparing receipt..."));
        EXPECT_GE(ui.count("hideLoading"), 1);
    }
    EXPECT_EQ(server.lastRequest().queryValue("format"), "pdf");
    EXPECT_EQ(saved().size(), 3);
}

TEST_F(TenantBillingDownloadsTest, RefusalsAndFailuresAreShownAndNothingIsSaved)
{
    const struct {
        const char* name;
        // An HTML body is not shown to the user and the message is made from the status, 500 in
        // brackets; a JSON body supplies its own message.
        FixtureResponse answer;
        QString message;
        QString title;
    } cases[] = {
        {"HTML 500", FixtureResponse::text(500, "<html>Server Error</html>", "text/html"), "Failed to download file (500)",
         "Error"},
        {"JSON message", FixtureResponse::json(404, QByteArray(R"({"success":false,"message":"Payment not found"})")),
         "Payment not found", "Error"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        server.on("GET", kReceiptPath, k.answer);
        ui.shown.clear();
        receipt();
        ASSERT_EQ(ui.messages("error"), QStringList({k.message}));
        for (const auto& s : ui.shown) {
            if (s.kind == "error") {
                EXPECT_EQ(s.title, k.title);
            }
        }
        EXPECT_EQ(ui.count("save"), 0);
    }
    EXPECT_TRUE(saved().isEmpty());
}

TEST(TenantBillingDownloads, ARequestThatFailsIsReportedUnderDownloadError)
{
    // Nothing listens there: the request fails outright.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // The system picks a free port; it has to be read before close(), after which serverPort()
    // gives 0. The service is then aimed at a port that was just released.
    const QString url = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    Registry::instance().put(new TenantApiService(HttpHelper(url)));
    RecordingUiBridge ui;
    PageWindow window("/tenant/payments", 1280);
    TenantBillingController* c = &TenantBillingController::registered();
    runTask(TenantBillingDownloads::downloadReceipt(window.window.get(), c, {{"id", 42}}));
    ASSERT_EQ(ui.count("error"), 1);
    // Just the start is compared, as the rest depends on the network error. With no HTTP answer
    // the title is Download Error, where an error status gives Error.
    EXPECT_TRUE(ui.messages("error").first().startsWith("Failed to download payment receipt: "));
    EXPECT_EQ(ui.shown.last().title, "Download Error");
    EXPECT_EQ(ui.count("save"), 0);
    EXPECT_GE(ui.count("hideLoading"), 1);
}

TEST_F(TenantBillingDownloadsTest, NoIdADeclinedConfirmationOrACancelledSaveEndQuietly)
{
    server.on("GET", kReceiptPath, tbdFile(""));
    // The null value makes a row with no id key; the other two are text that is no number and a
    // number that is not whole. The error must come before the confirmation is asked.
    for (const QJsonValue& id : {QJsonValue(), QJsonValue("4x"), QJsonValue(4.5)}) {
        ui.shown.clear();
        QJsonObject row{{"payment_code", "PAY-1"}};
        if (!id.isNull())
            row.insert("id", id);
        receipt(row);
        EXPECT_EQ(ui.messages("error"), QStringList({"Payment ID is missing for this row."}));
        EXPECT_EQ(ui.shown.last().title, "Download Error");
        EXPECT_EQ(ui.count("confirm"), 0);
    }
    // A refusal and a missing answer must both stop the flow before the request, hence no
    // receipts.
    for (const std::optional<bool> answer : {std::optional<bool>(false), std::optional<bool>()}) {
        ui.confirmAnswer = answer;
        receipt();
    }
    EXPECT_EQ(receipts(), 0);
    ui.confirmAnswer = true;
    // Without a folder the save counts as cancelled. The file has been fetched by then, so one
    // request is expected, but neither an error nor a success message.
    ui.saveFolder.reset();
    ui.shown.clear();
    receipt();
    EXPECT_EQ(receipts(), 1);
    EXPECT_EQ(ui.count("error") + ui.count("success"), 0);
    EXPECT_TRUE(saved().isEmpty());
}

TEST_F(TenantBillingDownloadsTest, ADoublePressGivesOneRequest)
{
    // The 200 ms keep the first download running while the second is called, and the wait for its
    // request makes sure of the overlap. The second must finish without a request or a save of its
    // own.
    FixtureResponse slow = tbdFile("");
    slow.delayMs = 200;
    server.on("GET", kReceiptPath, slow);
    auto first = TenantBillingDownloads::downloadReceipt(window.window.get(), c, {{"id", 42}});
    ASSERT_TRUE(spinUntil([&] { return receipts() == 1; }));
    runTask(TenantBillingDownloads::downloadReceipt(window.window.get(), c, {{"id", 42}}));
    runTask(std::move(first));
    EXPECT_EQ(receipts(), 1);
    EXPECT_EQ(ui.count("save"), 1);
}

TEST_F(TenantBillingDownloadsTest, TheStatementChooserListsTheAppliedFiltersAndCsvSavesACsv)
{
    runTask(c->applyAccountFilters({QString("  rent "), QString("late_fee"), QString("2025-03-01"), QString()}));
    server.on("GET", kStatementPath, [](const RecordedRequest& r) {
        // The list and the download share one path, so the handler tells them apart by the
        // download key.
        if (r.queryValue("download") != "true")
            return FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"data":[]}})"));
        return tbdFile("", "date,entry_type\n");
    });
    auto flow = TenantBillingDownloads::downloadStatement(window.window.get(), c);
    ExportFormatChooser* chooser = nullptr;
    // The flow is paused on the chooser and cannot be run to its end yet, so the test spins until
    // the dialog is on top and keeps the pointer it found.
    ASSERT_TRUE(spinUntil([&] { return (chooser = window.top<ExportFormatChooser>()) != nullptr; }));
    QStringList values;
    for (QLabel* l : chooser->findChildren<QLabel*>("appliedFilterValue"))
        values << l->text();
    EXPECT_EQ(values.size(), 3);
    // The search is shown trimmed and the entry type in readable form, though late_fee is what
    // gets sent. The blank end date is not listed, which leaves three values.
    EXPECT_EQ(values.join("|"), "rent|Late Fee|2025-03-01");
    QStringList formats;
    for (int i = 0; i < chooser->formatBox()->count(); ++i)
        formats << chooser->formatBox()->itemText(i);
    EXPECT_EQ(formats, QStringList({"Excel", "PDF", "CSV"}));
    EXPECT_EQ(chooser->formatBox()->currentIndex(), 0);
    // Excel is chosen at first, so moving to index 2 proves that the format sent comes from the
    // box.
    chooser->formatBox()->setCurrentIndex(2);
    chooser->findChild<QPushButton*>("downloadNowButton")->click();
    runTask(std::move(flow));
    const RecordedRequest sent = server.lastRequest();
    EXPECT_EQ(sent.queryValue("download"), "true");
    EXPECT_EQ(sent.queryValue("format"), "csv");
    EXPECT_EQ(sent.queryValue("search"), "rent");
    EXPECT_EQ(sent.queryValue("entry_type"), "late_fee");
    EXPECT_FALSE(sent.hasQueryKey("page"));
    EXPECT_TRUE(ui.messages("loading").contains("Preparing download..."));
    const QStringList names = ui.messages("success");
    ASSERT_EQ(names.size(), 1);
    const QString name = names.first().mid(QString("Downloaded ").size());
    EXPECT_TRUE(QRegularExpression(R"(^tenant_account_statement-\d+\.csv$)").match(name).hasMatch()) << name.toStdString();
    EXPECT_TRUE(saved().contains(name));

    // Without filters the chooser says so.
    runTask(c->applyAccountFilters({}));
    auto again = TenantBillingDownloads::downloadStatement(window.window.get(), c);
    ASSERT_TRUE(spinUntil([&] { return (chooser = window.top<ExportFormatChooser>()) != nullptr; }));
    auto* none = chooser->findChild<QLabel*>("noFiltersText");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->text(), "No filters applied (all matching records will be downloaded).");
    chooser->findChild<QPushButton*>("cancelExportButton")->click();
    // Cancelling still has to let the task finish; it is run out here while the window and the
    // controller pointer it was given are valid.
    runTask(std::move(again));
}

} // namespace
