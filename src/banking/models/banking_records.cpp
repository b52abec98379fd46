/*
 * Builds the banking records from JSON objects and writes some of them back. Each fromJson reads
 * its keys through the small helpers at the top, which pass the value to a bankingjson reader;
 * lists and nested objects call the fromJson of their element type, so one call reads a bank with
 * its accounts and their transactions. A number or amount that does not read leaves its field
 * empty, but a JsonTypeError from a text or date field is not caught here and abandons the whole
 * tree. The response types start one level higher, at the answer body, and pick out the list and
 * its paging block.
 */
#include "banking/models/banking_records.h"

#include "banking/models/banking_readers.h"

#include <QJsonArray>


namespace {
// A missing key comes back as an undefined value rather than an error, and the number, flag and
// date readers turn that into nullopt just as they do null.
QJsonValue bankingField(const QJsonObject& json, const char* key) { return json.value(QLatin1String(key)); }

std::optional<qint64> bankingInt(const QJsonObject& json, const char* key) { return bankingjson::parseInt(bankingField(json, key)); }
std::optional<Money> bankingMoney(const QJsonObject& json, const char* key) { return bankingjson::money(bankingField(json, key)); }
std::optional<bool> bankingFlag(const QJsonObject& json, const char* key) { return bankingjson::_parseBool(bankingField(json, key)); }
std::optional<QDateTime> bankingDate(const QJsonObject& json, const char* key)
{
    return bankingjson::_parseDate(bankingField(json, key));
}
// Takes the object and key instead of a fetched value, because the strict reader does its own
// lookup. A number sent where a text belongs therefore throws, while bankingInt on a wrong kind
// only gives nullopt.
std::optional<QString> bankingText(const QJsonObject& json, const char* key)
{
    return bankingjson::text(json, QLatin1String(key));
}
// Zero, false and "" count as present, so they do not trigger a fallback key.
bool bankingAbsent(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }

// The key, or its fallback when the key is absent or null.
std::optional<qint64> bankingIntEither(const QJsonObject& json, const char* key, const char* fallback)
{
    const QJsonValue v = bankingField(json, key);
    // The fallback depends on presence, not on whether the first value reads: with "total_pages":
    // "abc" and "totalPages": 4 the result is nullopt, not 4.
    return bankingjson::parseInt(bankingAbsent(v) ? bankingField(json, fallback) : v);
}

template <class R>
QJsonArray bankingWriteList(const QList<R>& rows)
{
    // An empty list is written as [] and not as null, so a list that was missing on reading comes
    // out as an empty array.
    QJsonArray out;
    for (const R& r : rows)
        out.append(r.toJson());
    return out;
}
} // namespace

BankTransactionRecord BankTransactionRecord::fromJson(const QJsonObject& json)
{
    BankTransactionRecord t;
    t.id = bankingInt(json, "id");
    t.bankAccountId = bankingInt(json, "bank_account_id");
    t.transactionType = bankingText(json, "transaction_type");
    t.amount = bankingMoney(json, "amount");
    t.runningBalance = bankingMoney(json, "running_balance");
    t.description = bankingText(json, "description");
    t.referenceType = bankingText(json, "reference_type");
    t.referenceId = bankingInt(json, "reference_id");
    t.accountName = bankingText(json, "account_name");
    t.accountNumber = bankingText(json, "account_number");
    t.bankName = bankingText(json, "bank_name");
    const QJsonValue date = bankingField(json, "transaction_date");
    // created_at steps in only when transaction_date is absent or null. An empty or unreadable
    // transaction_date leaves the field empty even if created_at holds a good date.
    t.transactionDate = bankingjson::_parseDate(bankingAbsent(date) ? bankingField(json, "created_at") : date);
    t.createdByName = bankingText(json, "created_by_name").value_or(QString());
    t.createdByLastName = bankingText(json, "created_by_last_name").value_or(QString());
    // Read even when both name parts are there, so a value of the wrong kind under this key throws
    // in either case.
    const std::optional<QString> full = bankingText(json, "created_by_full_name");
    // The two parts win over the sent full name only when both are filled: "Ann" and "Lee" give
    // "Ann Lee" whatever was sent. With "Ann" alone the sent full name is used, or "" when there
    // is none.
    t.createdByFullName = !t.createdByName.isEmpty() && !t.createdByLastName.isEmpty()
                              ? t.createdByName + QLatin1Char(' ') + t.createdByLastName
                              : full.value_or(QString());
    t.createdBy = bankingInt(json, "created_by");
    return t;
}

