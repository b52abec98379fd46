/*
 * Drives the landlord settlements screen end to end against a sandbox server, once through the
 * window's own widgets and once through the batch and payment-run controllers. Each test builds
 * its own E2eApp, opens the shell as the primary administrator and takes the controller from the
 * page on show. From there the pattern is to act, spin until the list is no longer busy, and then
 * read the rows the controller holds. Rows are remembered by id, because a change of status or
 * filter moves them. Steps within a test depend on the earlier ones, so their order matters.
 */
#include "app/my_app.h"
#include "auth/controllers/auth_controller.h"
#include "e2e/e2e_app.h"
#include "foundation/json_readers.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"
#include "ui/forms/bank_account_pickers.h"
#include "lookups/api/lookups_api_service.h"
#include "settlements/controllers/landlord_settlements_controller.h"
#include "settlements/controllers/payment_runs_controller.h"
#include "settlements/models/batch_checks.h"
#include "settlements/models/settlement_rows.h"
#include "settlements/screens/landlord_settlements_screen.h"
#include "settlements/screens/settlement_dialogs.h"
#include "settlements/screens/settlement_filter_bar.h"
#include "settlements/screens/settlements_tab.h"
#include "support/test_app.h"
#include "ui/dialogs/modal_host.h"
#include "ui/forms/form_dialog.h"
#include "ui/forms/searchable_pick_list.h"
#include "ui/list/export_format_chooser.h"
#include "ui/widgets/plain_label.h"

#include <QComboBox>
#include <QJsonArray>
#include <QListWidget>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using e2e::E2eApp;

namespace {

std::string settleE2eText(const QString& s) { return s.toStdString(); }

// Looks only at the topmost dialog: first its content widget itself, then anything nested inside
// that content. Null means that no dialog is open or that the top one holds no T, so the same call
// serves to wait for a dialog to open and to wait for it to close.
template <class T>
T* settleE2eLayer(QWidget* window)
{
    ModalHost* host = ModalHost::topDialog(window);
    if (!host)
        return nullptr;
    if (auto* t = qobject_cast<T*>(host->content()))
        return t;
    return host->findChild<T*>();
}

// Picks an entry by its item data, as a user would. False means the value is not offered or the
// box is disabled, so a test stops here instead of carrying on with the old choice.
bool settleE2eChoose(QComboBox* box, const QVariant& value)
{
    const int at = box->findData(value);
    if (at < 0 || !box->isEnabled())
        return false;
    box->setCurrentIndex(at);
    // Qt emits activated only for a user's own choice, not for setCurrentIndex, so it is sent by
    // hand to reach whatever listens to that signal.
    Q_EMIT box->activated(at);
    return true;
}

// Searches only the rows the controller has loaded, not the other pages of the list. The index
// also serves as the row number for the table model's actions; -1 means no match on this page.
int settleE2eRowOf(LandlordSettlementsController* c, const std::function<bool(const QJsonObject&)>& wanted)
{
    for (int i = 0; i < c->settlements().size(); ++i)
        if (wanted(c->settlements().at(i)))
            return i;
    return -1;
}

// The Operations account's id and its newest running balance in the sandbox's
// bank ledger, which the account's balance must equal.
std::optional<std::pair<qint64, double>> settleE2eOperationsBalance(E2eApp& app)
{
    LookupsApiService lookups{HttpHelper(HttpHelper::defaultBaseUrl())};
    std::optional<qint64> id;
    // Accounts are listed per bank, so every bank has to be asked. The loops run to the end, and
    // the last account with this name would win.
    for (const QJsonObject& bank : runTask(lookups.banks()))
        for (const QJsonObject& account : runTask(lookups.bankAccounts(bank.value("id").toInteger())))
            if (account.value("account_name").toString() == "Makao Homes Operations")
                id = account.value("id").toInteger();
    if (!id)
        return std::nullopt;
    // With one row per page, the first page holds just the ledger's top entry, which is taken as
    // the newest. The request carries the signed-in user's token, so the shell must be open before
    // this is called.
    const auto reply = app.sandbox().request("GET", QStringLiteral("/api/agent/banking/balances?account_id=%1&page=1&limit=1").arg(*id),
                                             {}, app.auth().accessToken()->toUtf8());
    const QJsonArray rows = reply.body.value("data").toObject().value("balances").toArray();
    // An account without ledger entries has no running balance, so the caller gets no value
    // instead of a misleading zero.
    if (rows.isEmpty())
        return std::nullopt;
    return std::make_pair(*id, rows.first().toObject().value("running_balance").toDouble());
}

} // namespace

