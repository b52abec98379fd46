/*
 * Keeps two linked combo boxes, banks and accounts, in step with two asynchronous reads. Bank rows
 * come from a look-up or straight from the caller, banksArrived() fills the first box, and a held
 * bank then leads on to loadAccounts(), which fills the second. The choice lives in _bank and
 * _account rather than in the boxes, so it outlasts the time a list is empty or loading. Both
 * reads are numbered by a counter, and an answer with an outdated number is dropped. One step may
 * emit changed() more than once.
 */
#include "ui/forms/bank_account_pickers.h"

#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/json_readers.h"
#include "ui/widgets/ui_kit.h"

#include <QComboBox>

BankAccountPickers::BankAccountPickers(Source source, Options options, QObject* parent)
    : QObject(parent), _source(std::move(source)), _options(std::move(options)), _banks(new QComboBox()), _accounts(new QComboBox())
{
    _banks->setObjectName(QStringLiteral("bankPicker"));
    _accounts->setObjectName(QStringLiteral("accountPicker"));
    for (QComboBox* box : {_banks, _accounts})
        box->setStyleSheet(UiKit::fieldStyle());
    // activated fires only when the user picks an entry, so fill() and setCurrentIndex() do not
    // lead back into chooseBank(). The "all" entry carries an invalid QVariant, which becomes no
    // bank here.
    connect(_banks, &QComboBox::activated, this, [this](int index) {
        const QVariant v = _banks->itemData(index);
        chooseBank(v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt);
    });
    connect(_accounts, &QComboBox::activated, this, [this](int index) {
        const QVariant v = _accounts->itemData(index);
        _account = v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt;
        Q_EMIT changed();
    });
    fill(_banks, {}, _options.allBanks, {}, {}, {}, {});
    fill(_accounts, {}, _options.allAccounts, {}, {}, {}, {});
}

std::optional<qint64> BankAccountPickers::rowId(const QJsonObject& row)
{
    return json::rowId(row);
}

namespace {
// Reads the loaded rows, not the box: a held name, a fallback name or a "Bank 9" text on show is
// not returned. A row whose name is not a string gives none too.
std::optional<QString> pickerNameOf(const QList<QJsonObject>& rows, std::optional<qint64> id)
{
    const std::optional<QJsonObject> row = json::rowWithId(rows, id);
    if (!row)
        return std::nullopt;
    const QJsonValue name = row->value(QStringLiteral("name"));
    return name.isString() ? std::optional<QString>(name.toString()) : std::nullopt;
}
} // namespace

std::optional<QString> BankAccountPickers::bankName() const { return pickerNameOf(_bankRows, _bank); }
std::optional<QString> BankAccountPickers::accountName() const { return pickerNameOf(_accountRows, _account); }

// None while accounts load, because loadAccounts() empties _accountRows first.
std::optional<QJsonObject> BankAccountPickers::accountRow() const { return json::rowWithId(_accountRows, _account); }

// Rebuilds a box and selects the chosen id, adding an entry for it when no row has it. With an
// "all" entry, rows 3 and 5, chosen 9 and no held name, the box holds all, 3, 5 and "Bank 9", and
// index 3 is selected.
void BankAccountPickers::fill(QComboBox* box, const QList<QJsonObject>& rows, const QString& all,
                              const QString& fallbackName, std::optional<qint64> chosen, const QString& heldName,
                              const QString& missingPrefix)
{
    box->clear();
    if (!all.isEmpty())
        box->addItem(all, QVariant());
    bool listed = false;
    for (const QJsonObject& r : rows) {
        // A row without a readable id is left out, since choosing it could not be told from
        // choosing "all".
        const std::optional<qint64> id = rowId(r);
        if (!id)
            continue;
        const QJsonValue name = r.value(QStringLiteral("name"));
        QString text = name.isString() ? name.toString() : fallbackName;
        // The caller's label replaces both the name and the fallback, for account rows only.
        if (box == _accounts && _options.accountLabel)
            text = _options.accountLabel(r);
        box->addItem(text, QVariant::fromValue<qint64>(*id));
        listed = listed || id == chosen;
    }
    if (chosen && !listed)
        box->addItem(heldName.isEmpty() ? missingPrefix + QString::number(*chosen) : heldName,
                     QVariant::fromValue<qint64>(*chosen));
    // With nothing chosen the box rests on the "all" entry, or on no entry at all (-1) when there
    // is none.
    const int at = chosen ? box->findData(QVariant::fromValue<qint64>(*chosen)) : (all.isEmpty() ? -1 : 0);
    box->setCurrentIndex(at);
}

void BankAccountPickers::start(std::optional<qint64> bank, std::optional<qint64> account, QString bankName,
                               QString accountName)
{
    // Only the first start counts; reloadBanks() and startWithBanks() set the flag as well, so a
    // late start() cannot overwrite their state.
    if (_started)
        return;
    _started = true;
    _bank = bank;
    _account = account;
    _heldBankName = bankName;
    _heldAccountName = accountName;
    fetchBanks(false);
}

void BankAccountPickers::reloadBanks()
{
    _started = true;
    // Cleared before the look-up, so that banksArrived() finds no bank from before and loads no
    // accounts for it.
    clearChoice();
    _banks->setEnabled(false);
    fetchBanks(true);
}