QJsonObject BankTransactionRecord::toJson() const
{
    // Writes the values as settled by fromJson: a date taken from created_at goes out under
    // transaction_date, and missing name parts go out as "" rather than null. Reading this object
    // again leads to the same choices.
    return {
        {QStringLiteral("id"), bankingjson::orNull(id)},
        {QStringLiteral("bank_account_id"), bankingjson::orNull(bankAccountId)},
        {QStringLiteral("transaction_type"), bankingjson::orNull(transactionType)},
        {QStringLiteral("amount"), bankingjson::orNull(amount)},
        {QStringLiteral("running_balance"), bankingjson::orNull(runningBalance)},
        {QStringLiteral("description"), bankingjson::orNull(description)},
        {QStringLiteral("reference_type"), bankingjson::orNull(referenceType)},
        {QStringLiteral("reference_id"), bankingjson::orNull(referenceId)},
        {QStringLiteral("account_name"), bankingjson::orNull(accountName)},
        {QStringLiteral("account_number"), bankingjson::orNull(accountNumber)},
        {QStringLiteral("bank_name"), bankingjson::orNull(bankName)},
        {QStringLiteral("transaction_date"), bankingjson::orNull(transactionDate)},
        {QStringLiteral("created_by_name"), createdByName},
        {QStringLiteral("created_by_last_name"), createdByLastName},
        {QStringLiteral("created_by_full_name"), createdByFullName},
        {QStringLiteral("created_by"), bankingjson::orNull(createdBy)},
    };
}

bool BankTransactionRecord::isCredit() const
{
    // The optional is tested before it is dereferenced, so a record without a type is not a
    // credit. The text is compared untrimmed, and "credit " does not match.
    return transactionType && transactionType->compare(QLatin1String("credit"), Qt::CaseInsensitive) == 0;
}

BankAccountSummary BankAccountSummary::fromJson(const QJsonObject& json)
{
    BankAccountSummary a;
    a.id = bankingInt(json, "id");
    a.accountName = bankingText(json, "account_name");
    a.accountNumber = bankingText(json, "account_number");
    a.accountType = bankingText(json, "account_type");
    a.branchName = bankingText(json, "branch_name");
    a.currentBalance = bankingMoney(json, "current_balance");
    a.openingBalance = bankingMoney(json, "opening_balance");
    a.currency = bankingText(json, "currency");
    a.isActive = bankingFlag(json, "is_active");
    // Elements that are not objects are skipped, so the list can be shorter than the array sent. A
    // JsonTypeError inside one transaction passes through here and loses the account as well.
    a.recentTransactions = bankingjson::_mapList<BankTransactionRecord>(bankingField(json, "recent_transactions"));
    return a;
}

QJsonObject BankAccountSummary::toJson() const
{
    return {
        {QStringLiteral("id"), bankingjson::orNull(id)},
        {QStringLiteral("account_name"), bankingjson::orNull(accountName)},
        {QStringLiteral("account_number"), bankingjson::orNull(accountNumber)},
        {QStringLiteral("account_type"), bankingjson::orNull(accountType)},
        {QStringLiteral("branch_name"), bankingjson::orNull(branchName)},
        {QStringLiteral("current_balance"), bankingjson::orNull(currentBalance)},
        {QStringLiteral("opening_balance"), bankingjson::orNull(openingBalance)},
        {QStringLiteral("currency"), bankingjson::orNull(currency)},
        {QStringLiteral("is_active"), bankingjson::orNull(isActive)},
        {QStringLiteral("recent_transactions"), bankingWriteList(recentTransactions)},
    };
}

