#pragma once

#include "foundation/list/latest_request.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class LookupsApiService;
class AgentPortalApiService;

// The state of one opening of the payment-channel dialog: the fields, the two
// pick-lists and the save. Lives until the dialog closes.
class PaymentChannelForm : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loadingBanks READ loadingBanks NOTIFY changed)
    Q_PROPERTY(bool loadingAccounts READ loadingAccounts NOTIFY changed)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY changed)
public:
    struct Errors {
        QString bank, account, identifier;
        bool any() const { return !bank.isEmpty() || !account.isEmpty() || !identifier.isEmpty(); }
    };

    // `channel` none: a new channel. Neither service is owned.
    PaymentChannelForm(std::optional<QJsonObject> channel, AgentPortalApiService* portal,
                       LookupsApiService* lookups, QObject* parent = nullptr);

    bool isEdit() const { return _channel.has_value(); }
    QString title() const { return isEdit() ? QStringLiteral("Edit Payment Channel") : QStringLiteral("New Payment Channel"); }
    QString saveLabel() const { return isEdit() ? QStringLiteral("Save Changes") : QStringLiteral("Create Channel"); }

    QString channelType() const { return _channelType; }
    QString provider() const { return _provider; }
    QString identifier() const { return _identifier; }
    bool active() const { return _active; }
    const QList<QJsonObject>& banks() const { return _banks; }
    const QList<QJsonObject>& accounts() const { return _accounts; }
    bool loadingBanks() const { return _loadingBanks; }
    bool loadingAccounts() const { return _loadingAccounts; }
    bool isSaving() const { return _isSaving; }
    std::optional<qint64> selectedBankId() const { return _selectedBankId; }
    std::optional<qint64> selectedAccountId() const { return _selectedAccountId; }
    // The selected ids when a loaded row carries them (the pick-lists' values).
    std::optional<qint64> shownBankId() const;
    std::optional<qint64> shownAccountId() const;

    void setIdentifier(const QString& text) { _identifier = text; }
    void setActive(bool on) { _active = on; }
    // "bank" is taken; any other type is locked: the "Locked" error shows and
    // the type stays as it was (so an edited channel keeps its own type).
    void chooseChannelType(const QString& type);
    void selectBank(std::optional<qint64> bankId);
    void selectAccount(std::optional<qint64> accountId);

    // Loads the pick-lists once (later calls do nothing).
    QCoro::Task<void> start();
    Errors validate() const;
    // True when saved (the dialog closes); false keeps everything entered.
    QCoro::Task<bool> save();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> loadAccounts(qint64 bankId, bool selectFirst);

    std::optional<QJsonObject> _channel;
    AgentPortalApiService* _portal;
    LookupsApiService* _lookups;
    QString _channelType, _provider, _identifier;
    bool _active = true;
    QList<QJsonObject> _banks, _accounts;
    bool _loadingBanks = true, _loadingAccounts = false, _isSaving = false, _started = false;
    std::optional<qint64> _selectedBankId, _selectedAccountId;
    LatestRequest _accountsLoad;
};
