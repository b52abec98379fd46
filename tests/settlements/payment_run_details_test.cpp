/*
 * Opens the payment run details page in windows of chosen widths and checks what it shows against
 * canned answers from a local HTTP server. The fixture registers the answers and points HttpHelper
 * at the server, so it has to exist before a window is opened. runDetailsOpen then puts the page
 * in the window and spins the event loop until the load has ended, after which labels, cells and
 * widget visibility can be read directly. The formatting helpers are static and are checked on
 * bare JSON values without a server.
 */
#include "foundation/async.h"
#include "foundation/http/http_helper.h"
#include "foundation/list/detail_state.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "settlements/controllers/payment_runs_controller.h"
#include "settlements/screens/payment_run_details_screen.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "ui/list/detail_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/ui_test_helpers.h"
#include "ui/widgets/plain_label.h"

#include <QJsonDocument>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Text that does not parse gives an empty object here, so a typo in a sample row would read like
// the "{}" case rather than fail by itself.
QJsonObject runDetailsJson(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// Resets the shared registry in its destructor body, which runs before the bridge and the server
// are destroyed.
struct RunDetailsFixture {
    FixtureHttpServer server;
    RecordingUiBridge bridge;
    RunDetailsFixture()
    {
        // Run 7 mixes the forms the page must accept: amounts as strings and as a number, a blank
        // account name, and a second item with no landlord name or settlement id.
        server.on("GET", "/api/agent/payment-runs/7", FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{
            "id":7,"run_reference":"PR-2025-0007","status":"completed","total_amount":"1500","total_settlements":2,
            "bank_account_name":"Makao Homes Operations","processed_at":"2025-03-05T10:00:00Z","processed_by_name":"Amina",
            "notes":"  March payouts  ","items":[
              {"landlord_name":"Wanjiku","landlord_payment_method":"bank_transfer","landlord_account_number":"0110","amount":1000,
               "settlement_id":11,"landlord_account_name":"  "},
              {"landlord_payment_method":"mpesa","landlord_mobile_money_number":"254712345678","amount":"500"}]}})")));
        // Run 9 holds nothing but its id, which forces the fallback texts.
        server.on("GET", "/api/agent/payment-runs/9", FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"id":9}})")));
        server.on("GET", "/api/agent/payment-runs/8", FixtureResponse::json(404, QByteArray(R"({"success":false,"message":"Payment run not found"})")));
        // The controller also loads its list when first obtained, so the list path gets an empty
        // answer.
        server.on("GET", "/api/agent/payment-runs", FixtureResponse::json(200, QByteArray(R"({"success":true,"data":{"data":[]}})")));
        HttpHelper::setDefaultBaseUrlForTesting(server.baseUrl());
    }
    ~RunDetailsFixture() { Registry::instance().reset(); }
};

// Returns the page after loading has ended, whether it ended in a record or in an error; callers
// check the body themselves.
PaymentRunDetailsScreen* runDetailsOpen(PageWindow& w, qint64 id)
{
    auto* page = w.put(new PaymentRunDetailsScreen(id));
    // Both conditions are needed: the detail state may have finished while the frame still shows
    // its loading body. EXPECT is used because ASSERT cannot appear in a function that returns a
    // value.
    EXPECT_TRUE(spinUntil([&] { return !page->detailState()->isLoading() && page->frame()->body() != DetailPageScaffold::Body::Loading; }));
    return page;
}

TEST(PaymentRunDetails, MethodAndChannelTexts)
{
    // One underscore becomes one space, so "a__b" keeps two spaces between its capitals. Blank and
    // null values both read "N/A".
    const QList<QPair<QJsonValue, QString>> methods{{QJsonValue("bank_transfer"), "Bank Transfer"}, {QJsonValue("cheque"), "Cheque"},
                                                    {QJsonValue("mobile_money"), "Mobile Money"},   {QJsonValue("   "), "N/A"},
                                                    {QJsonValue(), "N/A"},                          {QJsonValue("a__b"), "A  B"}};
    for (const auto& [value, text] : methods)
        EXPECT_EQ(PaymentRunDetailsScreen::formatPaymentMethod(value), text) << text.toStdString();
    // The method decides which field is read. "Bank_Transfer" matches regardless of case and its
    // number is trimmed; the paybill row shows "522522 (ACC9)" although it has an account number
    // too; the mpesa row ignores its account number and, lacking a mobile number, gives "N/A".
    const struct {
        const char* row;
        const char* channel;
    } channels[] = {
        {R"({"landlord_payment_method":"Bank_Transfer","landlord_account_number":" 0110 "})", "0110"},
        {R"({"landlord_payment_method":"cheque","landlord_mobile_money_number":"2547"})", "2547"},
        {R"({"landlord_payment_method":"paybill","landlord_account_number":"0110","landlord_paybill_number":"522522",
             "landlord_paybill_account_number":"ACC9"})", "522522 (ACC9)"},
        {R"({"landlord_paybill_number":"522522"})", "522522"},
        {R"({"landlord_payment_method":"mpesa","landlord_account_number":"0110"})", "N/A"},
        {R"({})", "N/A"},
    };
    for (const auto& k : channels)
        EXPECT_EQ(PaymentRunDetailsScreen::formatMobileOrPaybill(runDetailsJson(k.row)), QString(k.channel)) << k.row;
}

