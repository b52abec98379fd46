/*
 * Drives the deposit screens, their layout and the refund dialogs as a user would, in real windows
 * against a fixture HTTP server. Clicks, typed text and scrolling go in through the widgets; the
 * results are read from table models, card delegates, labels, the recorded requests and the
 * messages caught by the UI bridge. Loading is asynchronous, so the tests spin until a state is
 * reached before they check it, and delayed answers hold open the loading and submitting states.
 * Windows 1025 wide get the table and those of 1024 get the cards, so the tests sit on both sides
 * of that border.
 */
#include "foundation/async.h"
#include "foundation/http/http_helper.h"
#include "foundation/registry.h"
#include "support/fixture_http_server.h"
#include "support/recording_ui_bridge.h"
#include "support/test_app.h"
#include "tenant_portal/api/tenant_api_service.h"
#include "tenant_portal/controllers/tenant_deposits_controller.h"
#include "tenant_portal/models/tenant_deposits_text.h"
#include "tenant_portal/screens/deposits_screen.h"
#include "tenant_portal/screens/my_deposits_screen.h"
#include "tenant_portal/screens/tenant_deposits_layout.h"
#include "tenant_portal/screens/vacate_refund_dialog.h"
#include "ui/dialogs/modal_host.h"
#include "ui/dialogs/dialog_utils.h"
#include "ui/forms/form_dialog.h"
#include "ui/list/accent_card_delegate.h"
#include "ui/list/delayed_search_field.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/widgets/busy_button.h"
#include "ui/widgets/unified_table_pagination.h"
#include "ui/widgets/plain_label.h"
#include "ui/ui_test_helpers.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

const QString kTransactions = QStringLiteral("/api/tenant/deposits/me/transactions");
const QString kSummary = QStringLiteral("/api/tenant/deposits/me/summary");
const QString kRefund = QStringLiteral("/api/tenant/deposits/me/refund-requests");

