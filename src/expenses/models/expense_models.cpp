/*
 * Turns the expense service's JSON into expenses, categories, summaries and trend rows, and writes
 * the first two back as JSON. The small readers at the top fix the conversion for each kind of
 * value, so the fromJson methods are mostly a mapping from key to field. A value that cannot be
 * read leaves its field empty instead of failing the whole record. GeneralExpensesResponse sits on
 * top: it finds the rows and the paging in an answer and passes each row to
 * GeneralExpense::fromJson.
 */
#include "expenses/models/expense_models.h"

#include "banking/models/banking_readers.h"
#include "foundation/json_readers.h"

#include <QJsonArray>

namespace {
using bankingjson::_parseBool;
using bankingjson::_parseDate;
using bankingjson::_parseDouble;
using bankingjson::orNull;
using bankingjson::text;

std::optional<qint64> expenseInt(const QJsonObject& json, const char* key)
{
    return JsonReaders::_toInt(json.value(QLatin1String(key)));
}
std::optional<double> expenseNumber(const QJsonObject& json, const char* key) { return _parseDouble(json.value(QLatin1String(key))); }
// An amount read as leniently as the other numbers, then held exactly.
std::optional<Money> expenseMoney(const QJsonObject& json, const char* key)
{
    // The number passes through a double before it becomes Money. The result is empty when no
    // number could be read, and also when Money::readDouble itself gives none, so callers cannot
    // tell the two apart.
    const std::optional<double> v = expenseNumber(json, key);
    return v ? Money::readDouble(*v) : std::nullopt;
}
std::optional<bool> expenseFlag(const QJsonObject& json, const char* key) { return _parseBool(json.value(QLatin1String(key))); }
std::optional<QDateTime> expenseStamp(const QJsonObject& json, const char* key) { return _parseDate(json.value(QLatin1String(key))); }
std::optional<QString> expenseText(const QJsonObject& json, const char* key) { return text(json, QLatin1String(key)); }

// A calendar date as the record holds it, in the date-time's own zone.
QJsonValue expenseDayOrNull(const std::optional<QDateTime>& v)
{
    // No conversion to UTC or local time happens before the day is taken, so 2025-03-07 at 23:30
    // stays "2025-03-07" whatever its offset. Converting first could move the expense to a
    // neighbouring day.
    return v ? QJsonValue(v->date().toString(QStringLiteral("yyyy-MM-dd"))) : QJsonValue(QJsonValue::Null);
}

QList<GeneralExpense> expenseRowsOf(const QJsonArray& list)
{
    QList<GeneralExpense> out;
    // Entries that are not objects are skipped, so the result can be shorter than the array. The
    // order is kept, and duplicates are not removed.
    for (const QJsonValue& v : list)
        if (v.isObject())
            out.append(GeneralExpense::fromJson(v.toObject()));
    return out;
}
} // namespace

