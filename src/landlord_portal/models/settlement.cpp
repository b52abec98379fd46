/*
 * Turns the back end's settlement answers into records and writes them back as JSON. Data enters
 * through SettlementResponse::fromJson, which has flatten() bring a paged list to one flat object
 * and then reads each part from that; rows go through settlementList to Settlement::fromJson. A
 * strict reader throws on a value of the wrong kind and so stops the whole reading, while money
 * that does not parse becomes none. The toJson side writes null for what is absent.
 */
#include "landlord_portal/models/settlement.h"

#include "foundation/json_readers.h"
#include "foundation/strict_json.h"

#include <QJsonArray>

namespace {

// Money can drop out at two steps, when the value is no plain decimal and when readDouble gives
// nothing for the number. Both end as none instead of an exception, so one unreadable amount
// leaves the rest of the settlement intact.
std::optional<Money> settlementMoney(const QJsonObject& json, const char* key)
{
    const std::optional<double> v = JsonReaders::_toPlainDecimal(json.value(QLatin1String(key)));
    return v ? Money::readDouble(*v) : std::nullopt;
}

// A list whose every element is a settlement object; null gives none.
std::optional<QList<Settlement>> settlementList(const QJsonObject& json, const QString& key)
{
    const std::optional<QList<QJsonObject>> rows = strictjson::objects(json, key);
    // None and an empty list stay apart: null ends here, while [] goes on to a list with no rows,
    // which settlementListJson writes back as [].
    if (!rows)
        return std::nullopt;
    QList<Settlement> out;
    out.reserve(rows->size());
    for (const QJsonObject& row : *rows)
        out.append(Settlement::fromJson(row));
    return out;
}

QJsonValue settlementListJson(const std::optional<QList<Settlement>>& rows)
{
    if (!rows)
        return QJsonValue(QJsonValue::Null);
    QJsonArray out;
    for (const Settlement& s : *rows)
        out.append(s.toJson());
    return out;
}

} // namespace

namespace SettlementPageKeys {

const QStringList& total()
{
    static const QStringList keys{QStringLiteral("total"), QStringLiteral("totalItems"), QStringLiteral("total_items"),
                                  QStringLiteral("count")};
    return keys;
}

const QStringList& page()
{
    static const QStringList keys{QStringLiteral("page"), QStringLiteral("currentPage"), QStringLiteral("current_page")};
    return keys;
}

const QStringList& limit()
{
    static const QStringList keys{QStringLiteral("limit"), QStringLiteral("pageSize"), QStringLiteral("page_size")};
    return keys;
}

const QStringList& totalPages()
{
    static const QStringList keys{QStringLiteral("totalPages"), QStringLiteral("total_pages"), QStringLiteral("pages")};
    return keys;
}

// The order of `keys` decides, not the order in the object. A null is passed over like a missing
// key, so {"total": null, "count": 12} gives 12 for total(), but a 0 is a value and ends the
// search. The kind is not checked here; the strict reader that takes the result does that.
QJsonValue firstOf(const QJsonObject& pagination, const QStringList& keys)
{
    for (const QString& key : keys) {
        const QJsonValue v = pagination.value(key);
        if (!v.isUndefined() && !v.isNull())
            return v;
    }
    return QJsonValue(QJsonValue::Undefined);
}

} // namespace SettlementPageKeys

// toJson() pairs these names with its values by position, so a name added, removed or moved here
// needs the same change there. fromJson() spells its keys out itself and does not follow this
// list.
const QStringList& Settlement::keys()
{
    static const QStringList names{
        QStringLiteral("id"), QStringLiteral("agent_id"), QStringLiteral("landlord_id"), QStringLiteral("settlement_code"),
        QStringLiteral("settlement_period_start"), QStringLiteral("period_start"), QStringLiteral("settlement_period_end"),
        QStringLiteral("period_end"), QStringLiteral("total_rent_collected"), QStringLiteral("total_collected"),
        QStringLiteral("total_expenses"), QStringLiteral("agent_commission"), QStringLiteral("total_commission"),
        QStringLiteral("net_amount"), QStringLiteral("net_payable"), QStringLiteral("settlement_date"),
        QStringLiteral("payment_date"), QStringLiteral("approved_at"), QStringLiteral("paid_at"), QStringLiteral("status"),
        QStringLiteral("payment_method"), QStringLiteral("reference_number"), QStringLiteral("notes"),
        QStringLiteral("created_at"), QStringLiteral("updated_at"), QStringLiteral("archived_at"),
        QStringLiteral("created_by"), QStringLiteral("landlord_name"), QStringLiteral("properties_count"),
        QStringLiteral("units_count")};
    return names;
}