// Rows and total are given separately and are not checked against each other, so a caller must
// keep them consistent. The extras are placed beside the rows.
QJsonObject tdpAnswer(QJsonArray rows, int page, int total, QJsonObject extra = {})
{
    QJsonObject data{{"data", rows}, {"pagination", QJsonObject{{"page", page}, {"limit", 5}, {"total", total}}}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        data.insert(it.key(), it.value());
    return {{"success", true}, {"data", data}};
}

// Transactions: `total` rows numbered by page; a search finds nothing.
FixtureResponse tdpTransactions(const RecordedRequest& r, int total)
{
    const int page = r.queryValue("page").toInt();
    QJsonArray rows;
    // Row 0 is the one refund, with a negative number as its amount; the others are payments with
    // the amount as text and the status in capitals. The QJsonValue wrappers are needed because a
    // number and a string literal have no common type in a conditional expression.
    if (r.queryValue("search").isEmpty())
        for (int i = (page - 1) * 5; i < std::min(total, page * 5); ++i)
            rows.append(QJsonObject{{"id", i + 1},
                                    {"transaction_type", i == 0 ? "refund" : "payment"},
                                    {"amount", i == 0 ? QJsonValue(-2000) : QJsonValue("500.00")},
                                    {"status", i == 0 ? QJsonValue("partial_refund") : QJsonValue("PAID")},
                                    {"property_name", "Westlands Court"}});
    // A search reports a total of 0 to match its empty rows; otherwise the pagination would
    // promise pages that hold nothing.
    return FixtureResponse::json(200, tdpAnswer(rows, page, r.queryValue("search").isEmpty() ? total : 0));
}

// The three records go from full to bare. The first has each value the screens show, with 4,000 of
// 10,000 paid; the second is paid up but has no currency, names or held amount; the third has no
// lease, which the refund test relies on. Amounts come both as text and as numbers.
const QJsonArray kRecords{
    QJsonObject{{"id", 1}, {"lease_id", 34}, {"property_name", "Westlands Court"}, {"unit_label", "C7"},
                {"lease_code", "LSE-2024-0234"}, {"lease_status", "active"}, {"required_amount", "10000.00"},
                {"paid_amount", 4000}, {"held_deposit", 8000}, {"currency", "KES"}, {"status", "partial_refund"},
                {"refunded_amount", 500}, {"created_at", "2025-03-05T10:00:00Z"}},
    QJsonObject{{"id", 2}, {"lease_id", 34}, {"required_amount", 10000}, {"paid_amount", 10000}, {"status", "PAID"}},
    QJsonObject{{"id", 3}, {"status", "unpaid"}},
};

class TenantDepositPagesTest : public ::testing::Test {
protected:
    TenantDepositPagesTest()
    {
        // Points helpers created without an address at the fixture server as well. The setting is
        // static and outlasts the fixture, so the destructor takes it back.
        HttpHelper::setDefaultBaseUrlForTesting(server.baseUrl());
        Registry::instance().put(new TenantApiService(HttpHelper(server.baseUrl())));
        // 13 rows make pages of 5, 5 and 3, which the scrolling test counts.
        server.on("GET", kTransactions, [](const RecordedRequest& r) { return tdpTransactions(r, 13); });
        server.on("GET", kSummary, [](const RecordedRequest& r) {
            return FixtureResponse::json(200, tdpAnswer(kRecords, r.queryValue("page").toInt(), 3,
                                                        {{"summary", QJsonObject{{"total_held", "12500"}, {"total_unpaid", 0}}}}));
        });
    }
    ~TenantDepositPagesTest() override { HttpHelper::setDefaultBaseUrlForTesting(QString()); }
    QList<RecordedRequest> calls(const QString& path) const
    {
        QList<RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.path == path)
                out << r;
        return out;
    }
    static QString cell(ListPageScaffold* page, int row, int column)
    {
        // Reads the text from the model, so a cell can be checked without being scrolled into view
        // or painted.
        return page->table()->model()->index(row, column).data().toString();
    }
    static QColor cellColour(ListPageScaffold* page, int row, int column)
    {
        // A cell without a colour of its own gives an empty variant, which converts to an invalid
        // QColor. The tests use isValid() to tell "no colour" from a colour.
        return page->table()->model()->index(row, column).data(Qt::ForegroundRole).value<QColor>();
    }

    FixtureHttpServer server;
    RecordingUiBridge ui;
};