BankSummary BankSummary::fromJson(const QJsonObject& json)
{
    BankSummary s;
    // Counts and totals are taken as sent and not checked against each other: 5 active, 2 inactive
    // and a total of 9 are all kept.
    s.totalAccounts = bankingInt(json, "total_accounts");
    s.activeAccounts = bankingInt(json, "active_accounts");
    s.inactiveAccounts = bankingInt(json, "inactive_accounts");
    s.totalCurrentBalance = bankingMoney(json, "total_current_balance");
    s.totalOpeningBalance = bankingMoney(json, "total_opening_balance");
    s.currency = bankingText(json, "currency");
    return s;
}

QJsonObject BankSummary::toJson() const
{
    return {
        {QStringLiteral("total_accounts"), bankingjson::orNull(totalAccounts)},
        {QStringLiteral("active_accounts"), bankingjson::orNull(activeAccounts)},
        {QStringLiteral("inactive_accounts"), bankingjson::orNull(inactiveAccounts)},
        {QStringLiteral("total_current_balance"), bankingjson::orNull(totalCurrentBalance)},
        {QStringLiteral("total_opening_balance"), bankingjson::orNull(totalOpeningBalance)},
        {QStringLiteral("currency"), bankingjson::orNull(currency)},
    };
}

Bank Bank::fromJson(const QJsonObject& json)
{
    Bank b;
    b.id = bankingInt(json, "id");
    b.agentId = bankingInt(json, "agent_id");
    b.name = bankingText(json, "name");
    b.description = bankingText(json, "description");
    // Kept optional so that toJson can write null back for a flag that was not sent; active()
    // applies the default without changing the field.
    b.isActive = bankingFlag(json, "is_active");
    b.createdAt = bankingDate(json, "created_at");
    b.updatedAt = bankingDate(json, "updated_at");
    const QJsonValue summary = bankingField(json, "summary");
    // Anything but an object leaves the summary empty. An empty object {} still gives a
    // BankSummary, one whose fields are all empty, so callers must test the summary and then each
    // field.
    if (summary.isObject())
        b.summary = BankSummary::fromJson(summary.toObject());
    b.accounts = bankingjson::_mapList<BankAccountSummary>(bankingField(json, "accounts"));
    return b;
}

QJsonObject Bank::toJson() const
{
    // In the summary entry both branches are wrapped in QJsonValue because the conditional needs
    // one common type, and orNull has no overload for records.
    return {
        {QStringLiteral("id"), bankingjson::orNull(id)},
        {QStringLiteral("agent_id"), bankingjson::orNull(agentId)},
        {QStringLiteral("name"), bankingjson::orNull(name)},
        {QStringLiteral("description"), bankingjson::orNull(description)},
        {QStringLiteral("is_active"), bankingjson::orNull(isActive)},
        {QStringLiteral("created_at"), bankingjson::orNull(createdAt)},
        {QStringLiteral("updated_at"), bankingjson::orNull(updatedAt)},
        {QStringLiteral("summary"), summary ? QJsonValue(summary->toJson()) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("accounts"), bankingWriteList(accounts)},
    };
}

BankAccount BankAccount::fromJson(const QJsonObject& json)
{
    BankAccount a;
    a.id = bankingInt(json, "id");
    a.agentId = bankingInt(json, "agent_id");
    a.bankId = bankingInt(json, "bank_id");
    a.accountName = bankingText(json, "account_name");
    a.accountNumber = bankingText(json, "account_number");
    a.accountType = bankingText(json, "account_type");
    a.branchCode = bankingText(json, "branch_code");
    a.branchName = bankingText(json, "branch_name");
    a.currency = bankingText(json, "currency");
    a.openingBalance = bankingMoney(json, "opening_balance");
    a.currentBalance = bankingMoney(json, "current_balance");
    a.minimumBalance = bankingMoney(json, "minimum_balance");
    // Stays empty when not sent. Unlike is_active it has no helper that supplies a default, so the
    // caller has to decide what a missing value means.
    a.canGoOverdraft = bankingFlag(json, "can_go_overdraft");
    a.isActive = bankingFlag(json, "is_active");
    a.createdAt = bankingDate(json, "created_at");
    a.updatedAt = bankingDate(json, "updated_at");
    a.bankName = bankingText(json, "bank_name");
    return a;
}

