#pragma once

#include "foundation/json_readers.h"
#include "foundation/money/money.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One tenant security deposit, or one movement on a deposit, as the back end
// describes it; read strictly (a value of the wrong JSON kind, or a date text
// that does not read, fails the whole read with JsonTypeError). The agent's
// deposits desk keeps its rows as sent; the tenant portal reads these.
struct Deposit {
    std::optional<qint64> id;
    std::optional<qint64> agentId;
    std::optional<qint64> tenantId;
    std::optional<qint64> leaseId;
    std::optional<QString> depositCode;
    std::optional<QString> depositType;
    std::optional<Money> amount;
    std::optional<Money> requiredAmount;
    std::optional<Money> paidAmount;
    std::optional<Money> refundedAmount;
    std::optional<Money> deductedAmount;
    std::optional<Money> heldDeposit;
    std::optional<Money> unpaidBalance;
    std::optional<Money> balance;
    std::optional<QString> currency;
    std::optional<Money> balanceAfter;
    std::optional<QString> transactionType;
    std::optional<JsonDateTime> paymentDate;
    std::optional<JsonDateTime> refundDate;
    std::optional<QString> status;
    std::optional<QString> paymentMethod;
    std::optional<QString> referenceNumber;
    std::optional<QString> notes;
    std::optional<JsonDateTime> createdAt;
    std::optional<JsonDateTime> updatedAt;
    std::optional<JsonDateTime> archivedAt;
    std::optional<QString> tenantName;
    std::optional<QString> propertyName;
    std::optional<QString> propertyCode;
    std::optional<QString> unitLabel;
    std::optional<QString> unitCode;
    std::optional<Money> totalTenantBalance;
    std::optional<QString> leaseCode;
    std::optional<QString> leaseStatus;
    std::optional<Money> rentAmount;

    static Deposit fromJson(const QJsonObject& json);
    // All 35 keys, absent values as null; dates with milliseconds (and
    // microseconds when they have them), "Z" for a UTC instant only.
    QJsonObject toJson() const;
    // The keys in the order the writer emits them.
    static const QStringList& jsonKeys();
    // toJson() as compact JSON text with the keys in that order.
    QByteArray toJsonText() const;

    // What is still owed: the unpaid balance when sent, else (required, or
    // the amount) less what was paid; none without either.
    std::optional<Money> displayUnpaidAmount() const;

    bool operator==(const Deposit&) const = default;
};

// A page of deposits with its figures and, for a tenant's own summary, the
// two totals. Filled field by field by its reader; only written.
struct DepositResponse {
    bool success = false;
    std::optional<QString> message;
    std::optional<QJsonValue> data;
    QList<Deposit> items;
    qint64 total = 0;
    qint64 page = 1;
    qint64 limit = 0;
    std::optional<Money> totalHeld;
    std::optional<Money> totalUnpaid;

    // "success", "message", "data", "items", "total", "page", "limit",
    // "totalHeld", "totalUnpaid"; absent values as null.
    QJsonObject toJson() const;
    static const QStringList& jsonKeys();
    QByteArray toJsonText() const;
};
