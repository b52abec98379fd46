#pragma once

#include "records/dashboard/dashboard_response.h"
#include "foundation/http/back_end_writes.h"
#include "foundation/http/http_types.h"
#include "foundation/list/latest_request.h"
#include "foundation/registry.h"

#include <QList>
#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class LandlordApiService;

// The landlord's home figures: one dashboard record fetched with five
// filters (settlement status and period, top-properties period, maintenance
// status and period), all five always sent as they stand. Loads are
// numbered: a refresh or a filter chosen while one runs is loaded once after
// it, and only the latest answer is kept.
class LandlordDashboardController : public QObject, public Lifecycle {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)

public:
    struct Option {
        QString value;
        QString label;
    };
    static const QList<Option>& periodOptions();
    static const QList<Option>& settlementStatusOptions();
    static const QList<Option>& maintenanceStatusOptions();
    // The label of `value`, else the first option's.
    static QString labelForOption(const QString& value, const QList<Option>& options);

    LandlordDashboardController();

    // Starts the first load.
    void onInit() override;

    bool isLoading() const { return _isLoading; }
    const std::optional<DashboardResponse>& dashboard() const { return _dashboard; }
    std::optional<DashboardSummary> summary() const;
    QList<TopProperty> topProperties() const;
    QList<RecentActivity> recentActivities() const;

    QString settlementStatus() const { return _settlementStatus; }
    QString settlementPeriod() const { return _settlementPeriod; }
    QString topPropertiesPeriod() const { return _topPropertiesPeriod; }
    QString maintenanceStatus() const { return _maintenanceStatus; }
    QString maintenancePeriod() const { return _maintenancePeriod; }
    // The five keys in the order they are sent.
    QueryParams query() const;

    QCoro::Task<void> loadDashboard();
    QCoro::Task<void> refreshDashboard();
    // A value the filter already has sends nothing. A settlement period also
    // becomes the top-properties period.
    QCoro::Task<void> updateSettlementStatus(QString value);
    QCoro::Task<void> updateSettlementPeriod(QString value);
    QCoro::Task<void> updateTopPropertiesPeriod(QString value);
    QCoro::Task<void> updateMaintenanceStatus(QString value);
    QCoro::Task<void> updateMaintenancePeriod(QString value);

    // Sign-out: the record and the filters.
    void clear();
    // A page shows the figures: a write they have not seen reloads them.
    void loadIfStale();

Q_SIGNALS:
    void isLoadingChanged(bool loading);
    void dashboardChanged();
    void filtersChanged();

private:
    QCoro::Task<void> loadOnce(LatestRequest::Ticket ticket);
    QCoro::Task<void> change(QString& filter, QString value, QString* also = nullptr);
    void setLoading(bool loading);

    LandlordApiService* _api;
    LatestRequest _loads;
    WritesSeen _seen;
    bool _isLoading = false;
    std::optional<DashboardResponse> _dashboard;
    QString _settlementStatus = QStringLiteral("all");
    QString _settlementPeriod = QStringLiteral("all_time");
    QString _topPropertiesPeriod = QStringLiteral("all_time");
    QString _maintenanceStatus = QStringLiteral("all");
    QString _maintenancePeriod = QStringLiteral("all_time");
};
