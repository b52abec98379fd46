/*
 * Turns a deposit record from JSON into typed optional fields and back, and does the writing half
 * for the list answer that wraps such records. Reading is strict: a date of the wrong kind throws
 * instead of being dropped, while an absent or null one becomes an empty optional. Writing goes
 * the other way, with empty optionals written as null so that every key is present. The key lists
 * serve as the output order for the text forms, and for a deposit they also pair each value with
 * its name.
 */
#include "deposits/models/deposit.h"

#include "foundation/strict_json.h"

#include <QJsonArray>

namespace {
// Reads an optional date in three outcomes: nothing for an absent key or null, the parsed value
// for a good text, and a JsonTypeError naming the key for anything else.
std::optional<JsonDateTime> strictDate(const QJsonObject& json, const QString& key)
{
    const QJsonValue v = json.value(key);
    // QJsonObject::value gives Undefined for a key that is not there, so absent and null are both
    // tested and treated alike.
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString())
        throw JsonTypeError(QStringLiteral("type error: \"%1\" is not a text").arg(key).toStdString());
    // Read as sent (no trimming); the empty text is no date either.
    std::optional<JsonDateTime> at = JsonReaders::parseIsoDateTime(v.toString());
    // The comparison with the trimmed text refuses padding even if the parser would accept it:
    // "2024-03-01 " with its trailing blank throws, "2024-03-01" does not.
    if (!at || v.toString() != v.toString().trimmed())
        throw JsonTypeError(QStringLiteral("format error: \"%1\" is not a date").arg(key).toStdString());
    return at;
}

// A JSON number, strictly, held in cents.
std::optional<Money> money(const QJsonObject& json, const QString& key)
{
    const std::optional<double> v = strictjson::real(json, key);
    // Tests whether a number was sent, not its value, so a 0 still goes through readDouble and
    // isn't taken for a missing amount.
    return v ? Money::readDouble(*v) : std::nullopt;
}


QJsonValue dateOrNull(const std::optional<JsonDateTime>& v)
{
    // The text is written anew from the parsed value, not copied from the one received.
    return v ? QJsonValue(v->toIsoString()) : QJsonValue(QJsonValue::Null);
}
} // namespace

// Builds the record in a local and returns it only once every field has been read. An exception
// from any reader leaves the function, so a single bad date, say in "archived_at", fails the whole
// deposit and no half-filled one gets out. Each key used here must also stand in jsonKeys to
// survive a round trip.
Deposit Deposit::fromJson(const QJsonObject& j)
{
    using namespace strictjson;
    Deposit d;
    d.id = integer(j, QStringLiteral("id"));
    d.agentId = integer(j, QStringLiteral("agent_id"));
    d.tenantId = integer(j, QStringLiteral("tenant_id"));
    d.leaseId = integer(j, QStringLiteral("lease_id"));
    d.depositCode = text(j, QStringLiteral("deposit_code"));
    d.depositType = text(j, QStringLiteral("deposit_type"));
    d.amount = money(j, QStringLiteral("amount"));
    d.requiredAmount = money(j, QStringLiteral("required_amount"));
    d.paidAmount = money(j, QStringLiteral("paid_amount"));
    d.refundedAmount = money(j, QStringLiteral("refunded_amount"));
    d.deductedAmount = money(j, QStringLiteral("deducted_amount"));
    d.heldDeposit = money(j, QStringLiteral("held_deposit"));
    d.unpaidBalance = money(j, QStringLiteral("unpaid_balance"));
    d.balance = money(j, QStringLiteral("balance"));
    d.currency = text(j, QStringLiteral("currency"));
    d.balanceAfter = money(j, QStringLiteral("balance_after"));
    d.transactionType = text(j, QStringLiteral("transaction_type"));
    d.paymentDate = strictDate(j, QStringLiteral("payment_date"));
    d.refundDate = strictDate(j, QStringLiteral("refund_date"));
    d.status = text(j, QStringLiteral("status"));
    d.paymentMethod = text(j, QStringLiteral("payment_method"));
    d.referenceNumber = text(j, QStringLiteral("reference_number"));
    d.notes = text(j, QStringLiteral("notes"));
    d.createdAt = strictDate(j, QStringLiteral("created_at"));
    d.updatedAt = strictDate(j, QStringLiteral("updated_at"));
    d.archivedAt = strictDate(j, QStringLiteral("archived_at"));
    d.tenantName = text(j, QStringLiteral("tenant_name"));
    d.propertyName = text(j, QStringLiteral("property_name"));
    d.propertyCode = text(j, QStringLiteral("property_code"));
    d.unitLabel = text(j, QStringLiteral("unit_label"));
    d.unitCode = text(j, QStringLiteral("unit_code"));
    d.totalTenantBalance = money(j, QStringLiteral("total_tenant_balance"));
    d.leaseCode = text(j, QStringLiteral("lease_code"));
    d.leaseStatus = text(j, QStringLiteral("lease_status"));
    d.rentAmount = money(j, QStringLiteral("rent_amount"));
    return d;
}