// The primary administrator opens Landlord Settlements from the side bar, filters by
// Kamau Holdings Ltd and "pending" and approves one, pays an approved one out by bank
// from Makao Homes Operations, is refused a cash payout above the cash box before any
// request, and exports the list as CSV.
TEST(SettlementsE2e, FilterApprovePayOutAndExport)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << settleE2eText(app.startError());
    ASSERT_EQ(app.openShell(e2e::primaryAdmin()), QString());
    QWidget* window = app.app().window();
    RouterDelegate* router = RouterDelegate::root();

    // 1. From the side bar: Financials, Settlement Mgt, Landlord Settlements.
    ASSERT_TRUE(e2e::clickSideBar(window, "/agent/financials/landlord-settlements"));
    EXPECT_EQ(router->currentLocation(), QString("/agent/financials/landlord-settlements"));
    LandlordSettlementsScreen* page = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (page = e2e::shownPage<LandlordSettlementsScreen>(window)) != nullptr; }, 10000));
    LandlordSettlementsController* c = page->controller();
    SettlementsTab* tab = page->settlementsTab();
    // Five rows make a full first page. The landlords must have loaded too, since the next step
    // picks one of them.
    ASSERT_TRUE(spinUntil([&] { return c->settlements().size() == 5 && !c->list()->state()->isBusy() && !c->isLoadingLandlords(); }, 15000))
        << settleE2eText(app.shownErrors());
    // Twelve pages of five rows mean at least 56 settlements, because the twelfth page needs one
    // row beyond the first 55.
    EXPECT_GE(c->list()->state()->totalPages(), 12);

    // 2. Kamau Holdings Ltd through the landlord dialog, then "pending".
    SettlementFilterControls* controls = tab->filterBar()->controls();
    controls->landlordField()->button()->click();
    SearchablePickList* picker = nullptr;
    // The dialog opens before its entries arrive, so its presence alone is not enough to start
    // searching it.
    ASSERT_TRUE(spinUntil([&] {
        return (picker = settleE2eLayer<SearchablePickList>(window)) && !picker->isLoading() && picker->list()->count() > 1;
    }, 10000));
    std::optional<SearchablePickList::Item> kamau;
    for (const auto& item : picker->items())
        if (item.label == "Kamau Holdings Ltd")
            kamau = item;
    ASSERT_TRUE(kamau.has_value());
    // Sends the picker's own signal in place of a click on a row; the item is a copy, so it does
    // not depend on the list staying as it was.
    Q_EMIT picker->chosen(*kamau);
    // All three must hold: the dialog is gone, the controller has the landlord, and the reload
    // that follows has ended. Checking only for an idle list could succeed before the choice had
    // taken effect.
    ASSERT_TRUE(spinUntil([&] { return !settleE2eLayer<SearchablePickList>(window) && c->selectedLandlordId() && !c->list()->state()->isBusy(); }, 10000));
    EXPECT_EQ(controls->landlordField()->text(), QString("Kamau Holdings Ltd"));
    ASSERT_TRUE(settleE2eChoose(controls->statusBox(), QString("pending")));
    ASSERT_TRUE(spinUntil([&] { return c->selectedStatus() == QString("pending") && !c->list()->state()->isBusy(); }, 10000));
    ASSERT_FALSE(c->settlements().isEmpty());
    for (const QJsonObject& row : c->settlements()) {
        EXPECT_EQ(row.value("landlord_name").toString(), QString("Kamau Holdings Ltd"));
        EXPECT_EQ(row.value("status").toString(), QString("pending"));
    }
    // Kept before approving, because the row leaves the "pending" list afterwards and its index
    // then means nothing.
    const qint64 pendingId = *SettlementRows::idOf(c->settlements().first());
    tab->model()->requestRowAction(0, "approve");
    FormDialog* approve = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (approve = settleE2eLayer<FormDialog>(window)) != nullptr; }));
    approve->submit();
    // The success message and the reloaded list are separate events, so the test waits for the
    // message first and then for the list to be idle.
    ASSERT_TRUE(spinUntil([&] { return app.ui().messages("success").contains("Settlement approved successfully."); }, 10000))
        << settleE2eText(app.shownErrors());
    ASSERT_TRUE(spinUntil([&] { return !c->list()->state()->isBusy(); }));
    // The filter is still "pending", so -1 shows that the approved settlement has dropped out of
    // it.
    EXPECT_EQ(settleE2eRowOf(c, [&](const QJsonObject& r) { return SettlementRows::idOf(r) == pendingId; }), -1);
    ASSERT_TRUE(settleE2eChoose(controls->statusBox(), QString("approved")));
    // Among the approved ones now, on whichever page its place in the order puts it.
    const auto shownRows = [&] {
        // Builds the text for the failure message below: id and property name of each loaded row.
        // It runs only if that wait fails.
        QStringList names;
        for (const QJsonObject& r : c->settlements())
            names << QString::number(SettlementRows::idOf(r).value_or(0)) + " " + r.value("property_name").toString();
        return names.join(", ").toStdString();
    };
    ASSERT_TRUE(spinUntil([&] { return c->selectedStatus() == QString("approved") && !c->list()->state()->isBusy(); }, 10000));
    // At five rows a page the settlement could sit on a later page, where settleE2eRowOf would not
    // see it.
    c->onPageSizeChanged(50);
    ASSERT_TRUE(spinUntil([&] {
        return c->list()->state()->pageSize() == 50 && !c->list()->state()->isBusy()
               && settleE2eRowOf(c, [&](const QJsonObject& r) { return SettlementRows::idOf(r) == pendingId; }) >= 0;
    }, 10000)) << "settlement " << pendingId << " not among the approved: " << shownRows();

    // 3. An approved settlement within the Operations account, paid out by bank.
    tab->filterBar()->resetButton()->click();
    // The landlord filter from step 2 has to go as well, so that step 3 can choose among every
    // landlord's approved settlements.
    ASSERT_TRUE(spinUntil([&] { return !c->hasFiltersApplied() && !c->list()->state()->isBusy(); }, 10000));
    ASSERT_TRUE(settleE2eChoose(controls->statusBox(), QString("approved")));
    ASSERT_TRUE(spinUntil([&] { return c->selectedStatus() == QString("approved") && !c->list()->state()->isBusy(); }, 10000));
    c->onPageSizeChanged(50);
    // More than five rows proves that the larger page has arrived, not just that the page size was
    // set.
    ASSERT_TRUE(spinUntil([&] { return c->list()->state()->pageSize() == 50 && !c->list()->state()->isBusy() && c->settlements().size() > 5; }, 10000));
    // Read before the payout, which would change the ledger; the form's balance line is compared
    // with this figure further down.
    const auto operationsBalance = settleE2eOperationsBalance(app);
    ASSERT_TRUE(operationsBalance.has_value());
    const Money ledgerBalance = Money::of(operationsBalance->second);
    const int bankRow = settleE2eRowOf(c, [&](const QJsonObject& r) {
        // The first row with a positive amount that the account can cover. With a balance of
        // 50,000, a net of 0 or 50,001 is passed over and one of 50,000 is taken.
        const Money net = SettlementRows::amountOf(r, "net_payable");
        return net.isPositive() && net <= ledgerBalance;
    });
    ASSERT_GE(bankRow, 0);
    // The row is looked up again by this id under "paid", where its position will be different.
    const qint64 bankId = *SettlementRows::idOf(c->settlements().at(bankRow));
    tab->model()->requestRowAction(bankRow, "payout");
    FormDialog* payout = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (payout = settleE2eLayer<FormDialog>(window)) != nullptr; }));
    auto* form = payout->findChild<SettlementPayoutForm*>();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(settleE2eChoose(form->methodBox(), QString("bank")));
    QComboBox* banks = form->pickers()->banks();
    // The bank list fills after the method is chosen, so the test waits for the wanted entry and
    // not merely for an enabled box.
    ASSERT_TRUE(spinUntil([&] { return banks->isEnabled() && banks->findText("KCB Bank Kenya") >= 0; }, 10000));
    ASSERT_TRUE(settleE2eChoose(banks, banks->itemData(banks->findText("KCB Bank Kenya"))));
    QComboBox* accounts = form->pickers()->accounts();
    int operations = -1;
    // The accounts load once a bank is picked, so the entries are scanned again on each turn. Only
    // the start of the text is compared, because something follows the name after the dash.
    ASSERT_TRUE(spinUntil([&] {
        for (int i = 0; i < accounts->count(); ++i)
            if (accounts->itemText(i).startsWith("Makao Homes Operations - "))
                operations = i;
        return operations >= 0 && accounts->isEnabled();
    }, 10000));
    ASSERT_TRUE(settleE2eChoose(accounts, accounts->itemData(operations)));
    EXPECT_TRUE(form->balanceLine()->isVisible());
    // The balance in the form must match the ledger's newest running balance to the last shown
    // digit, as both go through the same Money formatting.
    EXPECT_EQ(form->balanceLine()->text(), QStringLiteral("Account balance: ") + ledgerBalance.shown());
    EXPECT_EQ(form->verdictLine()->text(), QString("This account has enough funds to process the settlement."));
    payout->submit();
    ASSERT_TRUE(spinUntil([&] { return app.ui().messages("success").contains("Settlement payout processed successfully."); }, 10000))
        << settleE2eText(app.shownErrors());
    ASSERT_TRUE(settleE2eChoose(controls->statusBox(), QString("paid")));
    ASSERT_TRUE(spinUntil([&] { return c->selectedStatus() == QString("paid") && !c->list()->state()->isBusy(); }, 10000));
    const int paidRow = settleE2eRowOf(c, [&](const QJsonObject& r) { return SettlementRows::idOf(r) == bankId; });
    ASSERT_GE(paidRow, 0);
    // Column 7 of the table is the status, shown as "Paid" where the row's own value is the
    // lower-case "paid".
    EXPECT_EQ(tab->model()->index(paidRow, 7).data().toString(), QString("Paid"));

    // 4. A cash payout above the cash box: refused before any request.
    ASSERT_TRUE(settleE2eChoose(controls->statusBox(), QString("approved")));
    ASSERT_TRUE(spinUntil([&] { return c->selectedStatus() == QString("approved") && !c->list()->state()->isBusy(); }, 10000));
    // Over one million, an amount meant to exceed the cash in the sandbox; the cash line below
    // confirms that it does.
    const int bigRow = settleE2eRowOf(c, [](const QJsonObject& r) { return SettlementRows::amountOf(r, "net_payable") > Money::fromWhole(1000000); });
    ASSERT_GE(bigRow, 0);
    const qint64 bigId = *SettlementRows::idOf(c->settlements().at(bigRow));
    tab->model()->requestRowAction(bigRow, "payout");
    // The pointer is assigned afresh, since the one from step 3 belongs to a dialog that has done
    // its work.
    ASSERT_TRUE(spinUntil([&] { return (payout = settleE2eLayer<FormDialog>(window)) != nullptr; }));
    form = payout->findChild<SettlementPayoutForm*>();
    ASSERT_TRUE(settleE2eChoose(form->methodBox(), QString("cash")));
    // The verdict on the cash can be judged only once the balance has loaded.
    ASSERT_TRUE(spinUntil([&] { return !form->cashLoading(); }, 10000));
    EXPECT_TRUE(form->cashValue()->text().startsWith("KSh "));
    EXPECT_EQ(form->cashLine()->text(), QString("Available cash is not enough for this settlement."));
    // Errors are counted from here, so that exactly one new message is required whatever was shown
    // earlier.
    const int errorsBefore = app.ui().count("error");
    payout->submit();
    ASSERT_TRUE(spinUntil([&] { return app.ui().count("error") == errorsBefore + 1; }));
    EXPECT_EQ(app.ui().messages("error").last(), QString("The settlement amount exceeds the available cash balance."));
    // The very same dialog is still open after the refusal, so the user can choose another method.
    EXPECT_EQ(settleE2eLayer<FormDialog>(window), payout);
    payout->cancel();
    ASSERT_TRUE(spinUntil([&] { return !settleE2eLayer<FormDialog>(window); }));
    // Loads the list anew from the server. The settlement is still among the approved ones, so
    // nothing was paid out.
    runTask(c->fetchSettlements());
    EXPECT_GE(settleE2eRowOf(c, [&](const QJsonObject& r) { return SettlementRows::idOf(r) == bigId; }), 0);

    // 5. The approved list as CSV: its header row and one line per settlement.
    QTemporaryDir folder;
    app.ui().saveFolder = folder.path();
    // The total covers the whole filtered list, not the loaded page. Should it be unknown, -1 can
    // never equal the line count below, because split returns at least one line.
    const int expected = c->total().value_or(-1);
    tab->filterBar()->downloadButton()->click();
    ExportFormatChooser* chooser = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (chooser = settleE2eLayer<ExportFormatChooser>(window)) != nullptr; }));
    // Index 2 is the CSV entry, as the *.csv file awaited below bears out.
    chooser->formatBox()->setCurrentIndex(2);
    chooser->findChild<QPushButton*>("downloadNowButton")->click();
    QStringList files;
    // Waits for the export to end as well as for the file to appear, so that a half-written file
    // is not read.
    ASSERT_TRUE(spinUntil([&] {
        files = QDir(folder.path()).entryList({"*.csv"}, QDir::Files);
        return files.size() == 1 && !c->isExporting();
    }, 15000)) << settleE2eText(app.shownErrors());
    EXPECT_TRUE(files.first().startsWith("agent_landlord_settlements_")) << settleE2eText(files.first());
    QFile csv(folder.filePath(files.first()));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Trimming drops the last line break, which would otherwise add an empty line. Three
    // settlements give four lines, and less the header that is three.
    const QStringList lines = QString::fromUtf8(csv.readAll()).trimmed().split("\r\n");
    EXPECT_EQ(lines.first(), QString("ID,Landlord,Property,Unit,Period Start,Period End,Collected (KES),Commission (KES),"
                                     "Net Payable (KES),Status"));
    EXPECT_EQ(lines.size() - 1, expected);
    // The refusal from step 4 is the only error allowed in the whole run; any other message would
    // make this text differ.
    EXPECT_EQ(app.shownErrors(), QString("The settlement amount exceeds the available cash balance."));
}

