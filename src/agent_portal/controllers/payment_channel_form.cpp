/*
 * Holds the fields of the payment-channel dialog and runs its loads and its save as coroutines.
 * start() loads the banks and then the accounts of a bank already selected, while choosing another
 * bank clears what depended on the old one and loads again. Views follow along through the single
 * changed() signal. The form can be destroyed during a wait, so each coroutine that goes on to use
 * its members holds a QPointer and checks it first.
 */
#include "agent_portal/controllers/payment_channel_form.h"

#include "services/agent_portal/agent_portal_api_service.h"

#include "agent_portal/models/payment_channel_rules.h"
#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/http/api_response_handler.h"
#include "foundation/json_readers.h"
#include "foundation/log.h"
#include "lookups/api/lookups_api_service.h"

#include <QPointer>

namespace {
// Used for log lines only; addresses are taken out of the text before it is written.
QString errorText(std::exception_ptr failure)
{
    return stripUrls(ApiResponseHandler::extractErrorMessage(failure, QStringLiteral("unknown error")));
}

bool hasRowWithId(const QList<QJsonObject>& rows, std::optional<qint64> id)
{
    if (!id)
        return false;
    for (const QJsonObject& row : rows)
        if (PaymentChannels::idOf(row.value(QStringLiteral("id"))) == id)
            return true;
    return false;
}
} // namespace

PaymentChannelForm::PaymentChannelForm(std::optional<QJsonObject> channel, AgentPortalApiService* portal,
                                       LookupsApiService* lookups, QObject* parent)
    : QObject(parent), _channel(std::move(channel)), _portal(portal), _lookups(lookups)
{
    const QJsonObject c = _channel.value_or(QJsonObject());
    _identifier = json::str(c.value(QStringLiteral("identifier")));
    _provider = json::str(c.value(QStringLiteral("provider")));
    const QString type = json::str(c.value(QStringLiteral("channel_type")));
    // A new channel, or one without a type, starts as "bank".
    _channelType = type.isEmpty() ? QStringLiteral("bank") : type;
    const QJsonValue active = c.value(QStringLiteral("is_active"));
    // A missing or null flag counts as active, so new channels start switched on.
    _active = (active.isUndefined() || active.isNull()) ? true : PaymentChannels::isActive(active);
    // The saved ids are taken over before any list is loaded. Until a loaded row carries them,
    // shownBankId() and shownAccountId() report nothing.
    if (c.value(QStringLiteral("bank")).isObject())
        _selectedBankId = PaymentChannels::idOf(c.value(QStringLiteral("bank")).toObject().value(QStringLiteral("id")));
    if (c.value(QStringLiteral("bank_account")).isObject())
        _selectedAccountId =
            PaymentChannels::idOf(c.value(QStringLiteral("bank_account")).toObject().value(QStringLiteral("id")));
}

std::optional<qint64> PaymentChannelForm::shownBankId() const
{
    return hasRowWithId(_banks, _selectedBankId) ? _selectedBankId : std::nullopt;
}

std::optional<qint64> PaymentChannelForm::shownAccountId() const
{
    return hasRowWithId(_accounts, _selectedAccountId) ? _selectedAccountId : std::nullopt;
}

void PaymentChannelForm::chooseChannelType(const QString& type)
{
    if (type == QLatin1String("bank")) {
        _channelType = type;
        Q_EMIT changed();
        return;
    }
    fireAndForget(DialogBridge::showErrorDialog(QStringLiteral("Only bank channel type currently supported"),
                                                QStringLiteral("Locked")),
                  QStringLiteral("PaymentChannelForm"));
    // Emitted although nothing changed, so that a view showing the refused type can return to the
    // one kept.
    Q_EMIT changed();
}