// The order matters twice: it is the key order of the text form, and toJson matches its values to
// these names by position.
const QStringList& Deposit::jsonKeys()
{
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid.
    static const QStringList keys{
        QStringLiteral("id"),              QStringLiteral("agent_id"),        QStringLiteral("tenant_id"),
        QStringLiteral("lease_id"),        QStringLiteral("deposit_code"),    QStringLiteral("deposit_type"),
        QStringLiteral("amount"),          QStringLiteral("required_amount"), QStringLiteral("paid_amount"),
        QStringLiteral("refunded_amount"), QStringLiteral("deducted_amount"), QStringLiteral("held_deposit"),
        QStringLiteral("unpaid_balance"),  QStringLiteral("balance"),         QStringLiteral("currency"),
        QStringLiteral("balance_after"),   QStringLiteral("transaction_type"), QStringLiteral("payment_date"),
        QStringLiteral("refund_date"),     QStringLiteral("status"),          QStringLiteral("payment_method"),
        QStringLiteral("reference_number"), QStringLiteral("notes"),          QStringLiteral("created_at"),
        QStringLiteral("updated_at"),      QStringLiteral("archived_at"),     QStringLiteral("tenant_name"),
        QStringLiteral("property_name"),   QStringLiteral("property_code"),   QStringLiteral("unit_label"),
        QStringLiteral("unit_code"),       QStringLiteral("total_tenant_balance"), QStringLiteral("lease_code"),
        QStringLiteral("lease_status"),    QStringLiteral("rent_amount"),
    };
    return keys;
}

QJsonObject Deposit::toJson() const
{
    using strictjson::orNull;
    // Must follow jsonKeys entry by entry. Index 6, for example, is "amount" there and the amount
    // field here; a value added or moved in only one list would put later values under the wrong
    // names without any compile error.
    const QList<QJsonValue> values{
        orNull(id),           orNull(agentId),         orNull(tenantId),        orNull(leaseId),
        orNull(depositCode),  orNull(depositType),     orNull(amount),          orNull(requiredAmount),
        orNull(paidAmount),   orNull(refundedAmount),  orNull(deductedAmount),  orNull(heldDeposit),
        orNull(unpaidBalance), orNull(balance),        orNull(currency),        orNull(balanceAfter),
        orNull(transactionType), dateOrNull(paymentDate), dateOrNull(refundDate), orNull(status),
        orNull(paymentMethod), orNull(referenceNumber), orNull(notes),          dateOrNull(createdAt),
        dateOrNull(updatedAt), dateOrNull(archivedAt), orNull(tenantName),      orNull(propertyName),
        orNull(propertyCode), orNull(unitLabel),       orNull(unitCode),        orNull(totalTenantBalance),
        orNull(leaseCode),    orNull(leaseStatus),     orNull(rentAmount),
    };
    QJsonObject out;
    const QStringList& keys = jsonKeys();
    // The loop is bounded by the keys, so values must hold at least as many entries or the
    // indexing runs past its end.
    for (qsizetype i = 0; i < keys.size(); ++i)
        out.insert(keys[i], values[i]);
    return out;
}

// QJsonObject keeps its keys sorted, which would put "agent_id" before "id", so the wanted order
// has to be passed along separately.
QByteArray Deposit::toJsonText() const { return orderedJsonText(toJson(), jsonKeys()); }

// Picks the unpaid figure to show. The sent unpaid balance wins, even when it is zero; otherwise
// it is the required amount, or the plain amount if none is required, less what was paid. With
// required 1000, amount 800 and paid 300 the answer is 700; without the required amount it is 500.
std::optional<Money> Deposit::displayUnpaidAmount() const
{
    if (unpaidBalance)
        return unpaidBalance;
    // With neither figure there is nothing to subtract from, so the answer is empty rather than
    // zero, even if a paid amount is known.
    if (!requiredAmount && !amount)
        return std::nullopt;
    // A missing paid amount counts as a default Money, so the full required or plain amount is
    // then shown.
    return (requiredAmount ? *requiredAmount : *amount) - paidAmount.value_or(Money());
}

// Key order for the text form only; unlike the deposit's list, no value is matched to it by
// position.
const QStringList& DepositResponse::jsonKeys()
{
    static const QStringList keys{QStringLiteral("success"), QStringLiteral("message"), QStringLiteral("data"),
                                  QStringLiteral("items"),   QStringLiteral("total"),   QStringLiteral("page"),
                                  QStringLiteral("limit"),   QStringLiteral("totalHeld"), QStringLiteral("totalUnpaid")};
    return keys;
}

// Values are inserted by name, so the order of these lines has no effect on the result. The
// optional message, data and totals become null when empty, while the success flag and the paging
// numbers are written as they are.
QJsonObject DepositResponse::toJson() const
{
    using strictjson::orNull;
    // Starts as an empty array, so an answer without deposits writes "items" as [] and not as
    // null.
    QJsonArray list;
    for (const Deposit& d : items)
        list.append(d.toJson());
    QJsonObject out;
    out.insert(QStringLiteral("success"), success);
    out.insert(QStringLiteral("message"), orNull(message));
    out.insert(QStringLiteral("data"), data ? *data : QJsonValue(QJsonValue::Null));
    out.insert(QStringLiteral("items"), list);
    out.insert(QStringLiteral("total"), total);
    out.insert(QStringLiteral("page"), page);
    out.insert(QStringLiteral("limit"), limit);
    out.insert(QStringLiteral("totalHeld"), orNull(totalHeld));
    out.insert(QStringLiteral("totalUnpaid"), orNull(totalUnpaid));
    return out;
}

QByteArray DepositResponse::toJsonText() const { return orderedJsonText(toJson(), jsonKeys()); }