TEST(PaymentRunDetails, OverviewScheduleAndWidths)
{
    RunDetailsFixture f;
    PageWindow w("/agent/financials/landlord-settlements/downloads/7", 1280);
    PaymentRunDetailsScreen* page = runDetailsOpen(w, 7);
    ASSERT_EQ(page->frame()->body(), DetailPageScaffold::Body::Record);
    EXPECT_EQ(page->findChild<PlainLabel*>("runReference")->text(), QString("PR-2025-0007"));
    // The answer carries no run type, so "batch" is the fallback.
    EXPECT_EQ(page->findChild<PlainLabel*>("runType")->text(), QString("Run Type: batch"));
    EXPECT_EQ(page->findChild<PlainLabel*>("runStatusChip")->text(), QString("Completed"));
    // Notes keep their surrounding spaces, unlike the account numbers.
    EXPECT_EQ(page->findChild<PlainLabel*>("runNotesText")->text(), QString("  March payouts  "));
    EXPECT_EQ(page->scheduleTitle()->text(), QString("Payment Schedule (2)"));
    EXPECT_EQ(page->chipColumns(), 2);
    EXPECT_TRUE(page->scheduleTable()->isVisible());
    EXPECT_EQ(page->downloadButton()->text(), QString("Download"));
    ScheduleModel* m = page->scheduleModel();
    auto cell = [m](int row, int column) { return m->data(m->index(row, column), Qt::DisplayRole).toString(); };
    EXPECT_EQ(cell(0, 0), QString("Wanjiku"));
    EXPECT_EQ(cell(0, 1), QString("Bank Transfer"));
    EXPECT_EQ(cell(0, 2), QString("N/A"));
    EXPECT_EQ(cell(0, 3), QString("0110")); // a blank account name falls back to the number
    EXPECT_EQ(cell(0, 4), QString("0110"));
    EXPECT_EQ(cell(0, 5), QString("#11"));
    EXPECT_EQ(cell(0, 7), QString("KSh 1,000.00"));
    // The item has no status field, yet its cell reads "Completed", the same as the run's status.
    EXPECT_EQ(cell(0, 8), QString("Completed"));
    // The second item has neither a name nor a settlement id, so placeholders stand in, and its
    // mobile number fills the channel column.
    EXPECT_EQ(cell(1, 0), QString("Unknown Landlord"));
    EXPECT_EQ(cell(1, 4), QString("254712345678"));
    EXPECT_EQ(cell(1, 5), QString("#N/A"));

    // The chips go two to a line once the card's content is 720 px wide (a 699 px window leaves less).
    for (const auto& [width, table, text, chips] :
         {std::tuple{899, false, true, 2}, std::tuple{900, true, true, 2}, std::tuple{699, false, false, 1}}) {
        // The table gives way to cards between 900 and 899 px, while the button keeps its text at
        // 899. At 699 the text is gone as well and the chips stand one to a line.
        PageWindow narrow("/agent/financials/landlord-settlements/downloads/7", width);
        PaymentRunDetailsScreen* p = runDetailsOpen(narrow, 7);
        EXPECT_EQ(p->scheduleTable()->isVisible(), table) << width;
        EXPECT_EQ(p->scheduleCards()->isVisible(), !table) << width;
        EXPECT_EQ(p->downloadButton()->text().isEmpty(), !text) << width;
        EXPECT_EQ(p->chipColumns(), chips) << width;
    }
}

TEST(PaymentRunDetails, EmptyScheduleStatusFallbacksAndOnlyTheRoutesRun)
{
    RunDetailsFixture f;
    PageWindow w("/agent/financials/landlord-settlements/downloads/9", 1280);
    PaymentRunDetailsScreen* page = runDetailsOpen(w, 9);
    EXPECT_EQ(page->findChild<PlainLabel*>("runStatusChip")->text(), QString("Unknown"));
    EXPECT_EQ(page->scheduleTitle()->text(), QString("Payment Schedule (0)"));
    EXPECT_TRUE(page->emptySchedule()->isVisible());
    // An empty object gives "pending" here, whereas the chip of a run without a status says
    // "Unknown".
    EXPECT_EQ(PaymentRunDetailsScreen::scheduleStatus(QJsonObject{}), QString("pending"));

    // Run 7 held by the controller, then run 8 fails: the page says so and shows nothing of run 7.
    runTask(PaymentRunsController::registered().fetchPaymentRunById(7));
    PageWindow other("/agent/financials/landlord-settlements/downloads/8", 1280);
    PaymentRunDetailsScreen* missing = runDetailsOpen(other, 8);
    EXPECT_EQ(missing->frame()->body(), DetailPageScaffold::Body::NotFound);
    EXPECT_TRUE(f.bridge.messages("error").contains("Payment run not found"));
    // With no run loaded, the download must end before any file is offered for saving.
    runTask(missing->download());
    EXPECT_TRUE(f.bridge.messages("save").isEmpty());
}

TEST(PaymentRunDetails, TheWayBackReplacesTheRoute)
{
    RunDetailsFixture f;
    PageWindow w("/agent/financials/landlord-settlements", 1280);
    w.router.toNamed("/agent/financials/landlord-settlements/downloads/7");
    PaymentRunDetailsScreen* page = runDetailsOpen(w, 7);
    // Counted after the details route is on the history. A push would add an entry and a plain
    // step back would remove one, so an equal count shows a replacement.
    const int entries = int(w.router.history().size());
    page->goBackToDownloadsTable();
    EXPECT_EQ(w.router.currentLocation(), QString("/agent/financials/landlord-settlements/downloads"));
    EXPECT_EQ(int(w.router.history().size()), entries);
}

} // namespace