TEST_F(TenantDepositPagesTest, MyDepositsShowTheTotalsAndEachRecordAtBothWidths)
{
    for (const int width : {1025, 1024}) {
        // Drops what the first width left in the registry, so the second window also goes through
        // a first load. The service has to be put back before the screen is created.
        Registry::instance().reset();
        Registry::instance().put(new TenantApiService(HttpHelper(server.baseUrl())));
        // Declared inside the loop, so the first answer is slow again at each width and the
        // loading ring can be seen.
        int seen = 0;
        server.on("GET", kSummary, [&seen](const RecordedRequest& r) {
            FixtureResponse answer = FixtureResponse::json(
                200, tdpAnswer(kRecords, r.queryValue("page").toInt(), 3,
                               {{"summary", QJsonObject{{"total_held", "12500"}, {"total_unpaid", 0}}}}));
            answer.delayMs = seen++ == 0 ? 300 : 0;
            return answer;
        });
        PageWindow pw(QStringLiteral("/tenant/deposits/my-deposits"), width, 900, true);
        auto* page = pw.put(new MyDepositsScreen());
        ListPageScaffold* s = page->scaffold();
        // Only the ring while the first load runs.
        ASSERT_TRUE(spinUntil([&] { return server.requestCount() >= 1; }));
        EXPECT_EQ(s->body(), ListPageScaffold::Body::Loading) << width;
        ASSERT_TRUE(spinUntil([&] { return s->body() == ListPageScaffold::Body::Rows; })) << width;
        EXPECT_EQ(s->isWide(), width == 1025);
        EXPECT_EQ(page->findChild<PlainLabel*>("myDepositsCount")->text(), "3 deposit record(s)");
        // The server sends the totals as the text "12500" and the number 0; both appear with
        // separators and two decimals.
        EXPECT_EQ(page->findChild<PlainLabel*>("totalHeldCardAmount")->text(), "12,500.00");
        EXPECT_EQ(page->findChild<PlainLabel*>("totalUnpaidCardAmount")->text(), "0.00");
        if (width == 1025) {
            EXPECT_EQ(cell(s, 0, 0), "1");
            EXPECT_EQ(cell(s, 0, 6), "8,000.00");                    // held, without a balance
            EXPECT_EQ(cell(s, 0, 7), "6,000.00");                    // required less paid
            EXPECT_EQ(cellColour(s, 0, 7), QColor(0xDC, 0x26, 0x26)); // due: red
            // Required and paid are both 10,000, so nothing is due and the amount keeps the
            // default colour.
            EXPECT_EQ(cell(s, 1, 7), "0.00");
            EXPECT_FALSE(cellColour(s, 1, 7).isValid());
            // The raw status values "partial_refund" and "PAID" become readable labels, whatever
            // their case or underscores.
            EXPECT_EQ(cell(s, 0, 8), "Partial Refund");
            EXPECT_EQ(cell(s, 1, 8), "Paid");
            // The record has no value for this column, so a dash stands in its place.
            EXPECT_EQ(cell(s, 2, 1), "\u2014");
            EXPECT_EQ(cell(s, 2, 8), "Unpaid");
        } else {
            // The cards are painted by the delegate and have no widgets to look up, so the test
            // asks the delegate for the content of a row.
            auto* delegate = qobject_cast<AccentCardDelegate*>(s->cards()->itemDelegate());
            ASSERT_TRUE(delegate);
            const AccentCard first = delegate->card(0);
            EXPECT_EQ(first.panel.at(2).text, "KES 8,000.00");
            EXPECT_EQ(first.panel.last().label, "Refunded");
            EXPECT_EQ(delegate->card(1).panel.at(0).text, "10,000.00"); // no currency, no prefix
            EXPECT_EQ(delegate->card(1).panel.size(), 4);               // nothing refunded: no line
            // The third record has no property name, and the title falls back to a fixed text.
            EXPECT_EQ(delegate->card(2).title, "Unknown Property");
            // The chip has its dot; the refund is one button across the whole card.
            EXPECT_TRUE(first.badgeDot);
            ASSERT_EQ(first.buttons.size(), 1);
            EXPECT_EQ(first.buttons.first().text, "Request Vacation & Refund");
            EXPECT_EQ(first.buttons.first().key, "refund");
            // The refund is offered as a button, so it must not appear a second time as a labelled
            // row.
            for (const auto& row : first.rows)
                EXPECT_NE(row.first, "Action");
            // In a card 400 wide the button must be wider than 340, which leaves less than 60 for
            // both margins together.
            const QList<QRect> rects = AccentCardDelegate::buttonRects(first, QRect(0, 0, 400, 500), s->cards()->font());
            ASSERT_EQ(rects.size(), 1);
            EXPECT_GT(rects.first().width(), 400 - 2 * 30);
        }
    }
}