// Both names of a doubled value are read into their own members, with no choosing here, so
// toJson() can write each under the key it came with. The record is local until the end, so an
// exception leaves no half-filled settlement behind.
Settlement Settlement::fromJson(const QJsonObject& json)
{
    using strictjson::integer;
    using strictjson::text;
    using strictjson::timestamp;
    const auto k = [](const char* key) { return QString::fromLatin1(key); };
    Settlement s;
    s.id = integer(json, k("id"));
    s.agentId = integer(json, k("agent_id"));
    s.landlordId = integer(json, k("landlord_id"));
    s.settlementCode = text(json, k("settlement_code"));
    s.settlementPeriodStart = timestamp(json, k("settlement_period_start"));
    s.periodStart = timestamp(json, k("period_start"));
    s.settlementPeriodEnd = timestamp(json, k("settlement_period_end"));
    s.periodEnd = timestamp(json, k("period_end"));
    s.totalRentCollected = settlementMoney(json, "total_rent_collected");
    s.totalCollected = settlementMoney(json, "total_collected");
    s.totalExpenses = settlementMoney(json, "total_expenses");
    s.agentCommission = settlementMoney(json, "agent_commission");
    s.totalCommission = settlementMoney(json, "total_commission");
    s.netAmount = settlementMoney(json, "net_amount");
    s.netPayable = settlementMoney(json, "net_payable");
    s.settlementDate = timestamp(json, k("settlement_date"));
    s.paymentDate = timestamp(json, k("payment_date"));
    s.approvedAt = timestamp(json, k("approved_at"));
    s.paidAt = timestamp(json, k("paid_at"));
    s.status = text(json, k("status"));
    s.paymentMethod = text(json, k("payment_method"));
    s.referenceNumber = text(json, k("reference_number"));
    s.notes = text(json, k("notes"));
    s.createdAt = timestamp(json, k("created_at"));
    s.updatedAt = timestamp(json, k("updated_at"));
    s.archivedAt = timestamp(json, k("archived_at"));
    s.createdBy = integer(json, k("created_by"));
    s.landlordName = text(json, k("landlord_name"));
    s.propertiesCount = integer(json, k("properties_count"));
    s.unitsCount = integer(json, k("units_count"));
    return s;
}

QJsonObject Settlement::toJson() const
{
    using strictjson::orNull;
    // Must run in the order of keys(): the fifteenth name, "net_payable", takes the fifteenth
    // value, netPayable. Two values of a kind swapped here would still compile and go out under
    // each other's key.
    const QList<QJsonValue> values{
        orNull(id), orNull(agentId), orNull(landlordId), orNull(settlementCode), orNull(settlementPeriodStart),
        orNull(periodStart), orNull(settlementPeriodEnd), orNull(periodEnd), orNull(totalRentCollected),
        orNull(totalCollected), orNull(totalExpenses), orNull(agentCommission), orNull(totalCommission),
        orNull(netAmount), orNull(netPayable), orNull(settlementDate), orNull(paymentDate), orNull(approvedAt),
        orNull(paidAt), orNull(status), orNull(paymentMethod), orNull(referenceNumber), orNull(notes),
        orNull(createdAt), orNull(updatedAt), orNull(archivedAt), orNull(createdBy), orNull(landlordName),
        orNull(propertiesCount), orNull(unitsCount)};
    QJsonObject out;
    const QStringList& names = keys();
    // The loop counts the names, so a shorter `values` would be read past its end and a longer one
    // would lose its tail.
    for (qsizetype i = 0; i < names.size(); ++i)
        out.insert(names.at(i), values.at(i));
    return out;
}

SettlementData SettlementData::fromJson(const QJsonObject& json)
{
    SettlementData d;
    d.data = settlementList(json, QStringLiteral("data"));
    // Reads only the pagination beside these rows. When an answer carries it at the top level
    // instead, this member stays none while flatten() still fills the four figures of
    // SettlementResponse.
    if (const std::optional<QJsonObject> p = strictjson::object(json, QStringLiteral("pagination")))
        d.pagination = SettlementPagination::fromJson(*p, envelope::Reading::Strict);
    return d;
}