QJsonObject BankAccount::toJson() const
{
    // The keys match those fromJson reads, so a field added to one side has to be added to the
    // other or it is lost on a round trip.
    return {
        {QStringLiteral("id"), bankingjson::orNull(id)},
        {QStringLiteral("agent_id"), bankingjson::orNull(agentId)},
        {QStringLiteral("bank_id"), bankingjson::orNull(bankId)},
        {QStringLiteral("account_name"), bankingjson::orNull(accountName)},
        {QStringLiteral("account_number"), bankingjson::orNull(accountNumber)},
        {QStringLiteral("account_type"), bankingjson::orNull(accountType)},
        {QStringLiteral("branch_code"), bankingjson::orNull(branchCode)},
        {QStringLiteral("branch_name"), bankingjson::orNull(branchName)},
        {QStringLiteral("currency"), bankingjson::orNull(currency)},
        {QStringLiteral("opening_balance"), bankingjson::orNull(openingBalance)},
        {QStringLiteral("current_balance"), bankingjson::orNull(currentBalance)},
        {QStringLiteral("minimum_balance"), bankingjson::orNull(minimumBalance)},
        {QStringLiteral("can_go_overdraft"), bankingjson::orNull(canGoOverdraft)},
        {QStringLiteral("is_active"), bankingjson::orNull(isActive)},
        {QStringLiteral("created_at"), bankingjson::orNull(createdAt)},
        {QStringLiteral("updated_at"), bankingjson::orNull(updatedAt)},
        {QStringLiteral("bank_name"), bankingjson::orNull(bankName)},
    };
}

banking::Pagination banking::Pagination::fromJson(const QJsonObject& json)
{
    Pagination p;
    // Each count picks its spelling on its own, so an answer mixing "current_page" and
    // "totalPages" is read in full. No range is checked: zero and negative numbers pass through to
    // the caller.
    p.currentPage = bankingIntEither(json, "current_page", "currentPage");
    p.totalPages = bankingIntEither(json, "total_pages", "totalPages");
    p.totalItems = bankingIntEither(json, "total_items", "totalItems");
    p.itemsPerPage = bankingIntEither(json, "items_per_page", "itemsPerPage");
    return p;
}

namespace {
std::optional<banking::Pagination> bankingPaginationOf(const QJsonObject& holder)
{
    const QJsonValue v = holder.value(QStringLiteral("pagination"));
    // No block gives nullopt, while an empty object gives a Pagination with four empty fields.
    if (!v.isObject())
        return std::nullopt;
    return banking::Pagination::fromJson(v.toObject());
}
} // namespace

BankBalancesResponse BankBalancesResponse::fromJson(const QJsonObject& body)
{
    BankBalancesResponse r;
    const QJsonValue data = body.value(QStringLiteral("data"));
    // Two shapes are accepted: data as the bare list, which leaves the pagination empty, or data
    // as an object holding "balances" and "pagination". Any other kind falls through to an empty
    // response, so the caller cannot tell missing data from a page without rows.
    if (data.isArray()) {
        r.balances = bankingjson::_mapList<BankTransactionRecord>(data);
    } else if (data.isObject()) {
        const QJsonObject o = data.toObject();
        r.balances = bankingjson::_mapList<BankTransactionRecord>(o.value(QStringLiteral("balances")));
        // The paging block is looked up inside data, beside the list; one placed next to data in
        // the body is not read.
        r.pagination = bankingPaginationOf(o);
    }
    return r;
}