TEST_F(TenantDepositPagesTest, MyDepositsWithoutRecordsShowTheEmptyStateAndTheRefundNeedsALease)
{
    PageWindow pw(QStringLiteral("/tenant/deposits/my-deposits"), 1280, 900, true);
    auto* page = pw.put(new MyDepositsScreen());
    ListPageScaffold* s = page->scaffold();
    // The refund is opened by row number, so the records must have been loaded first.
    ASSERT_TRUE(spinUntil([&] { return s->body() == ListPageScaffold::Body::Rows; }));
    // A record without a lease: the message and no form.
    runTask(page->openRefund(2));
    // Row 2 is the third record, the one without a lease. Opening stops at the message, so the
    // task can be run to its end here, unlike one that puts up a form.
    EXPECT_EQ(ui.shown.last().message, "No lease associated with this deposit.");
    EXPECT_EQ(ModalHost::topDialog(pw.window.get()), nullptr);

    // The summary object is there but has no totals, and the cards must then show 0.00.
    server.on("GET", kSummary, FixtureResponse::json(200, tdpAnswer({}, 1, 0, {{"summary", QJsonObject{}}})));
    // Clicking the button tests the refresh as the user reaches it, and the list goes from rows to
    // the empty state without a new window.
    QTest::mouseClick(s->headerButton("refreshButton"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return s->body() == ListPageScaffold::Body::Empty; }));
    EXPECT_EQ(page->findChild<PlainLabel*>("myDepositsCount")->text(), "0 deposit record(s)");
    EXPECT_EQ(page->findChild<PlainLabel*>("totalHeldCardAmount")->text(), "0.00");
    EXPECT_TRUE(s->emptyPanel()->findChild<QPushButton*>("emptyActionButton"));
}

TEST_F(TenantDepositPagesTest, TheRefundFormSendsTheHeldAmountAndClosesOnlyItselfOnSuccess)
{
    // The delay keeps the request in flight long enough to check that the form is busy and cannot
    // be cancelled.
    server.on("POST", kRefund, [](const RecordedRequest&) {
        FixtureResponse r = FixtureResponse::json(201, QByteArray(R"({"success":true,"message":"ok","data":{"id":5}})"));
        r.delayMs = 300;
        return r;
    });
    PageWindow pw(QStringLiteral("/tenant/deposits/my-deposits"), 1280, 900, true);
    auto* page = pw.put(new MyDepositsScreen());
    ASSERT_TRUE(spinUntil([&] { return page->scaffold()->body() == ListPageScaffold::Body::Rows; }));
    // Not waited for, because the test itself has to fill in and submit the form that this call
    // opens.
    fireAndForget(page->openRefund(0), "test");
    ASSERT_TRUE(spinUntil([&] { return pw.top<FormDialog>() != nullptr; }));
    FormDialog* form = pw.top<FormDialog>();
    EXPECT_EQ(form->objectName(), "myDepositRefundDialog");
    // Only blanks: refused, nothing sent, the form stays.
    form->findChild<QPlainTextEdit*>("reason")->setPlainText("   ");
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    EXPECT_EQ(ui.shown.last().message, "Please provide a reason.");
    EXPECT_EQ(calls(kRefund).size(), 0);
    // The blanks around the text are there on purpose: the body checked below must hold the reason
    // without them.
    form->findChild<QPlainTextEdit*>("reason")->setPlainText("  Moving out by 30th Nov ");
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return calls(kRefund).size() == 1; }));
    EXPECT_TRUE(form->isBusy());
    EXPECT_FALSE(form->cancelButton()->isEnabled());
    // The amount is the 8,000 held for the first record, not the 4,000 paid or the 10,000
    // required.
    EXPECT_EQ(calls(kRefund).at(0).jsonBody(),
              (QJsonObject{{"lease_id", 34}, {"requested_amount", 8000.0}, {"reason", "Moving out by 30th Nov"}}));
    ASSERT_TRUE(spinUntil([&] { return ModalHost::topDialog(pw.window.get()) == nullptr; }));
    EXPECT_EQ(ui.shown.last().title, "Request Submitted");
    // One summary request came from opening the page and the second from the reload after the
    // success.
    ASSERT_TRUE(spinUntil([&] { return calls(kSummary).size() == 2; }));
}

