/*
 * Plain value records for the figures of a dashboard answer. DashboardResponse is the root: it
 * holds the other records as optional members or lists, down to MaintenanceMetrics inside
 * DashboardSummary and the CollectionDataPoint shared by CollectionTrend and RevenueUpdates. Each
 * record pairs a static fromJson, which builds a new value, with a const toJson for the way back,
 * and compares member by member. The members are public and optional, so a reader has to test one
 * before using its value.
 */
#pragma once

#include "foundation/money/money.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// The figures of every dashboard (agent, landlord and tenant portals), read
// strictly: a value of the wrong JSON kind anywhere raises JsonTypeError
// (auth/models/user.h) and no partial record is returned. Every field may be
// absent; nothing is filled in for missing data. An amount is a JSON number
// held exactly; one beyond what an amount may be is absent.

struct MaintenanceMetrics {
    std::optional<qint64> openSlaBreaches;
    std::optional<qint64> slaBreachesLast7Days;
    std::optional<double> averageAcknowledgementHours;
    std::optional<double> averageCompletionHours;
    std::optional<qint64> approvalsPending;

    static MaintenanceMetrics fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    // The defaulted comparison covers every member, so a field added later takes part without a
    // change here. Two absent values are equal, while an absent value and a present 0 differ. The
    // doubles are compared exactly, with no tolerance.
    bool operator==(const MaintenanceMetrics&) const = default;
};

// The counts and amounts stand side by side as independent members. The type does not keep
// occupiedUnits plus vacantUnits equal to totalUnits, so code that changes one has to see to the
// others itself.
struct DashboardSummary {
    std::optional<qint64> totalProperties;
    std::optional<qint64> totalUnits;
    std::optional<qint64> occupiedUnits;
    std::optional<qint64> vacantUnits;
    std::optional<qint64> totalTenants;
    std::optional<Money> totalCollectedMonth;
    std::optional<Money> outstandingBalance;
    std::optional<qint64> pendingMaintenance;
    std::optional<MaintenanceMetrics> maintenanceMetrics;
    std::optional<Money> currentBalance;
    std::optional<qint64> upcomingBillsCount;
    std::optional<qint64> recentPaymentsCount;
    std::optional<qint64> openMaintenanceRequests;
    std::optional<qint64> activeLeasesCount;

    static DashboardSummary fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const DashboardSummary&) const = default;
};

// One point of a money series.
struct CollectionDataPoint {
    std::optional<QString> date; // "yyyy-MM-dd" as sent, not parsed here
    std::optional<QString> label;
    // The four amounts are separate values; the type does not tie totalAmount to the sum of
    // rentAmount and depositAmount.
    std::optional<Money> amount;
    std::optional<Money> rentAmount;
    std::optional<Money> depositAmount;
    std::optional<Money> totalAmount;

    static CollectionDataPoint fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const CollectionDataPoint&) const = default;
};

struct CollectionTrend {
    // An absent list and an empty one are different states, and the comparison below treats them
    // as unequal. Test the optional before looping over the points.
    std::optional<QList<CollectionDataPoint>> daily;
    std::optional<QList<CollectionDataPoint>> weekly;
    std::optional<QList<CollectionDataPoint>> monthly;

    static CollectionTrend fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const CollectionTrend&) const = default;
};

struct RevenueUpdates {
    std::optional<Money> totalRent;
    std::optional<Money> totalDeposits;
    std::optional<Money> totalCollected;
    std::optional<QList<CollectionDataPoint>> daily;

    static RevenueUpdates fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const RevenueUpdates&) const = default;
};

struct UnitStatusRow {
    std::optional<QString> label;
    std::optional<QString> status;
    std::optional<qint64> count;
    // Held as a plain double: the type sets no range for it and does not link it to count.
    std::optional<double> percentage;

    static UnitStatusRow fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const UnitStatusRow&) const = default;
};

struct UnitStatusOverview {
    std::optional<qint64> totalUnits;
    std::optional<QList<UnitStatusRow>> rows;

    static UnitStatusOverview fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const UnitStatusOverview&) const = default;
};

struct OccupancyDataPoint {
    std::optional<QString> month;
    std::optional<double> occupancyRate;

    static OccupancyDataPoint fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const OccupancyDataPoint&) const = default;
};

struct OccupancyTrend {
    // Stored apart from the monthly points, so changing the list leaves this rate as it was.
    std::optional<double> currentOccupancyRate;
    std::optional<QList<OccupancyDataPoint>> monthly;

    static OccupancyTrend fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const OccupancyTrend&) const = default;
};

struct RecentActivity {
    std::optional<QString> type;
    std::optional<QString> description;
    std::optional<QString> timestamp; // as sent, not parsed here
    std::optional<QString> propertyName;

    static RecentActivity fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const RecentActivity&) const = default;
};

struct TopProperty {
    std::optional<qint64> propertyId;
    std::optional<QString> propertyName;
    std::optional<Money> totalCollected;

    static TopProperty fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const TopProperty&) const = default;
};

// std::optional needs a complete type for its value, so this record has to stand after those it
// holds.
struct DashboardResponse {
    std::optional<DashboardSummary> summary;
    std::optional<QList<TopProperty>> topProperties;
    std::optional<QList<RecentActivity>> recentActivities;
    std::optional<CollectionTrend> collectionTrend;
    std::optional<RevenueUpdates> revenueUpdates;
    std::optional<UnitStatusOverview> unitStatusOverview;
    std::optional<OccupancyTrend> occupancyTrend;
    // The tenant portal's lists stay JSON: read by key there, never checked here.
    std::optional<QJsonArray> upcomingBills;
    std::optional<QJsonArray> recentPayments;
    std::optional<QJsonArray> openMaintenance;
    std::optional<QJsonArray> activeLeases;

    static DashboardResponse fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    // The raw JSON lists are compared element by element in order, so the same entries in another
    // order make two responses unequal.
    bool operator==(const DashboardResponse&) const = default;
};
