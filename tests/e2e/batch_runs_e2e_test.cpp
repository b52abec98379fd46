/*
 * Exercises batch payouts and the deposit transactions in the running app, first in a desktop
 * window and then in a phone-sized one. The payout test works out from the sandbox's own ledger
 * which settlements the paying account can cover, ticks just those in the dialog, and keeps their
 * ids as the yardstick for the message, the list, the paid settlements and the payment run. Window
 * actions go through widgets, models and signals, while direct sandbox requests supply facts the
 * pages don't show. Waits poll the controllers' loading flags together with the expected data,
 * because a flag alone may be read before a reload has begun.
 */
#include "deposits/controllers/deposit_transactions_controller.h"
#include "deposits/controllers/deposits_ledger_controller.h"
#include "deposits/screens/agent_transaction_details_screen.h"
#include "deposits/screens/deposit_transactions_screen.h"
#include "deposits/screens/deposits_section_nav.h"
#include "foundation/async.h"
#include "app/my_app.h"
#include "auth/controllers/auth_controller.h"
#include "e2e/e2e_app.h"
#include "foundation/list/export_flow.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "ui/forms/bank_account_pickers.h"
#include "settlements/controllers/landlord_settlements_controller.h"
#include "settlements/controllers/payment_runs_controller.h"
#include "settlements/models/settlement_rows.h"
#include "settlements/screens/batch_action_dialog.h"
#include "settlements/screens/landlord_settlements_screen.h"
#include "settlements/screens/payment_run_details_screen.h"
#include "settlements/screens/payment_runs_tab.h"
#include "settlements/screens/settlement_filter_bar.h"
#include "settlements/screens/settlements_tab.h"
#include "support/test_app.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_dialog.h"
#include "ui/list/detail_page_scaffold.h"
#include "ui/list/export_format_chooser.h"
#include "ui/list/list_page_scaffold.h"
#include "ui/list/list_views.h"
#include "ui/widgets/plain_label.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <gtest/gtest.h>

using e2e::E2eApp;

namespace {

// Gives gtest a string type it can print in failure messages.
std::string batchE2eText(const QString& s) { return s.toStdString(); }

// The form dialog on top of the window, or none.
FormDialog* batchE2eTop(QWidget* window)
{
    ModalHost* h = ModalHost::topDialog(window);
    if (!h)
        return nullptr;
    // The form may be the layer's content itself or sit somewhere inside it, so the direct cast is
    // tried first and a search of its children second.
    if (auto* d = qobject_cast<FormDialog*>(h->content()))
        return d;
    return h->findChild<FormDialog*>();
}

// The batch, filter and confirm dialogs are all reached as a FormDialog, so the object name is
// what tells which one is on top.
bool batchE2eTopIs(QWidget* window, const char* name)
{
    FormDialog* d = batchE2eTop(window);
    return d && d->objectName() == QLatin1String(name);
}

// Same two-step lookup as for the forms, but for the export dialog; null means it isn't showing
// yet, which lets callers poll it.
ExportFormatChooser* batchE2eChooser(QWidget* window)
{
    ModalHost* h = ModalHost::topDialog(window);
    if (!h)
        return nullptr;
    if (auto* c = qobject_cast<ExportFormatChooser*>(h->content()))
        return c;
    return h->findChild<ExportFormatChooser*>();
}

// Chooses by the entry's data rather than its label and refuses a disabled box, so a true result
// means the choice was one a user could have made. The box itself must not be null.
bool batchE2eChoose(QComboBox* box, const QVariant& value)
{
    const int at = box->findData(value);
    if (at < 0 || !box->isEnabled())
        return false;
    box->setCurrentIndex(at);
    // setCurrentIndex doesn't emit activated, so the signal a user's choice would send is added
    // here.
    Q_EMIT box->activated(at);
    return true;
}

// The Operations account's id and its newest running balance in the sandbox's bank ledger.
std::optional<std::pair<qint64, double>> batchE2eOperations(E2eApp& app)
{
    // The requests carry the signed-in user's token, so the shell must have been opened before
    // this is called.
    const QByteArray token = app.auth().accessToken()->toUtf8();
    const auto accounts = app.sandbox().request("GET", QStringLiteral("/api/agent/banking/accounts?page=1&limit=100"), {}, token);
    std::optional<qint64> id;
    const QJsonValue data = accounts.body.value("data");
    // The account rows are accepted in three shapes: "data" as an array, an array under data.data,
    // or one under data.accounts.
    QJsonArray rows = data.isArray() ? data.toArray() : data.toObject().value("data").toArray();
    if (rows.isEmpty())
        rows = data.toObject().value("accounts").toArray();
    for (const QJsonValue& v : rows)
        if (v.toObject().value("account_name").toString() == "Makao Homes Operations")
            id = v.toObject().value("id").toInteger();
    if (!id)
        return std::nullopt;
    // One row is enough, as the ledger lists its newest entry first and that entry carries the
    // current running balance.
    const auto reply =
        app.sandbox().request("GET", QStringLiteral("/api/agent/banking/balances?account_id=%1&page=1&limit=1").arg(*id), {}, token);
    const QJsonArray balances = reply.body.value("data").toObject().value("balances").toArray();
    if (balances.isEmpty())
        return std::nullopt;
    return std::make_pair(*id, balances.first().toObject().value("running_balance").toDouble());
}

} // namespace