TEST_F(TenantDepositPagesTest, TransactionsSearchFilterAndAppendOnNarrowWidths)
{
    // The window is only 420 high so that five cards do not fit and the list can be scrolled,
    // which the loop below requires.
    PageWindow pw(QStringLiteral("/tenant/deposits"), 1024, 420, true);
    auto* page = pw.put(new DepositsScreen());
    ListPageScaffold* s = page->scaffold();
    ASSERT_TRUE(spinUntil([&] { return s->body() == ListPageScaffold::Body::Rows && s->cards()->model()->rowCount() == 5; }));
    EXPECT_FALSE(s->isWide());
    auto* delegate = qobject_cast<AccentCardDelegate*>(s->cards()->itemDelegate());
    ASSERT_TRUE(delegate);
    EXPECT_EQ(delegate->card(0).badge, "Partial Refund");
    EXPECT_EQ(delegate->card(0).title, "TXN-1");
    // The rows carry a property name but no unit, so the word "Unit" takes the place of the
    // missing label.
    EXPECT_EQ(delegate->card(0).subtitle, "Westlands Court - Unit");
    EXPECT_EQ(delegate->card(1).badge, "Paid");
    EXPECT_EQ(delegate->card(1).badgeColour, QColor(0xEF, 0x6C, 0x00));

    // Scrolled to the end the cards append pages 2 and 3 and keep page 1's.
    TenantDepositsController& c = TenantDepositsController::registered();
    // This is the controller the screen works with: the filter set through it below shows up in
    // the scaffold. Its list also tells when a page load has ended, which the row count alone does
    // not.
    const TenantDepositList* transactions = c.transactions();
    // The card count after each appended page: 5 and 5 make 10, and the last page adds 3.
    for (int rows : {10, 13}) {
        ASSERT_TRUE(spinUntil([&] { return !transactions->state()->isBusy(); }));
        QScrollBar* bar = s->cards()->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0);
        // A scroll bar reports a change only when its value differs. Going back to the top first
        // makes the jump to the end a real change, even if the bar was there already.
        bar->setValue(0);
        // The end is where the laid-out cards end: scrolled to it again until the page lands
        // (the next page may follow at once while the end stays in view).
        ASSERT_TRUE(spinUntil([&] {
            bar->setValue(bar->maximum());
            return s->cards()->model()->rowCount() >= rows;
        })) << rows;
    }
    // Lets a load that is still running finish, so the exact count is taken when no further rows
    // can come from it.
    ASSERT_TRUE(spinUntil([&] { return !transactions->state()->isBusy(); }));
    EXPECT_EQ(s->cards()->model()->rowCount(), 13) << "the three pages, each once";
    EXPECT_EQ(s->cards()->model()->index(0, 0).data().toString(), "TXN-1");

    // The filter dot follows the status.
    runTask(c.applyFilters(QString("paid")));
    // The filter was set on the controller and not through the screen, so this shows that the
    // scaffold follows the controller's state.
    EXPECT_TRUE(s->filtersActive());
    EXPECT_EQ(server.lastRequest().queryValue("status"), "paid");
    runTask(c.clearFilters());
    EXPECT_FALSE(s->filtersActive());

    // A search that finds nothing keeps the list, not the empty state.
    QTest::keyClicks(page->narrowSearchField(), "zz");
    // Typing does not send the request at once, so both conditions are needed: the list could be
    // idle simply because the search has not started yet.
    ASSERT_TRUE(spinUntil([&] { return server.lastRequest().queryValue("search") == "zz" && !transactions->state()->isBusy(); }));
    EXPECT_EQ(transactions->rows().size(), 0);
    // The empty state is for a tenant without deposits. Here the search field has to stay usable
    // so that the text can be changed.
    EXPECT_NE(s->body(), ListPageScaffold::Body::Empty);
    EXPECT_EQ(page->findChild<PlainLabel*>("depositTransactionsNarrowCount")->text(), "0 deposits");
}

