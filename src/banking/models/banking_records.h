#pragma once

#include "foundation/money/money.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// The agency's banking records as the back end sends them, read with the
// lenient rules of bankingjson. Every field may be absent unless noted;
// amounts are held as Money (one that does not read is absent).

struct BankTransactionRecord {
    std::optional<qint64> id;
    std::optional<qint64> bankAccountId;
    std::optional<QString> transactionType;
    std::optional<Money> amount;
    std::optional<Money> runningBalance;
    std::optional<QString> description;
    std::optional<QString> referenceType;
    std::optional<qint64> referenceId;
    std::optional<QString> accountName;
    std::optional<QString> accountNumber;
    std::optional<QString> bankName;
    std::optional<QDateTime> transactionDate; // `transaction_date`, else `created_at`
    QString createdByName;                    // "" when missing
    QString createdByLastName;                // "" when missing
    QString createdByFullName;                // derived, never absent
    std::optional<qint64> createdBy;

    static BankTransactionRecord fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    // A credit when the type spells "credit" in any case; everything else is a debit.
    bool isCredit() const;
};

struct BankAccountSummary {
    std::optional<qint64> id;
    std::optional<QString> accountName;
    std::optional<QString> accountNumber;
    std::optional<QString> accountType;
    std::optional<QString> branchName;
    std::optional<Money> currentBalance;
    std::optional<Money> openingBalance;
    std::optional<QString> currency;
    std::optional<bool> isActive;
    QList<BankTransactionRecord> recentTransactions;

    static BankAccountSummary fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

struct BankSummary {
    std::optional<qint64> totalAccounts;
    std::optional<qint64> activeAccounts;
    std::optional<qint64> inactiveAccounts;
    std::optional<Money> totalCurrentBalance;
    std::optional<Money> totalOpeningBalance;
    std::optional<QString> currency;

    static BankSummary fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

struct Bank {
    std::optional<qint64> id;
    std::optional<qint64> agentId;
    std::optional<QString> name;
    std::optional<QString> description;
    std::optional<bool> isActive;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;
    std::optional<BankSummary> summary;
    QList<BankAccountSummary> accounts;

    static Bank fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    // A missing flag counts as active.
    bool active() const { return isActive.value_or(true); }
};

struct BankAccount {
    std::optional<qint64> id;
    std::optional<qint64> agentId;
    std::optional<qint64> bankId;
    std::optional<QString> accountName;
    std::optional<QString> accountNumber;
    std::optional<QString> accountType;
    std::optional<QString> branchCode;
    std::optional<QString> branchName;
    std::optional<QString> currency;
    std::optional<Money> openingBalance;
    std::optional<Money> currentBalance;
    std::optional<Money> minimumBalance;
    std::optional<bool> canGoOverdraft;
    std::optional<bool> isActive;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;
    std::optional<QString> bankName;

    static BankAccount fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool active() const { return isActive.value_or(true); }
};

namespace banking {
// The pagination block of the banking lists (snake_case keys, camelCase fallbacks).
struct Pagination {
    std::optional<qint64> currentPage;
    std::optional<qint64> totalPages;
    std::optional<qint64> totalItems;
    std::optional<qint64> itemsPerPage;

    static Pagination fromJson(const QJsonObject& json);
};
} // namespace banking

// One page of bank transactions, read from the whole answer body.
struct BankBalancesResponse {
    QList<BankTransactionRecord> balances;
    std::optional<banking::Pagination> pagination;

    static BankBalancesResponse fromJson(const QJsonObject& body);
};

struct ReconciliationRecord {
    std::optional<qint64> id;
    std::optional<qint64> agentId;
    std::optional<qint64> bankAccountId;
    std::optional<QDateTime> statementDate;
    std::optional<Money> statementBalance;
    std::optional<Money> systemBalance;
    std::optional<Money> difference;
    std::optional<QString> reconciliationStatus;
    std::optional<QString> notes;
    std::optional<QString> accountName;
    std::optional<QString> accountNumber;
    std::optional<QString> bankName;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> reconciledAt;
    std::optional<qint64> reconciledBy;

    static ReconciliationRecord fromJson(const QJsonObject& json);
    // Open records can still be completed: "pending" or "in_progress", in any case.
    bool isOpen() const;
};

// One page of reconciliations, read from the whole answer body (one nested
// `data` level is unwrapped).
struct ReconciliationsResponse {
    QList<ReconciliationRecord> reconciliations;
    std::optional<banking::Pagination> pagination;

    static ReconciliationsResponse fromJson(const QJsonObject& body);
};

struct CompanyAccountSummary {
    std::optional<qint64> id;
    std::optional<QString> accountName;
    std::optional<QString> accountNumber;
    std::optional<Money> currentBalance;
    std::optional<QString> accountType;
    std::optional<QString> bankName;

    static CompanyAccountSummary fromJson(const QJsonObject& json);
};

struct CompanyBankSummary {
    std::optional<QString> bankName;
    std::optional<qint64> accountCount;
    std::optional<Money> totalBalance;
    QList<CompanyAccountSummary> accounts;

    static CompanyBankSummary fromJson(const QJsonObject& json);
};

struct CompanyBalanceOverview {
    std::optional<Money> totalBalance;
    std::optional<qint64> totalAccounts;
    QList<CompanyBankSummary> banksSummary;
    QList<CompanyAccountSummary> accountDetails;

    static CompanyBalanceOverview fromJson(const QJsonObject& json);
};