// The primary administrator pays every approved settlement out at once from
// Aggregate, finds the new payment run first under Downloads and saves its
// schedule as Excel; then pages the deposits' transactions, filters the
// refunds, opens one and exports the list as CSV.
TEST(BatchRunsE2e, AggregatePayoutToItsRunAndTheDepositTransactions)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << batchE2eText(app.startError());
    ASSERT_EQ(app.openShell(e2e::primaryAdmin()), QString());
    QWidget* window = app.app().window();
    // Shared by both exports of this test; they are told apart by extension, *.xlsx for the
    // schedule and *.csv for the transactions.
    QTemporaryDir folder;
    app.ui().saveFolder = folder.path();

    // 1. Aggregate, the sub-dialog's "approved", "Process All" by bank from Operations.
    ASSERT_TRUE(e2e::clickSideBar(window, "/agent/financials/landlord-settlements"));
    LandlordSettlementsScreen* page = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (page = e2e::shownPage<LandlordSettlementsScreen>(window)) != nullptr; }, 10000));
    LandlordSettlementsController* c = page->controller();
    ASSERT_TRUE(spinUntil([&] { return !c->settlements().isEmpty() && !c->list()->state()->isBusy(); }, 15000)) << batchE2eText(app.shownErrors());
    QPushButton* aggregate = page->settlementsTab()->findChild<SettlementFilterBar*>()->aggregateButton();
    ASSERT_TRUE(aggregate->isEnabled());
    aggregate->click();
    ASSERT_TRUE(spinUntil([&] { return batchE2eTopIs(window, "BatchActionDialog"); }, 10000));
    // The name checked above belongs to the surrounding form dialog, while the BatchActionDialog
    // type is a widget inside it, hence the second lookup.
    BatchActionDialog* batch = batchE2eTop(window)->findChild<BatchActionDialog*>();
    ASSERT_NE(batch, nullptr);
    ASSERT_TRUE(spinUntil([&] { return batch->batchLoaded() && !batch->batchLoading(); }, 15000)) << batchE2eText(app.shownErrors());
    batch->modifyFiltersButton()->click();
    ASSERT_TRUE(spinUntil([&] { return batchE2eTopIs(window, "BatchFilterDialog"); }));
    FormDialog* sub = batchE2eTop(window);
    ASSERT_TRUE(batchE2eChoose(sub->findChild<QComboBox*>("batchFilterStatus"), QString("approved")));
    sub->submit();
    // The filter dialog lies over the batch dialog, so wait for it to close and for the batch to
    // be loaded again; reading the rows earlier could return the unfiltered ones.
    ASSERT_TRUE(spinUntil([&] { return !batch->innerDialogOpen() && batch->batchLoaded() && !batch->batchLoading(); }, 15000));
    // Copied once and kept in this order, because the tick boxes further down are matched to these
    // rows by position.
    const QList<QJsonObject> rows = batch->batchRows();
    ASSERT_GE(rows.size(), 2) << "every approved settlement, over more than one page of the list";
    QSet<qint64> all;
    for (const QJsonObject& row : rows) {
        EXPECT_EQ(row.value("status").toString(), QString("approved"));
        all.insert(*SettlementRows::idOf(row));
    }
    // Compared as sets, so the order of the rows plays no part.
    EXPECT_EQ(batch->selection(), all) << "all ticked";
    EXPECT_EQ(batch->itemsValue()->text(), QString::number(all.size()));
    // The account pays only what it holds: the smallest ones are kept ticked, the others unticked in the list.
    const auto operationsAccount = batchE2eOperations(app);
    ASSERT_TRUE(operationsAccount.has_value());
    // Sorts positions instead of the rows, which keeps the link to the tick boxes. Net payables of
    // 300, 100 and 200 give the positions 1, 2, 0.
    QList<int> bySize;
    for (int i = 0; i < rows.size(); ++i)
        bySize << i;
    std::sort(bySize.begin(), bySize.end(), [&](int a, int b) {
        return SettlementRows::amountOf(rows.at(a), "net_payable") < SettlementRows::amountOf(rows.at(b), "net_payable");
    });
    QSet<qint64> batchIds;
    Money chosenTotal;
    // Only nine tenths of the balance may be used, which leaves a margin. With 100,000 in the
    // account the room is 90,000.
    const Money room = Money::of(operationsAccount->second).times(0.9);
    for (int i : bySize) {
        const Money amount = SettlementRows::amountOf(rows.at(i), "net_payable");
        // Amounts rise from here on, so once one doesn't fit, no later one can. With room for
        // 90,000 and amounts of 20,000, 30,000 and 50,000, the first two are taken (50,000) and
        // the third would make 100,000, so the loop stops.
        if (chosenTotal + amount > room)
            break;
        chosenTotal += amount;
        batchIds.insert(*SettlementRows::idOf(rows.at(i)));
    }
    // Fewer than two would no longer test a batch; it would also mean the sandbox's account holds
    // too little for this scenario.
    ASSERT_GE(batchIds.size(), 2);
    batch->detailsButton()->click();
    // There must be one box for each row before boxes are addressed by row position.
    ASSERT_TRUE(spinUntil([&] { return batch->detailsShown() && batch->rowBoxes().size() == rows.size(); }));
    // Everything starts ticked, so a click on a row outside the chosen set unticks it; clicking
    // the chosen ones would remove them instead.
    for (int i = 0; i < rows.size(); ++i)
        if (!batchIds.contains(*SettlementRows::idOf(rows.at(i))))
            batch->rowBoxes().at(i)->click();
    ASSERT_TRUE(spinUntil([&] { return batch->selection() == batchIds; }));
    ASSERT_TRUE(batchE2eChoose(batch->actionBox(), QString("process")));
    ASSERT_TRUE(batchE2eChoose(batch->methodBox(), QString("bank")));
    QComboBox* banks = batch->pickers()->banks();
    ASSERT_TRUE(spinUntil([&] { return banks->isEnabled() && banks->findText("KCB Bank Kenya") >= 0; }, 10000));
    // The bank is known here by its label, but the helper picks by data, so the label's index is
    // turned into its data first.
    ASSERT_TRUE(batchE2eChoose(banks, banks->itemData(banks->findText("KCB Bank Kenya"))));
    QComboBox* accounts = batch->pickers()->accounts();
    int operations = -1;
    // The account's label continues after its name, so it is matched by prefix, and the loop
    // leaves its index in operations for the choice below.
    ASSERT_TRUE(spinUntil([&] {
        for (int i = 0; i < accounts->count(); ++i)
            if (accounts->itemText(i).startsWith("Makao Homes Operations - "))
                operations = i;
        return operations >= 0 && accounts->isEnabled();
    }, 10000));
    ASSERT_TRUE(batchE2eChoose(accounts, accounts->itemData(operations)));
    // A click on a disabled Qt button does nothing, so wait until the dialog accepts the choices
    // made above.
    ASSERT_TRUE(spinUntil([&] { return batch->continueButton()->isEnabled(); }));
    batch->continueButton()->click();
    ASSERT_TRUE(spinUntil([&] { return batchE2eTopIs(window, "BatchConfirmDialog"); }, 10000)) << batchE2eText(app.shownErrors());
    batchE2eTop(window)->submit();
    // The count is part of the message: three chosen settlements must give "Successfully processed
    // 3 settlements".
    const QString done = QStringLiteral("Successfully processed %1 settlements").arg(batchIds.size());
    ASSERT_TRUE(spinUntil([&] { return app.ui().messages("success").contains(done); }, 20000)) << batchE2eText(app.shownErrors());
    // The success message can come before the dialogs close and the list has reloaded, and the
    // next check reads that list.
    ASSERT_TRUE(spinUntil([&] { return !batchE2eTop(window) && !c->list()->state()->isBusy(); }, 15000));
    // The list, reloaded under the dialog's "approved", no longer holds them; each reads paid.
    for (const QJsonObject& row : c->settlements())
        EXPECT_FALSE(batchIds.contains(*SettlementRows::idOf(row)));
    QSet<qint64> paid;
    // The page count starts at 1 so that the first request is always made, then follows each
    // reply. With 250 paid settlements and 100 to a page, it becomes 3 and the loop reads pages 1
    // to 3.
    for (int p = 1, pages = 1; p <= pages; ++p) {
        const auto reply = app.sandbox().request(
            "GET", QStringLiteral("/api/agent/landlord-settlements?status=paid&page=%1&limit=100").arg(p), {},
            app.auth().accessToken()->toUtf8());
        const QJsonObject data = reply.body.value("data").toObject();
        pages = data.value("pagination").toObject().value("totalPages").toInt();
        for (const QJsonValue& v : data.value("data").toArray())
            paid.insert(v.toObject().value("id").toInteger());
    }
    // A superset test: settlements paid earlier may be present as well, but none of this batch may
    // be absent.
    EXPECT_TRUE(paid.contains(batchIds)) << "each reads paid";

    // 2. Downloads: the new run first; opened, its schedule saved as Excel.
    ASSERT_TRUE(e2e::clickSideBar(window, "/agent/financials/landlord-settlements/downloads"));
    // Downloads is a tab of the same kind of screen that is already showing, so finding the screen
    // proves nothing; its tab must be visible too.
    ASSERT_TRUE(spinUntil([&] {
        page = e2e::shownPage<LandlordSettlementsScreen>(window);
        return page && page->downloadsTab() && page->downloadsTab()->isVisible();
    }, 10000));
    PaymentRunsTab* tab = page->downloadsTab();
    ASSERT_TRUE(spinUntil([&] { return !tab->controller()->isLoading() && tab->model()->rowCount() > 0; }, 15000));
    const QJsonObject newest = tab->model()->row(0);
    // The whole batch must have become a single run, not one run for each settlement.
    EXPECT_EQ(newest.value("total_settlements").toInt(), batchIds.size());
    const qint64 runId = newest.value("id").toInteger();
    tab->model()->requestRowAction(0, "view");
    PaymentRunDetailsScreen* details = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (details = e2e::shownPage<PaymentRunDetailsScreen>(window)) != nullptr; }, 10000));
    EXPECT_EQ(details->paymentRunId(), runId);
    // The schedule arrives after the page does, and holds one row for each settlement of the run.
    ASSERT_TRUE(spinUntil([&] { return details->scheduleModel()->rowCount() == batchIds.size(); }, 15000))
        << batchE2eText(app.shownErrors());
    ASSERT_TRUE(spinUntil([&] { return details->downloadButton()->isEnabled(); }));
    details->downloadButton()->click();
    ExportFormatChooser* chooser = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (chooser = batchE2eChooser(window)) != nullptr; }));
    // Excel is expected to be preselected, which is why no format is chosen before the download.
    EXPECT_EQ(chooser->chosen().value, QString("excel"));
    chooser->findChild<QPushButton*>("downloadNowButton")->click();
    QStringList files;
    // Polls the folder itself, and the assignment inside the condition keeps the file names for
    // the lines below.
    ASSERT_TRUE(spinUntil([&] { return !(files = QDir(folder.path()).entryList({"*.xlsx"}, QDir::Files)).isEmpty(); }, 15000))
        << batchE2eText(app.shownErrors());
    QFile workbook(folder.filePath(files.first()));
    ASSERT_TRUE(workbook.open(QIODevice::ReadOnly));
    // An xlsx workbook is a ZIP archive, and those begin with the letters PK.
    EXPECT_EQ(workbook.read(2), QByteArray("PK"));

    // 3. Deposits Ledger -> Transactions: pages, the refunds, one opened, the list as CSV.
    ASSERT_TRUE(e2e::clickSideBar(window, "/agent/financials/deposit-transactions"));
    DepositTransactionsScreen* transactions = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (transactions = e2e::shownPage<DepositTransactionsScreen>(window)) != nullptr; }, 10000));
    DepositTransactionsController* t = transactions->controller();
    ASSERT_TRUE(spinUntil([&] { return !t->list()->state()->isLoading() && t->list()->rows().size() == 5; }, 15000)) << batchE2eText(app.shownErrors());
    // More than 120 transactions at five to a page make at least 25 pages, so page 2 below surely
    // exists.
    EXPECT_GT(t->list()->state()->total(), 120);
    // Leaving page 1 first is what makes the next check useful: choosing a type must bring the
    // list back to page 1.
    t->goToPage(2);
    ASSERT_TRUE(spinUntil([&] { return !t->list()->state()->isLoading() && t->list()->state()->page() == 2; }, 10000));
    ASSERT_TRUE(batchE2eChoose(transactions->typeBox(), QString("refund")));
    ASSERT_TRUE(spinUntil([&] { return !t->list()->state()->isLoading() && t->selectedTransactionType() == QString("refund") && t->list()->state()->page() == 1; },
                          10000));
    ASSERT_FALSE(t->list()->rows().isEmpty());
    for (const QJsonObject& row : t->list()->rows())
        EXPECT_EQ(row.value("transaction_type").toString(), QString("refund"));
    // Kept now, under the filter, to be compared with the exported rows at the end.
    const int refunds = t->list()->state()->total();
    const qint64 first = t->list()->rows().first().value("id").toInteger();
    transactions->model()->requestRowAction(0, "view");
    AgentTransactionDetailsScreen* one = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (one = e2e::shownPage<AgentTransactionDetailsScreen>(window)) != nullptr; }, 10000));
    // The page appears before its record has loaded, and the optional is dereferenced right after.
    ASSERT_TRUE(spinUntil([&] { return one->transaction().has_value(); }, 10000)) << batchE2eText(app.shownErrors());
    EXPECT_EQ(one->transaction()->value("id").toInteger(), first);
    EXPECT_EQ(AgentTransactionDetailsScreen::titleFor(*one->transaction()), QStringLiteral("Transaction #%1").arg(first));
    Q_EMIT one->scaffold()->backRequested();
    // The list screen is looked up afresh, and its controller is taken from it again, as the ones
    // from before the details page may be gone.
    ASSERT_TRUE(spinUntil([&] { return (transactions = e2e::shownPage<DepositTransactionsScreen>(window)) != nullptr; }, 10000));
    ASSERT_TRUE(spinUntil([&] { return !transactions->controller()->list()->state()->isLoading(); }, 10000));
    EXPECT_EQ(transactions->typeBox()->currentText(), QString("Refund")) << "the filter is kept";
    transactions->downloadButton()->click();
    ASSERT_TRUE(spinUntil([&] { return (chooser = batchE2eChooser(window)) != nullptr; }));
    chooser->formatBox()->setCurrentIndex(chooser->formatBox()->findData(QString("csv")));
    chooser->findChild<QPushButton*>("downloadNowButton")->click();
    ASSERT_TRUE(spinUntil([&] { return app.ui().messages("success").contains("Export downloaded successfully."); }, 15000))
        << batchE2eText(app.shownErrors());
    files = QDir(folder.path()).entryList({"*.csv"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    QFile csv(folder.filePath(files.first()));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Strips a byte order mark, if the file has one, so that the header can be compared exactly,
    // and trims the last line break so that it doesn't count as a row.
    const QStringList lines = QString::fromUtf8(csv.readAll()).remove(QChar(0xFEFF)).trimmed().split("\r\n");
    EXPECT_EQ(lines.first(), QString("Tenant,Type,Amount,Balance After,Reference,Date"));
    // The export must cover every refund and not just the page on screen: 12 refunds would give 13
    // lines, one being the header.
    EXPECT_EQ(lines.size() - 1, refunds);
    EXPECT_EQ(app.shownErrors(), QString());
}

// At a phone's width: the transactions as cards that load further pages, the
// filter sheet's "Refund", a card opened from the keyboard, and its drawer's
// action, which is not there yet.
TEST(BatchRunsE2e, DepositTransactionsAtAPhoneWidth)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << batchE2eText(app.startError());
    // The narrow window is what makes the page use cards and the filter sheet.
    ASSERT_EQ(app.openShell(e2e::primaryAdmin(), QSize(420, 900)), QString());
    QWidget* window = app.app().window();
    ASSERT_TRUE(e2e::clickSideBar(window, "/agent/financials/deposit-transactions"));
    DepositTransactionsScreen* page = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (page = e2e::shownPage<DepositTransactionsScreen>(window)) != nullptr; }, 10000));
    DepositTransactionsController* t = page->controller();
    ASSERT_TRUE(spinUntil([&] { return !t->list()->state()->isLoading() && t->list()->rows().size() == 5; }, 15000)) << batchE2eText(app.shownErrors());
    ASSERT_TRUE(page->scaffold()->cards()->isVisible());
    EXPECT_TRUE(page->sectionBar()->isVisible());
    EXPECT_EQ(page->sectionBar()->title()->text(), QString("Transactions"));
    // The cards ask for the next page as their end comes into view.
    runTask(t->loadMoreTransactions());
    ASSERT_TRUE(spinUntil([&] { return t->list()->rows().size() >= 10 && t->list()->state()->page() >= 2; }, 10000));

    page->scaffold()->headerButton("filtersButton")->click();
    QComboBox* type = nullptr;
    // findChild also returns hidden widgets, so the box counts as ready only when it is visible.
    ASSERT_TRUE(spinUntil([&] { return (type = window->findChild<QComboBox*>("transactionsSheetType")) && type->isVisible(); }, 5000));
    ASSERT_TRUE(batchE2eChoose(type, QString("refund")));
    window->findChild<QPushButton*>("transactionsSheetApply")->click();
    // Besides the new type and a finished load, the sheet itself must be gone, or it would still
    // lie over the cards.
    ASSERT_TRUE(spinUntil([&] { return t->selectedTransactionType() == QString("refund") && !t->list()->state()->isLoading() && !page->filterSheet(); },
                          10000));
    ASSERT_FALSE(t->list()->rows().isEmpty());
    for (const QJsonObject& row : t->list()->rows())
        EXPECT_EQ(row.value("transaction_type").toString(), QString("refund"));
    EXPECT_TRUE(page->scaffold()->headerButton("filtersButton")->findChild<QWidget*>("filtersDot")->isVisible());

    ListCardView* cards = page->scaffold()->cards();
    // Read before the card is opened, to be compared with the id in the route afterwards.
    const qint64 id = t->list()->rows().first().value("id").toInteger();
    // The key press goes to the current card, so the view needs both the focus and a current index
    // first.
    cards->setFocus();
    cards->setCurrentIndex(cards->model()->index(0, 0));
    QTest::keyClick(cards, Qt::Key_Return);
    AgentTransactionDetailsScreen* one = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (one = e2e::shownPage<AgentTransactionDetailsScreen>(window)) != nullptr; }, 10000));
    EXPECT_EQ(RouterDelegate::root()->currentLocation(), QStringLiteral("/agent/financials/deposit-transactions/%1").arg(id));
    ASSERT_TRUE(spinUntil([&] { return one->transaction().has_value(); }, 10000)) << batchE2eText(app.shownErrors());
    // The details page must fit the phone's width and not spill over sideways.
    EXPECT_LE(one->width(), window->width());
    // Started without waiting for it to end, because the test still has to click a tile in the
    // drawer it opens.
    fireAndForget(one->openActions(), "test");
    QPushButton* tile = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (tile = window->findChild<QPushButton*>("tenantTransactions")) && tile->isVisible(); }, 5000));
    tile->click();
    ASSERT_TRUE(spinUntil([&] { return app.ui().messages("error").contains("This feature will be implemented soon."); }, 5000));
    EXPECT_EQ(app.ui().shown.last().title, QString("Coming Soon"));
}