QCoro::Task<void> PaymentChannelForm::start()
{
    if (_started)
        co_return;
    // Set before the first wait, so a second call made while the banks are still loading also does
    // nothing.
    _started = true;
    QPointer<PaymentChannelForm> self(this);
    QList<QJsonObject> banks;
    std::exception_ptr failure;
    try {
        banks = co_await _lookups->banks();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        logLine(QStringLiteral("Failed to load banks: ") + errorText(failure));
    else
        _banks = PaymentChannels::withoutRepeatedIds(banks);
    // Cleared after a failure too, which leaves an empty bank list and not an endless loading
    // state.
    _loadingBanks = false;
    Q_EMIT changed();
    // False keeps the account saved with the channel instead of replacing it with the first one in
    // the list.
    if (_selectedBankId)
        co_await loadAccounts(*_selectedBankId, false);
}

QCoro::Task<void> PaymentChannelForm::loadAccounts(qint64 bankId, bool selectFirst)
{
    QPointer<PaymentChannelForm> self(this);
    // Only the answer for the bank chosen last is applied.
    const LatestRequest::Ticket ticket = _accountsLoad.begin();
    _loadingAccounts = true;
    Q_EMIT changed();
    QList<QJsonObject> rows;
    std::exception_ptr failure;
    try {
        rows = co_await _lookups->bankAccounts(bankId);
    } catch (...) {
        failure = std::current_exception();
    }
    // If bank 3 and then bank 7 are chosen, a late answer for 3 stops here. It leaves the loading
    // flag set, because the request for 7 still owns it.
    if (!self || !ticket.isCurrent())
        co_return;
    if (failure) {
        logLine(selectFirst ? QStringLiteral("Failed to load accounts for bank %1: ").arg(bankId) + errorText(failure)
                            : QStringLiteral("Failed to load bank accounts: ") + errorText(failure));
    } else {
        _accounts = PaymentChannels::withoutRepeatedIds(rows);
        if (selectFirst && !_accounts.isEmpty())
            _selectedAccountId = PaymentChannels::idOf(_accounts.first().value(QStringLiteral("id")));
    }
    _loadingAccounts = false;
    Q_EMIT changed();
}

void PaymentChannelForm::selectBank(std::optional<qint64> bankId)
{
    if (!bankId || bankId == _selectedBankId)
        return;
    _selectedBankId = bankId;
    // Emptied before the new load, so an account of the old bank can never be saved with the new
    // one, even if the load fails.
    _accounts.clear();
    _selectedAccountId.reset();
    _provider.clear();
    for (const QJsonObject& row : _banks) {
        if (PaymentChannels::idOf(row.value(QStringLiteral("id"))) == bankId) {
            // The provider follows the bank's "name", or "bank_name" when that is missing or null.
            // If no row matches, it stays empty.
            const QJsonValue name = row.value(QStringLiteral("name"));
            _provider = (name.isUndefined() || name.isNull()) ? json::str(row.value(QStringLiteral("bank_name")))
                                                             : json::str(name);
            break;
        }
    }
    // No changed() is needed here, because loadAccounts() emits it as it begins, after the fields
    // above are set.
    fireAndForget(loadAccounts(*bankId, true), QStringLiteral("PaymentChannelForm"));
}

void PaymentChannelForm::selectAccount(std::optional<qint64> accountId)
{
    _selectedAccountId = accountId;
    Q_EMIT changed();
}

PaymentChannelForm::Errors PaymentChannelForm::validate() const
{
    Errors e;
    // Checks the ids found in the loaded lists, not just the selected ones. A saved bank or
    // account that is absent from its list therefore has to be chosen again.
    if (!shownBankId())
        e.bank = QStringLiteral("Please select a bank");
    if (!shownAccountId())
        e.account = QStringLiteral("Please select a bank account");
    // The type is compared without regard to case, and an identifier made only of spaces counts as
    // empty.
    if (_channelType.toLower() == QLatin1String("bank") && _identifier.trimmed().isEmpty())
        e.identifier = QStringLiteral("Identifier is required for bank channels");
    return e;
}

QCoro::Task<bool> PaymentChannelForm::save()
{
    if (_isSaving)
        co_return false;
    // Passing this check also guarantees that an account is selected, which the request body below
    // depends on.
    if (validate().any()) {
        co_await DialogBridge::showErrorDialog(QStringLiteral("Please fix the form errors"), QStringLiteral("Validation"));
        co_return false;
    }
    QPointer<PaymentChannelForm> self(this);
    // The type is kept as it is: a channel of another type is not rewritten to "bank".
    const QJsonObject body = PaymentChannels::buildBody(_channelType, _provider, _identifier, *_selectedAccountId, _active);
    _isSaving = true;
    Q_EMIT changed();
    DialogBridge::loadingDialog(isEdit() ? QStringLiteral("Updating...") : QStringLiteral("Creating..."));
    std::exception_ptr failure;
    try {
        if (isEdit())
            co_await _portal->updatePaymentChannel(json::str(_channel->value(QStringLiteral("id"))), body);
        else
            co_await _portal->createPaymentChannel(body);
    } catch (...) {
        // The failure is kept for later because C++ does not allow co_await inside a catch block,
        // and the error dialog is awaited.
        failure = std::current_exception();
    }
    // Comes before the check on the form, so the loading dialog is closed even if the form is
    // gone. The caller still learns whether the save succeeded.
    DialogBridge::hideLoadingDialog();
    if (!self)
        co_return !failure;
    _isSaving = false;
    Q_EMIT changed();
    if (!failure)
        co_return true;
    // The detail goes to the log, while the user sees a fixed message.
    logLine(QStringLiteral("Error saving channel: ") + errorText(failure));
    co_await DialogBridge::showErrorDialog(QStringLiteral("Operation failed"), QStringLiteral("Error"));
    co_return false;
}