GeneralExpense GeneralExpense::fromJson(const QJsonObject& json)
{
    GeneralExpense e;
    e.id = expenseInt(json, "id");
    e.agentId = expenseInt(json, "agent_id");
    e.categoryId = expenseInt(json, "category_id");
    e.amount = expenseMoney(json, "amount");
    e.description = expenseText(json, "description");
    e.expenseDate = expenseStamp(json, "expense_date");
    e.receiptNumber = expenseText(json, "receipt_number");
    e.paymentMethod = expenseText(json, "payment_method");
    e.referenceType = expenseText(json, "reference_type");
    e.referenceId = expenseInt(json, "reference_id");
    e.paid = expenseFlag(json, "paid");
    e.paidDate = expenseStamp(json, "paid_date");
    // Unlike the other amounts this one is not optional: an absent or unreadable value becomes a
    // default Money, which lets the next line subtract without a check.
    e.paidAmount = expenseMoney(json, "paid_amount").value_or(Money());
    // Must come after amount and paidAmount, from which it is worked out. An amount of 1500 with
    // 500 paid gives 1000, even if the answer's own pending_amount differs; 1700 paid gives -200,
    // as nothing stops at zero. The sent pending_amount counts only when there is no amount to
    // subtract from.
    e.pendingAmount = e.amount ? std::optional<Money>(*e.amount - e.paidAmount) : expenseMoney(json, "pending_amount");
    e.bankAccountId = expenseInt(json, "bank_account_id");
    e.paymentReference = expenseText(json, "payment_reference");
    e.createdAt = expenseStamp(json, "created_at");
    e.updatedAt = expenseStamp(json, "updated_at");
    e.deletedAt = expenseStamp(json, "deleted_at");
    e.createdBy = expenseInt(json, "created_by");
    e.updatedBy = expenseInt(json, "updated_by");
    e.agentName = expenseText(json, "agent_name");
    e.createdByName = expenseText(json, "created_by_name");
    e.updatedByName = expenseText(json, "updated_by_name");
    e.referenceDisplayName = expenseText(json, "reference_display_name");
    e.categoryName = expenseText(json, "category_name");
    e.bankAccountName = expenseText(json, "bank_account_name");
    e.bankAccountNumber = expenseText(json, "bank_account_number");
    e.bankName = expenseText(json, "bank_name");
    return e;
}

QJsonObject GeneralExpense::toJson() const
{
    // Empty fields keep their key instead of being left out. The expense and paid dates are
    // written as days, so their time of day does not survive a round trip, while the created,
    // updated and deleted stamps go through orNull. An expense read without paid_amount is written
    // with the default amount, so that absence is lost too.
    return QJsonObject{
        {QStringLiteral("id"), orNull(id)},
        {QStringLiteral("agent_id"), orNull(agentId)},
        {QStringLiteral("category_id"), orNull(categoryId)},
        {QStringLiteral("amount"), Money::toJsonOrNull(amount)},
        {QStringLiteral("description"), orNull(description)},
        {QStringLiteral("expense_date"), expenseDayOrNull(expenseDate)},
        {QStringLiteral("receipt_number"), orNull(receiptNumber)},
        {QStringLiteral("payment_method"), orNull(paymentMethod)},
        {QStringLiteral("reference_type"), orNull(referenceType)},
        {QStringLiteral("reference_id"), orNull(referenceId)},
        {QStringLiteral("paid"), orNull(paid)},
        {QStringLiteral("paid_date"), expenseDayOrNull(paidDate)},
        {QStringLiteral("paid_amount"), paidAmount.toJson()},
        {QStringLiteral("pending_amount"), Money::toJsonOrNull(pendingAmount)},
        {QStringLiteral("bank_account_id"), orNull(bankAccountId)},
        {QStringLiteral("payment_reference"), orNull(paymentReference)},
        {QStringLiteral("created_at"), orNull(createdAt)},
        {QStringLiteral("updated_at"), orNull(updatedAt)},
        {QStringLiteral("deleted_at"), orNull(deletedAt)},
        {QStringLiteral("created_by"), orNull(createdBy)},
        {QStringLiteral("updated_by"), orNull(updatedBy)},
        {QStringLiteral("agent_name"), orNull(agentName)},
        {QStringLiteral("created_by_name"), orNull(createdByName)},
        {QStringLiteral("updated_by_name"), orNull(updatedByName)},
        {QStringLiteral("reference_display_name"), orNull(referenceDisplayName)},
        {QStringLiteral("category_name"), orNull(categoryName)},
        {QStringLiteral("bank_account_name"), orNull(bankAccountName)},
        {QStringLiteral("bank_account_number"), orNull(bankAccountNumber)},
        {QStringLiteral("bank_name"), orNull(bankName)},
    };
}

ExpenseCategory ExpenseCategory::fromJson(const QJsonObject& json)
{
    ExpenseCategory c;
    c.id = expenseInt(json, "id");
    c.agentId = expenseInt(json, "agent_id");
    c.name = expenseText(json, "name");
    c.description = expenseText(json, "description");
    // Stays optional, so a category sent without the flag is neither active nor inactive here;
    // code that filters on it has to decide what an empty flag means.
    c.isActive = expenseFlag(json, "is_active");
    c.createdAt = expenseStamp(json, "created_at");
    c.updatedAt = expenseStamp(json, "updated_at");
    c.deletedAt = expenseStamp(json, "deleted_at");
    c.usageCount = expenseInt(json, "usage_count");
    return c;
}

