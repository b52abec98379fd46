#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QComboBox;

// The bank and account pick-lists of every dialog that names a bank account
// (banking, billing, financials, properties), fed by the two look-ups its
// source gives (the agency's banks, a bank's accounts). Choosing a bank clears the account and loads that bank's
// accounts; an accounts answer for a bank no longer chosen, or one that
// arrives after the dialog has gone, is dropped. A chosen bank or account
// missing from its list still shows its name (or "Bank <id>").
class BankAccountPickers : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString allBanks;     // first entry (no bank); empty: none
        QString allAccounts;  // first entry (no account); empty: none
        // An account row's text; the row's "name" when unset.
        std::function<QString(const QJsonObject&)> accountLabel{};
        // Reads a bank's account rows ("id", "name", ...) instead of the pick-list read.
        std::function<QCoro::Task<QList<QJsonObject>>(qint64 bank)> accountsLoader{};
        // Not empty: a failed read shows the error dialog with this fallback; empty: silent.
        QString banksFailure{};
        QString accountsFailure{};
        // A bank row without a "name".
        QString bankFallbackName = QStringLiteral("Unknown Bank");
        // A failed bank look-up keeps the rows the list had (else it empties).
        bool keepBanksOnFailure = false;
    };
    // Where the rows come from.
    struct Source {
        std::function<QCoro::Task<QList<QJsonObject>>()> banks;
        std::function<QCoro::Task<QList<QJsonObject>>(qint64 bank)> accounts;
    };
    BankAccountPickers(Source source, Options options, QObject* parent);

    QComboBox* banks() const { return _banks; }
    QComboBox* accounts() const { return _accounts; }
    bool loadingBanks() const { return _loadingBanks; }
    bool loadingAccounts() const { return _loadingAccounts; }

    // Starts the bank look-up with the choices held when the dialog opened.
    void start(std::optional<qint64> bank = {}, std::optional<qint64> account = {}, QString bankName = {},
               QString accountName = {});
    // No bank and no account chosen (the side's method is no longer a bank).
    void clearChoice();
    // No choice, and the banks looked up again (the bank method chosen anew);
    // the bank pick-list is off while they load.
    void reloadBanks();
    // The same with bank rows the caller has loaded already (no bank look-up).
    void startWithBanks(QList<QJsonObject> banks);
    std::optional<qint64> bank() const { return _bank; }
    std::optional<qint64> account() const { return _account; }
    // The chosen entry's name from its list (none when not listed).
    std::optional<QString> bankName() const;
    std::optional<QString> accountName() const;
    // The chosen account's row as its list holds it (none when not listed).
    std::optional<QJsonObject> accountRow() const;

    // The id of a pick-list row read from its text form; none when not a whole number.
    static std::optional<qint64> rowId(const QJsonObject& row);

Q_SIGNALS:
    void changed();

private:
    void chooseBank(std::optional<qint64> bank);
    void fill(QComboBox* box, const QList<QJsonObject>& rows, const QString& all, const QString& fallbackName,
              std::optional<qint64> chosen, const QString& heldName, const QString& missingPrefix);
    void loadAccounts(qint64 bank);
    void banksArrived(const QList<QJsonObject>& rows);
    void fetchBanks(bool reenable);

    Source _source;
    Options _options;
    QComboBox* _banks;
    QComboBox* _accounts;
    QList<QJsonObject> _bankRows, _accountRows;
    std::optional<qint64> _bank, _account;
    QString _heldBankName, _heldAccountName;
    bool _loadingBanks = false, _loadingAccounts = false;
    bool _started = false;
    quint64 _accountsRequest = 0;
    quint64 _banksRequest = 0;
};