// The batch operations against the sandbox: two pending settlements approved
// at once, two approved ones paid out by bank as a payment run, the run first
// on the payment-run list, and its schedule saved as Excel.
TEST(SettlementsE2e, BatchApprovalAndPayoutBecomeAPaymentRun)
{
    E2eApp app;
    ASSERT_TRUE(app.startError().isEmpty()) << settleE2eText(app.startError());
    ASSERT_EQ(app.openShell(e2e::primaryAdmin()), QString());
    QWidget* window = app.app().window();
    ASSERT_TRUE(e2e::clickSideBar(window, "/agent/financials/landlord-settlements"));
    LandlordSettlementsScreen* page = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (page = e2e::shownPage<LandlordSettlementsScreen>(window)) != nullptr; }, 10000));
    LandlordSettlementsController* c = page->controller();
    ASSERT_TRUE(spinUntil([&] { return !c->settlements().isEmpty() && !c->list()->state()->isBusy(); }, 15000)) << settleE2eText(app.shownErrors());

    // Every pending settlement is a candidate, over more than one page of the list.
    SettlementFilters pending;
    pending.status = QStringLiteral("pending");
    // fetchBatchSettlements takes no arguments and works from the stored filters, so they must be
    // set before each call.
    c->storeFilters(pending);
    const QList<QJsonObject> candidates = runTask(c->fetchBatchSettlements());
    ASSERT_GE(candidates.size(), 2);
    for (const QJsonObject& row : candidates)
        EXPECT_EQ(row.value("status").toString(), QString("pending"));
    // The two smallest, within the Operations account's balance.
    QList<QJsonObject> smallest = candidates;
    // Sorts a copy by net payable, lowest first, to keep the pair's sum as small as possible for
    // the payout further on.
    std::sort(smallest.begin(), smallest.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return SettlementRows::amountOf(a, "net_payable") < SettlementRows::amountOf(b, "net_payable");
    });
    const QList<qint64> toApprove{*SettlementRows::idOf(smallest.at(0)), *SettlementRows::idOf(smallest.at(1))};
    // An empty result means that the check has no objection to these ids.
    EXPECT_FALSE(BatchChecks::validateForApproval(candidates, {toApprove.begin(), toApprove.end()}).has_value());
    // Approval moves no money, so neither a payment method nor an account is passed.
    const auto approved = runTask(c->processBatchAction("approve", toApprove, std::nullopt, std::nullopt));
    ASSERT_TRUE(approved.success) << settleE2eText(approved.message.value_or(QString()));
    // Compared as sets, because the order in which the settlements were handled does not matter.
    EXPECT_EQ(QSet<qint64>(approved.succeeded.begin(), approved.succeeded.end()), QSet<qint64>(toApprove.begin(), toApprove.end()));
    EXPECT_EQ(LandlordSettlementsController::batchSuccessText("approve", approved.done), QString("Successfully approved 2 settlements"));

    // Those two, now approved, paid out from the Operations account.
    SettlementFilters approvedOnly;
    approvedOnly.status = QStringLiteral("approved");
    c->storeFilters(approvedOnly);
    // Fetched again under the new filter, so the payout check sees the two rows as approved and
    // not the pending copies from before.
    const QList<QJsonObject> payable = runTask(c->fetchBatchSettlements());
    const QSet<qint64> chosen{toApprove.begin(), toApprove.end()};
    EXPECT_FALSE(BatchChecks::validateForProcessing(payable, chosen).has_value());
    const auto operations = settleE2eOperationsBalance(app);
    ASSERT_TRUE(operations.has_value());
    const double ledgerBefore = operations->second;
    // Confirms that the account can cover both together; otherwise the payout below could fail for
    // lack of funds and not for a fault in the batch.
    EXPECT_LE(SettlementRows::amountOf(smallest.at(0), "net_payable") + SettlementRows::amountOf(smallest.at(1), "net_payable"),
              Money::of(ledgerBefore));
    // The same two ids, this time with the method and the id of the account that pays.
    const auto paid = runTask(c->processBatchAction("process", toApprove, QStringLiteral("bank"), operations->first));
    ASSERT_TRUE(paid.success) << settleE2eText(paid.message.value_or(QString()));
    EXPECT_EQ(paid.done, 2);
    EXPECT_EQ(LandlordSettlementsController::batchSuccessText("process", paid.done), QString("Successfully processed 2 settlements"));

    // The new run heads the list, and its schedule saves as a workbook.
    PaymentRunsController& runs = DownloadsPaymentRunsController::registered();
    ASSERT_TRUE(spinUntil([&] { return !runs.isLoading() && !runs.paymentRuns().isEmpty(); }, 10000)) << settleE2eText(app.shownErrors());
    // The list may have been loaded before the payout, so it is fetched once more before its first
    // entry is taken as the new run.
    runTask(runs.fetchPaymentRuns(true));
    const QJsonObject newest = runs.paymentRuns().first();
    EXPECT_EQ(newest.value("total_settlements").toInt(), 2);
    EXPECT_EQ(newest.value("status").toString(), QString("completed"));
    const qint64 runId = newest.value("id").toInteger();
    // The run's details, with its items, are fetched first; selectedPaymentRun then reads them
    // from the controller without a request of its own.
    runTask(runs.fetchPaymentRunById(runId));
    ASSERT_TRUE(runs.selectedPaymentRun(runId).has_value());
    EXPECT_EQ(runs.selectedPaymentRun(runId)->value("items").toArray().size(), 2);

    QTemporaryDir folder;
    app.ui().saveFolder = folder.path();
    // The first standard format is the Excel one, as the *.xlsx file looked for next bears out.
    ASSERT_TRUE(runTask(runs.downloadSchedule(runId, ExportFormats::standard().at(0)))) << settleE2eText(app.shownErrors());
    const QStringList files = QDir(folder.path()).entryList({"*.xlsx"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files.first().startsWith("payment_schedule_")) << settleE2eText(files.first());
    QFile workbook(folder.filePath(files.first()));
    ASSERT_TRUE(workbook.open(QIODevice::ReadOnly));
    // An .xlsx workbook is a ZIP archive, and those begin with the letters PK. This tells a real
    // workbook from, say, an error text saved under that name.
    EXPECT_EQ(workbook.read(2), QByteArray("PK"));
    EXPECT_EQ(app.shownErrors(), QString());
}
