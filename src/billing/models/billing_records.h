#pragma once

#include "foundation/http/envelope.h"
#include "foundation/json_readers.h"
#include "foundation/money/money.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// The Billing Center's records. Every field may be empty; nothing gets a
// default here (callers apply theirs). Numbers and dates are read leniently
// (one that cannot be read gives an empty field), but a value of the wrong
// kind where a text, flag, object or list belongs fails the whole answer
// (JsonTypeError), as the banking records do. Amounts are held as Money
// (an amount that does not read is none).

using OptInt = std::optional<qint64>;
using OptReal = std::optional<double>;
using OptMoney = std::optional<Money>;
using OptText = std::optional<QString>;
using OptFlag = std::optional<bool>;
using OptDate = std::optional<JsonDateTime>;

struct BillListItem {
    OptInt id;
    OptText billCode;
    OptInt tenantId;
    OptText tenantName;
    OptText tenantEmail;
    OptInt propertyId;
    OptText propertyName;
    OptText billType;
    OptMoney amount;
    OptText status;
    OptDate dueDate;
    OptDate createdAt;
    OptDate updatedAt;
    OptMoney totalPaid;
    OptMoney outstandingBalance;

    static BillListItem fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

// One page of bills: {success, message, data: {data: [rows], pagination}}.
using BillListResponse = envelope::Paged<BillListItem>;
using BillListData = BillListResponse::Data;
using BillPaginationInfo = envelope::Pagination;

struct PaymentListItem {
    OptInt id;
    OptText paymentReference;
    OptInt tenantId;
    OptText tenantName;
    OptText tenantEmail;
    OptInt billId;
    OptText billCode;
    OptText billType;
    OptText billDescription;
    OptMoney billAmount;
    OptText billStatus;
    OptDate billDueDate;
    OptDate billIssueDate;
    OptInt propertyId;
    OptText propertyName;
    OptMoney amount;
    OptText paymentMethod;
    OptDate paidOn;
    OptText notes;
    OptDate createdAt;
    OptText bankAccountName;
    OptText bankAccountNumber;
    OptText bankName;

    static PaymentListItem fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

using PaymentListResponse = envelope::Paged<PaymentListItem>;
using PaymentListData = PaymentListResponse::Data;
using PaymentPaginationInfo = envelope::Pagination;

// The full record of one bill (its items and payments stay plain maps).
struct Billing {
    OptInt id;
    OptInt agentId;
    OptInt tenantId;
    OptInt leaseId;
    OptText billCode;
    OptText billType;
    OptDate billingPeriodStart;
    OptDate billingPeriodEnd;
    OptDate dueDate;
    OptMoney amount;
    OptMoney paidAmount;        // "paid_amount", else "total_paid"
    OptMoney outstandingAmount; // "outstanding_amount", else "outstanding_balance"
    OptText status;
    OptText description;
    OptDate paymentDate;
    OptText paymentMethod;
    OptText referenceNumber;
    OptText notes;
    OptDate createdAt;
    OptDate updatedAt;
    OptDate archivedAt;
    OptText tenantName;
    OptText propertyName;
    OptText unitLabel;

    static Billing fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    // The shared lenient readers.
    static OptInt _toInt(const QJsonValue& v) { return JsonReaders::_toInt(v); }
    static OptReal _toDouble(const QJsonValue& v) { return JsonReaders::_toDouble(v); }
    static OptDate _toDateTime(const QJsonValue& v) { return JsonReaders::_toDateTime(v); }
};

struct BillStatistics {
    OptInt totalBills, paid, pending, partial, overdue;
    OptMoney totalAmount, paidAmount, outstandingAmount;
    static BillStatistics fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

struct PaymentStatistics {
    OptInt total;
    OptMoney totalCollected;
    OptDate firstPaymentDate;
    OptDate lastPaymentDate;
    static PaymentStatistics fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

struct OverdueStatistics {
    OptInt count;
    OptMoney totalAmount;
    static OverdueStatistics fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

struct BillingOverview {
    std::optional<BillStatistics> bills;
    std::optional<PaymentStatistics> payments;
    std::optional<OverdueStatistics> overdue;
    static BillingOverview fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

struct BillingOverviewResponse {
    OptFlag success;
    OptText message;
    std::optional<BillingOverview> data;
    static BillingOverviewResponse fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

// Field readers of the billing records, for records built on them: numbers
// and dates lenient, texts, flags and objects strict.
namespace billingjson {
OptText text(const QJsonObject& json, const QString& key);
OptFlag flag(const QJsonObject& json, const QString& key);
OptInt integer(const QJsonObject& json, const QString& key);
// An amount: a number or numeric text read exactly; anything else none.
OptMoney money(const QJsonObject& json, const QString& key);
OptDate date(const QJsonObject& json, const QString& key);
// A date that must come as a text (another kind throws); one that does not parse gives none.
OptDate dateText(const QJsonObject& json, const QString& key);
std::optional<QJsonObject> object(const QJsonObject& json, const QString& key);
QJsonValue orNull(const OptText& v);
QJsonValue orNull(const OptFlag& v);
QJsonValue orNull(const OptInt& v);
QJsonValue orNull(const OptMoney& v);
QJsonValue orNull(const OptDate& v);
}
