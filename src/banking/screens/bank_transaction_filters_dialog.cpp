/*
 * Lets the user edit the transaction filters in a dialog and hands the outcome to the controller.
 * The held filters seed the dialog and the bank and account pickers; later picks are copied into
 * the dialog's pending values. On apply, a fixed set of keys goes from the result to the
 * controller, and on clear the controller empties its filters.
 */
#include "banking/screens/bank_transaction_filters_dialog.h"

#include "banking/controllers/banking_controller.h"
#include "lookups/bank_picker_source.h"
#include "ui/forms/filter_dialog.h"

#include <QPointer>

// The controller is read at once and must not be null; open() tests it before calling.
FilterDialog* BankTransactionFilters::make(BankingController* c, QWidget* context)
{
    const QVariantMap held = c->balanceFilters();
    FilterDialog::Options o;
    o.title = QStringLiteral("Filter Transactions");
    o.clearLabel = QStringLiteral("Clear");
    o.width = 500;
    auto* dialog = new FilterDialog(held, o, context);
    auto* pickers = new BankAccountPickers(bankPickerSource(), {QStringLiteral("All Banks"), QStringLiteral("All Accounts")}, dialog);
    dialog->addSection(QStringLiteral("Bank"), pickers->banks());
    dialog->addSection(QStringLiteral("Bank Account"), pickers->accounts());
    pickers->banks()->setAccessibleName(QStringLiteral("Bank"));
    pickers->accounts()->setAccessibleName(QStringLiteral("Bank Account"));
    // Reads an id out of a stored filter value: 12 or "12" gives 12, while a missing value or
    // "abc" gives nullopt. Without the ok flag, failed conversions would come back as 0 and pass
    // for an id.
    auto id = [](const QVariant& v) -> std::optional<qint64> {
        bool ok = false;
        const qint64 n = v.toLongLong(&ok);
        return v.isValid() && !v.isNull() && ok ? std::optional<qint64>(n) : std::nullopt;
    };
    // The stored names go along with the ids, so an entry can be named even if the loaded list
    // lacks it.
    pickers->start(id(held.value(QStringLiteral("bank_id"))), id(held.value(QStringLiteral("account_id"))),
                   held.value(QStringLiteral("bank_name")).toString(), held.value(QStringLiteral("account_name")).toString());
    // Connected after start(), so a change signalled within that call is not copied; the dialog
    // was built from the same held values and has them already.
    QObject::connect(pickers, &BankAccountPickers::changed, dialog, [dialog, pickers] {
        // An emptied choice is written as an invalid QVariant instead of being skipped, so it
        // replaces the id held before.
        auto put = [dialog](const QString& key, std::optional<qint64> v) {
            dialog->setPending(key, v ? QVariant::fromValue<qint64>(*v) : QVariant());
        };
        put(QStringLiteral("bank_id"), pickers->bank());
        put(QStringLiteral("account_id"), pickers->account());
        // Names of listed entries; a held entry missing from the list keeps its stored name.
        if (const auto name = pickers->bankName())
            dialog->setPending(QStringLiteral("bank_name"), *name);
        else if (!pickers->bank())
            dialog->setPending(QStringLiteral("bank_name"), QVariant());
        // Same three cases as for the bank: a listed account sets its name, no account clears it,
        // and an account without a known name leaves the pending one alone.
        if (const auto name = pickers->accountName())
            dialog->setPending(QStringLiteral("account_name"), *name);
        else if (!pickers->account())
            dialog->setPending(QStringLiteral("account_name"), QVariant());
    });
    dialog->addChoice(QStringLiteral("transaction_type"), QStringLiteral("Transaction Type"), QStringLiteral("All Types"),
                      {{QStringLiteral("Credit"), QStringLiteral("credit")}, {QStringLiteral("Debit"), QStringLiteral("debit")}});
    dialog->addChoice(QStringLiteral("reference_type"), QStringLiteral("Reference Type"), QStringLiteral("All References"),
                      {{QStringLiteral("Payment"), QStringLiteral("payment")},
                       {QStringLiteral("Expense"), QStringLiteral("expense")},
                       {QStringLiteral("Adjustment"), QStringLiteral("adjustment")},
                       {QStringLiteral("Reconciliation"), QStringLiteral("reconciliation")}});
    dialog->addDateRange(QStringLiteral("start_date"), QStringLiteral("end_date"), QString(), QDate(2000, 1, 1),
                         QDate::currentDate());
    return dialog;
}

// The dialog may stay open for long, so the controller is held by a guarded pointer and tested
// again after the wait. An outcome other than Cleared or Applied leaves the filters as they were.
QCoro::Task<void> BankTransactionFilters::open(QWidget* context, BankingController* controller)
{
    QPointer<BankingController> c(controller);
    if (!c)
        co_return;
    FilterDialog* dialog = make(c, context);
    const FilterDialog::Result result = co_await FilterDialog::open(dialog, context);
    if (!c)
        co_return;
    if (result.outcome == FilterDialog::Outcome::Cleared) {
        co_await c->clearBalanceFilters();
    } else if (result.outcome == FilterDialog::Outcome::Applied) {
        QVariantMap applied;
        // value() gives an invalid QVariant for a key the result lacks, and it is inserted all the
        // same. The update therefore names all eight keys, so a filter the user removed is passed
        // on as empty and not left out of the merge.
        for (const char* key : {"bank_id", "bank_name", "account_id", "account_name", "transaction_type",
                                "reference_type", "start_date", "end_date"})
            applied.insert(QLatin1String(key), result.values.value(QLatin1String(key)));
        co_await c->updateBalanceFilters(applied);
    }
}