TEST_F(TenantDepositPagesTest, TransactionsTableWithoutAnyRowsShowsTheEmptyState)
{
    PageWindow pw(QStringLiteral("/tenant/deposits"), 1025, 800, true);
    auto* page = pw.put(new DepositsScreen());
    ListPageScaffold* s = page->scaffold();
    ASSERT_TRUE(spinUntil([&] { return s->body() == ListPageScaffold::Body::Rows; }));
    // One pixel wider than the window of the card test, which is enough to switch to the table.
    EXPECT_TRUE(s->isWide());
    EXPECT_EQ(cell(s, 0, 0), "TXN-1");
    // The server sends -2000 for the refund; the table shows it without the sign, in a column of
    // its own.
    EXPECT_EQ(cell(s, 0, 6), "KSh 2,000.00"); // the refund's amount, positive
    EXPECT_EQ(cellColour(s, 0, 6), QColor(0x16, 0xA3, 0x4A));
    // A payment leaves the refund column at "-" and has its amount in column 4 instead.
    EXPECT_EQ(cell(s, 1, 6), "-");
    EXPECT_EQ(cell(s, 1, 4), "KSh 500.00");
    EXPECT_EQ(cell(s, 0, 7), "Partial Refund");
    // The pager's next page replaces the rows.
    auto* next = s->pager()->findChild<QAbstractButton*>("nextPage");
    ASSERT_TRUE(next);
    QTest::mouseClick(next, Qt::LeftButton);
    // Page 2 starts at index 5, which has id 6. Finding it in row 0 shows that the table replaced
    // its rows, where the cards would have appended them. The streamed values show what was there
    // if the wait runs out.
    ASSERT_TRUE(spinUntil([&] { return cell(s, 0, 0) == "TXN-6"; }))
        << cell(s, 0, 0).toStdString() << " " << server.lastRequest().query.size() << " "
        << server.lastRequest().queryValue("page").toStdString();
    // With a total of 0 the handler returns no rows whichever page is asked for, so it does not
    // matter that the table stands on page 2.
    server.on("GET", kTransactions, [](const RecordedRequest& r) { return tdpTransactions(r, 0); });
    QTest::mouseClick(s->headerButton("refreshButton"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return s->body() == ListPageScaffold::Body::Empty; }));
}

TEST_F(TenantDepositPagesTest, TheLayoutShowsTheSectionOfTheNewestLocation)
{
    struct Case {
        const char* location;
        int index;
    };
    // Only the exact path selects section 1. A trailing slash or an unknown path falls back to
    // section 0.
    for (const Case& k : {Case{"/tenant/deposits", 1}, Case{"/tenant/deposits/my-deposits", 0}, Case{"/tenant/deposits/", 0},
                          Case{"/tenant/other", 0}}) {
        PageWindow pw(QString::fromLatin1(k.location), 1024, 800, true);
        auto* layout = pw.put(new TenantDepositsLayout());
        EXPECT_EQ(layout->sectionIndex(), k.index) << k.location;
        // The helper is checked against the same table, so the layout and the helper cannot drift
        // apart unnoticed.
        EXPECT_EQ(TenantDepositsText::sectionForLocation(pw.router.currentLocation()), k.index) << k.location;
        EXPECT_EQ(layout->findChild<PlainLabel*>("depositsAppBarTitle")->text(), k.index == 1 ? "Transactions" : "My Deposits");
        EXPECT_TRUE(layout->findChild<QWidget*>("depositsAppBar")->isVisible());
    }
    PageWindow wide(QStringLiteral("/tenant/deposits"), 1025, 800, true);
    auto* layout = wide.put(new TenantDepositsLayout());
    // At 1025 the layout hides its app bar, while at 1024 the loop above found it visible.
    EXPECT_FALSE(layout->findChild<QWidget*>("depositsAppBar")->isVisible());
}