QJsonObject ExpenseCategory::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), orNull(id)},
        {QStringLiteral("agent_id"), orNull(agentId)},
        {QStringLiteral("name"), orNull(name)},
        {QStringLiteral("description"), orNull(description)},
        {QStringLiteral("is_active"), orNull(isActive)},
        {QStringLiteral("created_at"), orNull(createdAt)},
        {QStringLiteral("updated_at"), orNull(updatedAt)},
        {QStringLiteral("deleted_at"), orNull(deletedAt)},
        {QStringLiteral("usage_count"), orNull(usageCount)},
    };
}

ExpenseSummary ExpenseSummary::fromJson(const QJsonObject& json)
{
    ExpenseSummary s;
    // The three totals are taken as sent. Pending is not worked out from amount minus paid as it
    // is for a single expense, so the figures agree only as far as the service's do.
    s.totalAmount = expenseMoney(json, "total_amount");
    s.totalPaid = expenseMoney(json, "total_paid");
    s.totalPending = expenseMoney(json, "total_pending");
    s.fullyPaidCount = expenseInt(json, "fully_paid_count");
    s.partiallyPaidCount = expenseInt(json, "partially_paid_count");
    s.unpaidCount = expenseInt(json, "unpaid_count");
    return s;
}

AggregatedExpenseTrend AggregatedExpenseTrend::fromJson(const QJsonObject& json)
{
    AggregatedExpenseTrend t;
    // The label is kept as text and not parsed as a date, so nothing here can sort the periods by
    // it.
    t.periodLabel = expenseText(json, "period_label");
    t.count = expenseInt(json, "count");
    t.totalAmount = expenseMoney(json, "total_amount");
    t.totalPaid = expenseMoney(json, "total_paid");
    t.totalPending = expenseMoney(json, "total_pending");
    return t;
}

const envelope::Pagination::Keys& GeneralExpensesResponse::paginationKeys()
{
    // Each group lists the accepted spellings of one paging number: page, page size, total rows,
    // total pages. The table is built on the first call and lives until the program ends, so the
    // returned reference stays valid.
    static const envelope::Pagination::Keys keys{
        {QStringLiteral("current_page"), QStringLiteral("currentPage"), QStringLiteral("page")},
        {QStringLiteral("items_per_page"), QStringLiteral("itemsPerPage"), QStringLiteral("limit")},
        {QStringLiteral("total_items"), QStringLiteral("totalItems"), QStringLiteral("total")},
        {QStringLiteral("total_pages"), QStringLiteral("totalPages"), QStringLiteral("pages")},
    };
    return keys;
}

GeneralExpensesResponse GeneralExpensesResponse::fromJson(const QJsonObject& answer)
{
    GeneralExpensesResponse page;
    const QJsonValue data = answer.value(QStringLiteral("data"));
    // The rows may be the data itself or sit under "expenses" in a data object. A bare array has
    // no place for paging, so pagination keeps its default. Data that is missing, null or of
    // another type gives an empty response without an error, which looks the same as a list with
    // no rows.
    if (data.isArray()) {
        page.expenses = expenseRowsOf(data.toArray());
    } else if (data.isObject()) {
        const QJsonObject object = data.toObject();
        const QJsonValue rows = object.value(QStringLiteral("expenses"));
        if (rows.isArray())
            page.expenses = expenseRowsOf(rows.toArray());
        // Read independently of the rows: an object with paging but no "expenses" array still
        // yields its pagination, and one with rows but no paging object still yields the rows.
        const QJsonValue paging = object.value(QStringLiteral("pagination"));
        if (paging.isObject())
            page.pagination = envelope::Pagination::fromJson(paging.toObject(), paginationKeys());
    }
    return page;
}
