#pragma once

#include "foundation/http/envelope.h"
#include "foundation/money/money.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// The agency's expense records, read leniently (numbers, flags and dates in
// their several forms; a missing key is none), except that a text field
// holding another kind fails the whole record (JsonTypeError).

// One general expense. `paidAmount` is never none (0 when absent or not a
// number); `pendingAmount` is amount - paidAmount whenever `amount` reads,
// else the answer's `pending_amount`.
struct GeneralExpense {
    std::optional<qint64> id;
    std::optional<qint64> agentId;
    std::optional<qint64> categoryId;
    std::optional<Money> amount;
    std::optional<QString> description;
    std::optional<QDateTime> expenseDate;
    std::optional<QString> receiptNumber;
    std::optional<QString> paymentMethod;
    std::optional<QString> referenceType;
    std::optional<qint64> referenceId;
    std::optional<bool> paid;
    std::optional<QDateTime> paidDate;
    Money paidAmount;
    std::optional<Money> pendingAmount;
    std::optional<qint64> bankAccountId;
    std::optional<QString> paymentReference;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;
    std::optional<QDateTime> deletedAt;
    std::optional<qint64> createdBy;
    std::optional<qint64> updatedBy;
    std::optional<QString> agentName;
    std::optional<QString> createdByName;
    std::optional<QString> updatedByName;
    std::optional<QString> referenceDisplayName;
    std::optional<QString> categoryName;
    std::optional<QString> bankAccountName;
    std::optional<QString> bankAccountNumber;
    std::optional<QString> bankName;

    static GeneralExpense fromJson(const QJsonObject& json);
    // The 29 keys; the two calendar dates as "yyyy-MM-dd" in the date-time's
    // own zone, the stamps as ISO-8601 text, none as null.
    QJsonObject toJson() const;
    // Paid when the flag is true (a part-paid expense is not).
    bool isPaid() const { return paid == true; }
    // Not paid, something paid and something still pending.
    bool isPartlyPaid() const
    {
        return !isPaid() && paidAmount.isPositive() && pendingAmount.value_or(Money()).isPositive();
    }
    bool operator==(const GeneralExpense&) const = default;
};

// A category expenses are filed under (read only here).
struct ExpenseCategory {
    std::optional<qint64> id;
    std::optional<qint64> agentId;
    std::optional<QString> name;
    std::optional<QString> description;
    std::optional<bool> isActive;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;
    std::optional<QDateTime> deletedAt;
    std::optional<qint64> usageCount;

    static ExpenseCategory fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

// The totals of one period.
struct ExpenseSummary {
    std::optional<Money> totalAmount;
    std::optional<Money> totalPaid;
    std::optional<Money> totalPending;
    std::optional<qint64> fullyPaidCount;
    std::optional<qint64> partiallyPaidCount;
    std::optional<qint64> unpaidCount;

    static ExpenseSummary fromJson(const QJsonObject& json);
};

// One period of the expense trend.
struct AggregatedExpenseTrend {
    std::optional<QString> periodLabel;
    std::optional<qint64> count;
    std::optional<Money> totalAmount;
    std::optional<Money> totalPaid;
    std::optional<Money> totalPending;

    static AggregatedExpenseTrend fromJson(const QJsonObject& json);
};

// One page of the general list. The figures each take the first of their
// three names that is present ("current_page", "currentPage", "page"; ...).
struct GeneralExpensesResponse {
    QList<GeneralExpense> expenses;
    std::optional<envelope::Pagination> pagination;

    // From the whole envelope: `data.expenses` (absent or null: no rows; not
    // a list: no rows) with `data.pagination` when it is an object, or
    // `data` itself as a list of rows (no pagination), else an empty page.
    // Rows that are not objects are skipped.
    static GeneralExpensesResponse fromJson(const QJsonObject& answer);
    static const envelope::Pagination::Keys& paginationKeys();
};