TEST_F(TenantDepositPagesTest, TheDrawersCurrentEntryOnlyClosesAndTheOtherNavigates)
{
    PageWindow pw(QStringLiteral("/tenant/deposits"), 900, 800, true);
    auto* layout = pw.put(new TenantDepositsLayout());
    // The current entry comes first because it must leave the location alone; entry 0 navigates
    // away, so it has to be the last one tried.
    for (const int entry : {1, 0}) {
        QTest::mouseClick(layout->findChild<QToolButton*>("depositsMenuButton"), Qt::LeftButton);
        QWidget* panel = nullptr;
        // The panel is looked up again on each try, since the dialog may come up before its
        // content can be found. Waiting for the button itself makes the lookups below succeed.
        ASSERT_TRUE(spinUntil([&] {
            ModalHost* h = ModalHost::topDialog(pw.window.get());
            panel = h ? h->content() : nullptr;
            return panel && panel->findChild<QPushButton*>(QStringLiteral("depositsSection%1").arg(entry));
        }));
        EXPECT_TRUE(panel->findChild<PlainLabel*>("depositsSectionsPanelHeading"));
        // Section 1 is the checked one in both passes, as the location has not changed before the
        // second click.
        EXPECT_TRUE(panel->findChild<QPushButton*>("depositsSection1")->isChecked());
        QTest::mouseClick(panel->findChild<QPushButton*>(QStringLiteral("depositsSection%1").arg(entry)), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return ModalHost::topDialog(pw.window.get()) == nullptr; }));
        // The result is ignored on purpose. For the current entry this is a wait of 200 ms in
        // which nothing may change; for the other it ends as soon as the location changes, after 3
        // seconds at most.
        spinUntil([&] { return pw.router.currentLocation() != "/tenant/deposits"; }, entry == 1 ? 200 : 3000);
        EXPECT_EQ(pw.router.currentLocation(), entry == 1 ? "/tenant/deposits" : "/tenant/deposits/my-deposits");
    }
}

