#pragma once

#include "foundation/http/envelope.h"
#include "foundation/money/money.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One settlement of the landlord portal as the back end sends it. Every field
// is optional. Read strictly: an id sent as text, a flag or text of the wrong
// kind, or a date that is not ISO-8601 fails the whole answer with
// JsonTypeError. Money never fails: what is no plain decimal reads as none.
// Five values arrive under either of two keys; both are kept and the pages
// pick one (`periodStartOf` and the others below).
struct Settlement {
    std::optional<qint64> id{};
    std::optional<qint64> agentId{};
    std::optional<qint64> landlordId{};
    std::optional<QString> settlementCode{};
    std::optional<QDateTime> settlementPeriodStart{};
    std::optional<QDateTime> periodStart{};
    std::optional<QDateTime> settlementPeriodEnd{};
    std::optional<QDateTime> periodEnd{};
    std::optional<Money> totalRentCollected{};
    std::optional<Money> totalCollected{};
    std::optional<Money> totalExpenses{};
    std::optional<Money> agentCommission{};
    std::optional<Money> totalCommission{};
    std::optional<Money> netAmount{};
    std::optional<Money> netPayable{};
    std::optional<QDateTime> settlementDate{};
    std::optional<QDateTime> paymentDate{};
    std::optional<QDateTime> approvedAt{};
    std::optional<QDateTime> paidAt{};
    std::optional<QString> status{};
    std::optional<QString> paymentMethod{};
    std::optional<QString> referenceNumber{};
    std::optional<QString> notes{};
    std::optional<QDateTime> createdAt{};
    std::optional<QDateTime> updatedAt{};
    std::optional<QDateTime> archivedAt{};
    std::optional<qint64> createdBy{};
    std::optional<QString> landlordName{};
    std::optional<qint64> propertiesCount{};
    std::optional<qint64> unitsCount{};

    // The member of each pair the pages show: "period_start", "period_end",
    // "total_collected", "total_commission" and "net_payable" when present
    // (zero included), else their alternatives.
    std::optional<QDateTime> periodStartOf() const { return periodStart ? periodStart : settlementPeriodStart; }
    std::optional<QDateTime> periodEndOf() const { return periodEnd ? periodEnd : settlementPeriodEnd; }
    std::optional<Money> collectedOf() const { return totalCollected ? totalCollected : totalRentCollected; }
    std::optional<Money> commissionOf() const { return totalCommission ? totalCommission : agentCommission; }
    std::optional<Money> netOf() const { return netPayable ? netPayable : netAmount; }

    bool operator==(const Settlement&) const = default;

    static Settlement fromJson(const QJsonObject& json);
    // Every key, nulls included; dates as ISO-8601 text with milliseconds.
    QJsonObject toJson() const;
    // The 30 keys in the record's order (QJsonObject sorts its own).
    static const QStringList& keys();
};

// The four figures of a settlements page, read by the number rule.
using SettlementPagination = envelope::Pagination;

// A page of settlements with its pagination.
struct SettlementData {
    std::optional<QList<Settlement>> data{};
    std::optional<SettlementPagination> pagination{};

    static SettlementData fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

// The envelope of the settlement list and detail answers. A paged list
// ({"data": {"data": [...], "pagination": {...}}}) is flattened first: its
// rows stand in `items` and again in `settlementData`, its counts (from the
// inner pagination, else the top-level one, under any of their names) in the
// four figures; a detail answer holds its settlement in `data`.
struct SettlementResponse {
    std::optional<bool> success{};
    std::optional<QString> message{};
    std::optional<Settlement> data{};
    std::optional<SettlementData> settlementData{};
    std::optional<QList<Settlement>> items{};
    std::optional<qint64> total{};
    std::optional<qint64> page{};
    std::optional<qint64> limit{};
    std::optional<qint64> totalPages{};

    static SettlementResponse fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    // The paged list form as one flat object; any other object as it came.
    static QJsonObject flatten(const QJsonObject& json);
};

// The names a settlements or ledger pagination may give its counts, and the
// first of them present and not null in `pagination` (undefined when none).
namespace SettlementPageKeys {
const QStringList& total();
const QStringList& page();
const QStringList& limit();
const QStringList& totalPages();
QJsonValue firstOf(const QJsonObject& pagination, const QStringList& keys);
}