void BankAccountPickers::fetchBanks(bool reenable)
{
    // Only the latest look-up fills the list.
    const quint64 request = ++_banksRequest;
    _loadingBanks = true;
    Q_EMIT changed();
    QPointer<BankAccountPickers> self(this);
    // The lambda captures nothing: its parameters are copied into the coroutine and stay valid
    // across co_await, while captures would go with the temporary lambda.
    fireAndForget([](QPointer<BankAccountPickers> self, std::function<QCoro::Task<QList<QJsonObject>>()> banks, QString failureText,
                     quint64 request, bool reenable) -> QCoro::Task<void> {
        QList<QJsonObject> rows;
        std::exception_ptr failure;
        try {
            rows = co_await banks();
        } catch (...) {
            rows.clear();
            // Kept for later because co_await is not allowed inside a catch block.
            failure = std::current_exception();
        }
        // An outdated answer leaves the loading flag and the box alone; the newer request settles
        // them.
        if (!self || request != self->_banksRequest)
            co_return;
        if (reenable)
            self->_banks->setEnabled(true);
        if (failure && self->_options.keepBanksOnFailure)
            rows = self->_bankRows;
        // The list is filled before the error dialog is awaited, so the pickers are usable behind
        // it and self is not touched after the wait.
        self->banksArrived(rows);
        if (failure && !failureText.isEmpty())
            co_await ErrorUtils::showError(failure, failureText);
    }(self, _source.banks, _options.banksFailure, request, reenable), QStringLiteral("BankAccountPickers"));
}

void BankAccountPickers::clearChoice()
{
    // chooseBank() resets the state and the account box but not the bank box, whose index is
    // therefore set here.
    chooseBank(std::nullopt);
    const int none = _options.allBanks.isEmpty() ? -1 : 0;
    _banks->setCurrentIndex(none);
}

void BankAccountPickers::startWithBanks(QList<QJsonObject> banks)
{
    if (_started)
        return;
    _started = true;
    banksArrived(banks);
}

void BankAccountPickers::banksArrived(const QList<QJsonObject>& rows)
{
    _bankRows = rows;
    _loadingBanks = false;
    fill(_banks, rows, _options.allBanks, _options.bankFallbackName, _bank, _heldBankName, QStringLiteral("Bank "));
    // loadAccounts() leaves _account as it is, so an account given to start() is selected once its
    // rows arrive.
    if (_bank)
        loadAccounts(*_bank);
    else
        fill(_accounts, {}, _options.allAccounts, {}, _account, _heldAccountName, QStringLiteral("Account "));
    Q_EMIT changed();
}

void BankAccountPickers::chooseBank(std::optional<qint64> bank)
{
    _bank = bank;
    // An account belongs to its bank, so its id, held name and rows all go before the new bank's
    // accounts are read.
    _account.reset();
    _heldAccountName.clear();
    _accountRows.clear();
    if (bank) {
        loadAccounts(*bank);
    } else {
        // Raising the counter makes a read still under way outdated. That read will then not reset
        // the loading flag, so it is done here.
        ++_accountsRequest;
        _loadingAccounts = false;
        fill(_accounts, {}, _options.allAccounts, {}, {}, {}, {});
    }
    Q_EMIT changed();
}

void BankAccountPickers::loadAccounts(qint64 bank)
{
    const quint64 request = ++_accountsRequest;
    _loadingAccounts = true;
    _accountRows.clear();
    // The box shows no chosen account while loading, though _account may still hold one.
    fill(_accounts, {}, _options.allAccounts, {}, {}, {}, {});
    _accounts->setEnabled(false);
    Q_EMIT changed();
    QPointer<BankAccountPickers> self(this);
    using AccountsLoader = std::function<QCoro::Task<QList<QJsonObject>>(qint64)>;
    fireAndForget([](QPointer<BankAccountPickers> self, AccountsLoader accounts, qint64 bank,
                     quint64 request, AccountsLoader loader, QString failureText) -> QCoro::Task<void> {
        QList<QJsonObject> rows;
        std::exception_ptr failure;
        try {
            if (loader)
                rows = co_await loader(bank);
            else
                rows = co_await accounts(bank);
        } catch (...) {
            rows.clear();
            failure = std::current_exception();
        }
        // Another bank was chosen meanwhile, or the dialog has gone.
        if (!self || request != self->_accountsRequest)
            co_return;
        // Started on its own rather than awaited, so the box is filled without waiting for the
        // user to close the dialog.
        if (failure && !failureText.isEmpty())
            fireAndForget(ErrorUtils::showError(failure, failureText), QStringLiteral("BankAccountPickers"));
        self->_accountRows = rows;
        self->_loadingAccounts = false;
        self->_accounts->setEnabled(true);
        // After a failed read rows is empty, and a held account still gets its entry, by held name
        // or as "Account 7".
        self->fill(self->_accounts, rows, self->_options.allAccounts, QStringLiteral("Account"), self->_account,
                   self->_heldAccountName, QStringLiteral("Account "));
        Q_EMIT self->changed();
    }(self, _source.accounts, bank, request, _options.accountsLoader, _options.accountsFailure), QStringLiteral("BankAccountPickers"));
}