TEST_F(TenantDepositPagesTest, TerminatingALeaseConfirmsThenAsksForTheReason)
{
    // Without any lease data the property and the unit are left blank between the fixed words, and
    // the sentence still stands. The 47 characters are that sentence with its two line breaks.
    EXPECT_EQ(VacateRefund::terminationMessage({}).left(47), "You are about to terminate the lease for  / .\n\n");
    EXPECT_EQ(VacateRefund::leaseIdOf(QJsonObject{{"lease_id", 7}}), std::optional<qint64>(7));
    // An "id" is preferred to "lease_id" and may be text. Text that is not a number gives no id at
    // all, as the next check shows.
    EXPECT_EQ(VacateRefund::leaseIdOf(QJsonObject{{"id", "12"}, {"lease_id", 7}}), std::optional<qint64>(12));
    EXPECT_FALSE(VacateRefund::leaseIdOf(QJsonObject{{"id", "x"}}).has_value());
    EXPECT_EQ(VacateRefund::depositAmountOf(QJsonObject{{"deposit_amount", "83500.00"}}), Money::fromWhole(83500));
    // A missing deposit amount counts as zero and is not an error.
    EXPECT_EQ(VacateRefund::depositAmountOf(QJsonObject{}), Money());

    server.on("POST", kRefund, [](const RecordedRequest&) {
        FixtureResponse r = FixtureResponse::json(201, QByteArray(R"({"success":true,"data":{"id":5}})"));
        r.delayMs = 300;
        return r;
    });
    PageWindow pw(QStringLiteral("/tenant/leases"), 1280, 900, true);
    auto* host = pw.put(new QWidget());
    // Goes through the confirmation and leaves the form open with the reason typed in. It returns
    // null when a dialog does not appear, because a fatal gtest assertion cannot be used in a
    // function that returns a value; callers must check the result.
    auto confirmAndType = [&](const QJsonObject& lease, const QString& reason) -> FormDialog* {
        // Counts the dialogs already open, so the check further down works over another dialog
        // too. With one open before, base + 1 is 2: that dialog and the form. A confirmation still
        // open would make it 3.
        const int base = int(ModalHost::openHosts(pw.window.get()).size());
        fireAndForget(TerminateLeaseConfirmationDialog::open(host, lease), "test");
        QWidget* confirm = nullptr;
        if (!spinUntil([&] {
                ModalHost* h = ModalHost::topDialog(pw.window.get());
                confirm = h ? h->content() : nullptr;
                return confirm && confirm->objectName() == "terminateLeaseDialog";
            }))
            return nullptr;
        QTest::mouseClick(confirm->findChild<QPushButton*>("terminateLeaseProceed"), Qt::LeftButton);
        if (!spinUntil([&] { return pw.top<FormDialog>() != nullptr; }))
            return nullptr;
        // The confirmation went before the form came.
        EXPECT_EQ(ModalHost::openHosts(pw.window.get()).size(), base + 1);
        FormDialog* form = pw.top<FormDialog>();
        form->findChild<QPlainTextEdit*>("reason")->setPlainText(reason);
        return form;
    };

    // Cancel opens nothing further.
    fireAndForget(TerminateLeaseConfirmationDialog::open(host, QJsonObject{{"id", 1}}), "test");
    ASSERT_TRUE(spinUntil([&] { return ModalHost::topDialog(pw.window.get()) != nullptr; }));
    // Dismissing the confirmation must leave no dialog at all, so a form opened by mistake would
    // keep the wait below from succeeding.
    QTest::mouseClick(ModalHost::topDialog(pw.window.get())->content()->findChild<QPushButton*>("terminateLeaseCancel"),
                      Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return ModalHost::topDialog(pw.window.get()) == nullptr; }));

    // No id at all: nothing is sent.
    FormDialog* form = confirmAndType(QJsonObject{{"property_name", "Westlands Court"}}, "Moving");
    ASSERT_TRUE(form);
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    // The form stays open after the refusal, so the test waits for it to be idle and closes it
    // with Cancel before going on.
    ASSERT_TRUE(spinUntil([&] { return !form->isBusy(); }));
    EXPECT_EQ(ui.shown.last().message, "Lease ID is missing for this row.");
    EXPECT_EQ(calls(kRefund).size(), 0);
    QTest::mouseClick(form->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return ModalHost::topDialog(pw.window.get()) == nullptr; }));

    // Over another dialog: lease_id without id, the deposit amount as text;
    // Cancel is off while the request runs, and success closes the form only.
    auto* other = new QWidget();
    // The name is how the last check recognises that this dialog, and not another one, was left
    // open.
    other->setObjectName("otherDialog");
    other->setMinimumSize(200, 100);
    // The widgets are passed as parameters and not captured. A coroutine keeps its parameters in
    // its own frame, while the captures belong to the lambda object, which is gone at the end of
    // this statement although the dialog is still open.
    fireAndForget([](QWidget* content, QWidget* context) -> QCoro::Task<void> {
        const ModalHost::Options layer;
        co_await DialogUtils::showDialog(content, layer, context);
    }(other, host), "test");
    ASSERT_TRUE(spinUntil([&] { return ModalHost::topDialog(pw.window.get()) != nullptr; }));
    form = confirmAndType(QJsonObject{{"lease_id", 34}, {"deposit_amount", "83500.00"}, {"unit_label", "C7"}}, " Lease ending ");
    ASSERT_TRUE(form);
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    // One request in total, which also confirms that the attempt without an id sent nothing.
    ASSERT_TRUE(spinUntil([&] { return calls(kRefund).size() == 1; }));
    EXPECT_FALSE(form->cancelButton()->isEnabled());
    // The id comes from "lease_id" because the row has no "id", the text "83500.00" is sent as a
    // number, and the blanks around the reason are gone.
    EXPECT_EQ(calls(kRefund).at(0).jsonBody(),
              (QJsonObject{{"lease_id", 34}, {"requested_amount", 83500.0}, {"reason", "Lease ending"}}));
    // Waits for the form to go, not for all dialogs to close, since the other dialog has to
    // survive.
    ASSERT_TRUE(spinUntil([&] { return pw.top<FormDialog>() == nullptr; }));
    EXPECT_EQ(ui.shown.last().title, "Request Submitted");
    ModalHost* left = ModalHost::topDialog(pw.window.get());
    ASSERT_TRUE(left);
    EXPECT_EQ(left->content()->objectName(), "otherDialog");
    // Nothing else closes this dialog, so the test ends it before the window goes out of scope.
    left->finish(ModalHost::Rejected);
}

} // namespace