ReconciliationRecord ReconciliationRecord::fromJson(const QJsonObject& json)
{
    ReconciliationRecord r;
    r.id = bankingInt(json, "id");
    r.agentId = bankingInt(json, "agent_id");
    r.bankAccountId = bankingInt(json, "bank_account_id");
    r.statementDate = bankingDate(json, "statement_date");
    r.statementBalance = bankingMoney(json, "statement_balance");
    r.systemBalance = bankingMoney(json, "system_balance");
    // Taken as sent, never worked out from the two balances: a statement of 100 and a system
    // balance of 90 without this key leave the difference empty.
    r.difference = bankingMoney(json, "difference");
    r.reconciliationStatus = bankingText(json, "reconciliation_status");
    r.notes = bankingText(json, "notes");
    r.accountName = bankingText(json, "account_name");
    r.accountNumber = bankingText(json, "account_number");
    r.bankName = bankingText(json, "bank_name");
    r.createdAt = bankingDate(json, "created_at");
    r.reconciledAt = bankingDate(json, "reconciled_at");
    r.reconciledBy = bankingInt(json, "reconciled_by");
    return r;
}

bool ReconciliationRecord::isOpen() const
{
    // A record without a status counts as not open, and the check also guards the dereferences
    // below.
    if (!reconciliationStatus)
        return false;
    return reconciliationStatus->compare(QLatin1String("pending"), Qt::CaseInsensitive) == 0 ||
           reconciliationStatus->compare(QLatin1String("in_progress"), Qt::CaseInsensitive) == 0;
}

ReconciliationsResponse ReconciliationsResponse::fromJson(const QJsonObject& body)
{
    ReconciliationsResponse r;
    const QJsonValue data = body.value(QStringLiteral("data"));
    if (data.isObject()) {
        QJsonObject o = data.toObject();
        const QJsonValue inner = o.value(QStringLiteral("data"));
        // Steps down one level only when the inner data is an object; otherwise the outer object
        // is used as it stands. inner is a value of its own, so overwriting o does not disturb it.
        if (inner.isObject())
            o = inner.toObject();
        r.reconciliations = bankingjson::_mapList<ReconciliationRecord>(o.value(QStringLiteral("reconciliations")));
        // o is now the level that was searched for the list, so rows and paging come from the same
        // place.
        r.pagination = bankingPaginationOf(o);
    } else if (data.isArray()) {
        r.reconciliations = bankingjson::_mapList<ReconciliationRecord>(data);
    }
    return r;
}

CompanyAccountSummary CompanyAccountSummary::fromJson(const QJsonObject& json)
{
    CompanyAccountSummary a;
    a.id = bankingInt(json, "id");
    a.accountName = bankingText(json, "account_name");
    a.accountNumber = bankingText(json, "account_number");
    a.currentBalance = bankingMoney(json, "current_balance");
    a.accountType = bankingText(json, "account_type");
    // Each account carries its own bank name, which the flat account_details list needs because
    // its entries do not sit under a bank.
    a.bankName = bankingText(json, "bank_name");
    return a;
}

CompanyBankSummary CompanyBankSummary::fromJson(const QJsonObject& json)
{
    CompanyBankSummary s;
    s.bankName = bankingText(json, "bank_name");
    // The sent number, independent of the list below: the two can differ when accounts is missing
    // or holds elements that are skipped.
    s.accountCount = bankingInt(json, "account_count");
    s.totalBalance = bankingMoney(json, "total_balance");
    s.accounts = bankingjson::_mapList<CompanyAccountSummary>(bankingField(json, "accounts"));
    return s;
}

CompanyBalanceOverview CompanyBalanceOverview::fromJson(const QJsonObject& json)
{
    CompanyBalanceOverview o;
    o.totalBalance = bankingMoney(json, "total_balance");
    o.totalAccounts = bankingInt(json, "total_accounts");
    // The two lists are read independently, one grouped by bank and one flat. Nothing links or
    // merges them, so an account sent in both appears twice.
    o.banksSummary = bankingjson::_mapList<CompanyBankSummary>(bankingField(json, "banks_summary"));
    o.accountDetails = bankingjson::_mapList<CompanyAccountSummary>(bankingField(json, "account_details"));
    return o;
}
