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

// The maintenance desk's records. `Maintenance` reads ids, counts and dates
// strictly: a value of the wrong kind raises JsonTypeError and no record is
// built. The list item reads leniently so one odd row never empties a list.

namespace maintenancejson {
// null none; bool; number != 0; trimmed lower-case text "1"/"true"/"yes" or "0"/"false"/"no"; else none.
std::optional<bool> _boolFromJson(const QJsonValue& value);
// As above without "yes"/"no" (the list item's flag).
struct BoolConverter {
    static std::optional<bool> fromJson(const QJsonValue& value);
};
// null none; number as is; numeric text parsed; anything else none.
std::optional<double> _doubleFromJson(const QJsonValue& value);
// ISO text with milliseconds; a UTC or offset value in UTC with "Z", a local one (a date alone) as it stands.
QJsonValue timestampJson(const std::optional<QDateTime>& value);
// `object` as compact JSON text with `keys` first, in that order.
QByteArray orderedText(const QJsonObject& object, const QStringList& keys);
} // namespace maintenancejson

struct Maintenance {
    std::optional<qint64> id;
    std::optional<qint64> agentId;
    std::optional<qint64> propertyId;
    std::optional<qint64> unitId;
    std::optional<qint64> tenantId;
    std::optional<qint64> landlordId;
    std::optional<QString> requestedBy;
    std::optional<QString> requestSource;
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<QString> priority;
    std::optional<QString> status;
    std::optional<QDateTime> requestedAt;
    std::optional<QDateTime> scheduledAt;
    std::optional<QDateTime> completedAt;
    std::optional<Money> costEstimate;
    std::optional<Money> actualCost;
    std::optional<Money> materialsCost;
    std::optional<Money> labourCost;
    std::optional<qint64> assignedVendorId;
    std::optional<qint64> preferredVendorId;
    std::optional<QString> vendorName;
    std::optional<QString> vendorPhone;
    std::optional<QString> vendorEmail;
    std::optional<double> jobRating;
    std::optional<QString> vendorAssignmentStatus;
    std::optional<QString> vendorAssignmentNotes;
    std::optional<QDateTime> vendorAcknowledgedAt;
    std::optional<QDateTime> vendorCompletedAt;
    std::optional<Money> vendorQuoteAmount;
    std::optional<Money> vendorFinalAmount;
    std::optional<qint64> slaHours;
    std::optional<QDateTime> slaDueAt;
    std::optional<QDateTime> slaBreachedAt;
    std::optional<QString> slaStatus;
    std::optional<bool> requiresApproval;
    std::optional<qint64> approvedBy;
    std::optional<QDateTime> approvedAt;
    std::optional<QString> approvalNotes;
    std::optional<QString> escalationLevel;
    std::optional<QDateTime> lastEscalatedAt;
    std::optional<qint64> tenantBillId;
    std::optional<qint64> landlordLedgerEntryId;
    std::optional<qint64> agentRevenueEntryId;
    std::optional<QDateTime> followUpAt;
    std::optional<QString> followUpNotes;
    std::optional<QDateTime> closedAt;
    std::optional<QString> costCateredBy;
    std::optional<QString> notes;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;
    std::optional<QString> propertyName;
    std::optional<QString> unitLabel;
    std::optional<QString> tenantName;
    std::optional<QString> landlordName;
    std::optional<QString> propertyAddress;
    std::optional<QString> landlordEmail;
    std::optional<QString> landlordContactName;
    std::optional<QString> tenantEmail;
    std::optional<QString> tenantPhone;
    std::optional<QList<QJsonObject>> updates;
    std::optional<QList<QJsonObject>> vendorAssignments;
    std::optional<QList<QJsonObject>> documents;
    std::optional<QList<QJsonObject>> watchers;
    std::optional<QList<QJsonObject>> slaEvents;

    static Maintenance fromJson(const QJsonObject& json);
    // All 65 keys, absent values as null.
    QJsonObject toJson() const;
    // The keys in the order the writer emits them.
    static const QStringList& jsonKeys();
    // toJson() as compact JSON text with the keys in that order.
    QByteArray toJsonText() const;
};

struct MaintenanceResponse {
    std::optional<bool> success;
    std::optional<QString> message;
    std::optional<Maintenance> data;
    std::optional<QList<Maintenance>> items;
    std::optional<qint64> total;
    std::optional<qint64> page;
    std::optional<qint64> limit;

    static MaintenanceResponse fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

struct MaintenanceListItem {
    std::optional<qint64> id;
    std::optional<qint64> propertyId;
    std::optional<QString> propertyName;
    std::optional<qint64> unitId;
    std::optional<qint64> tenantId;
    std::optional<qint64> landlordId;
    std::optional<QString> requestedBy;
    std::optional<QString> title;
    std::optional<QString> priority;
    std::optional<QString> status;
    std::optional<QString> slaStatus;
    std::optional<QDateTime> slaDueAt;
    std::optional<QString> vendorAssignmentStatus;
    std::optional<bool> requiresApproval;
    std::optional<QString> escalationLevel;
    std::optional<QString> vendorName;
    std::optional<Money> costEstimate;
    std::optional<Money> actualCost;
    std::optional<QString> costCateredBy;
    std::optional<QDateTime> requestedAt;
    std::optional<QDateTime> scheduledAt;
    std::optional<QDateTime> completedAt;
    std::optional<QDateTime> updatedAt;
    std::optional<double> rating;

    static MaintenanceListItem fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    static const QStringList& jsonKeys();
    QByteArray toJsonText() const;
    bool operator==(const MaintenanceListItem&) const = default;
};

// One page of the request list as the back end nests it: rows and "success" read strictly, the counts leniently.
using MaintenanceListResponse = envelope::Paged<MaintenanceListItem>;
using MaintenanceListData = MaintenanceListResponse::Data;
using MaintenancePaginationInfo = envelope::Pagination;

// One vendor of the agency's directory (no writer: vendor forms send plain maps).
struct MaintenanceVendor {
    std::optional<qint64> id;
    std::optional<QString> name;
    std::optional<QString> status;
    std::optional<QString> contactName;
    std::optional<QString> contactEmail;
    std::optional<QString> contactPhone;
    std::optional<double> rating;
    std::optional<QStringList> services;
    bool supportsEmergencyJobs = false;
    std::optional<qint64> completedJobs;
    std::optional<QString> notes;
    std::optional<qint64> openJobsCount;
    std::optional<qint64> completedJobsTotal;
    std::optional<Money> totalEarnings;
    std::optional<QDateTime> createdAt;

    static MaintenanceVendor fromJson(const QJsonObject& json);
};