QJsonObject SettlementData::toJson() const
{
    return QJsonObject{{QStringLiteral("data"), settlementListJson(data)},
                       {QStringLiteral("pagination"),
                        pagination ? QJsonValue(pagination->toJson()) : QJsonValue(QJsonValue::Null)}};
}

QJsonObject SettlementResponse::flatten(const QJsonObject& json)
{
    const QJsonValue dataValue = json.value(QStringLiteral("data"));
    // Both tests are needed to tell the forms apart: a detail answer such as {"data": {"id": 7}}
    // also has an object in "data", but no array inside it, and goes through unchanged. An empty
    // page, with [] inside, still counts as a list.
    if (!dataValue.isObject() || !dataValue.toObject().value(QStringLiteral("data")).isArray())
        return json;
    const QJsonObject inner = dataValue.toObject();
    // The choice is made once for the whole object, not for each count: an inner {"page": 2}
    // beside a top-level {"total": 40} gives page 2 and a null total.
    std::optional<QJsonObject> source = strictjson::object(inner, QStringLiteral("pagination"));
    if (!source)
        source = strictjson::object(json, QStringLiteral("pagination"));
    const QJsonObject pagination = source.value_or(QJsonObject());
    const auto count = [&pagination](const QStringList& keys) {
        const QJsonValue v = SettlementPageKeys::firstOf(pagination, keys);
        // Inserting an undefined value would drop the key from a QJsonObject; null keeps it there
        // and reads as none.
        return v.isUndefined() ? QJsonValue(QJsonValue::Null) : v;
    };
    // No "data" key goes in, or fromJson() would take the page wrapper for a single settlement.
    // Other top-level keys of the answer are not carried over.
    return QJsonObject{{QStringLiteral("success"), json.value(QStringLiteral("success"))},
                       {QStringLiteral("message"), json.value(QStringLiteral("message"))},
                       {QStringLiteral("settlementData"), inner},
                       {QStringLiteral("items"), inner.value(QStringLiteral("data"))},
                       {QStringLiteral("total"), count(SettlementPageKeys::total())},
                       {QStringLiteral("page"), count(SettlementPageKeys::page())},
                       {QStringLiteral("limit"), count(SettlementPageKeys::limit())},
                       {QStringLiteral("totalPages"), count(SettlementPageKeys::totalPages())}};
}

SettlementResponse SettlementResponse::fromJson(const QJsonObject& json)
{
    const QJsonObject flat = flatten(json);
    SettlementResponse r;
    r.success = strictjson::flag(flat, QStringLiteral("success"));
    r.message = strictjson::text(flat, QStringLiteral("message"));
    if (const std::optional<QJsonObject> one = strictjson::object(flat, QStringLiteral("data")))
        r.data = Settlement::fromJson(*one);
    if (const std::optional<QJsonObject> page = strictjson::object(flat, QStringLiteral("settlementData")))
        r.settlementData = SettlementData::fromJson(*page);
    r.items = settlementList(flat, QStringLiteral("items"));
    r.total = strictjson::integer(flat, QStringLiteral("total"));
    r.page = strictjson::integer(flat, QStringLiteral("page"));
    r.limit = strictjson::integer(flat, QStringLiteral("limit"));
    r.totalPages = strictjson::integer(flat, QStringLiteral("totalPages"));
    return r;
}

// Writes the flat form, even when a nested one arrived. fromJson() can read it back, because
// flatten() finds null or a plain settlement in "data" and passes the object through.
QJsonObject SettlementResponse::toJson() const
{
    using strictjson::orNull;
    return QJsonObject{
        {QStringLiteral("success"), orNull(success)},
        {QStringLiteral("message"), orNull(message)},
        {QStringLiteral("data"), data ? QJsonValue(data->toJson()) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("settlementData"),
         settlementData ? QJsonValue(settlementData->toJson()) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("items"), settlementListJson(items)},
        {QStringLiteral("total"), orNull(total)},
        {QStringLiteral("page"), orNull(page)},
        {QStringLiteral("limit"), orNull(limit)},
        {QStringLiteral("totalPages"), orNull(totalPages)}};
}
