#pragma once

#include "records/dashboard/dashboard_response.h"
#include "foundation/http/back_end_writes.h"
#include "foundation/list/latest_request.h"
#include "foundation/registry.h"

#include <QJsonArray>
#include <QObject>
#include <optional>
#include <qcoro/qcorotask.h>

class TenantApiService;

// The tenant's home page figures: the last dashboard record that loaded and
// a busy flag. Made by the binding's factory; its first use starts the load.
class TenantDashboardController : public QObject, public Lifecycle {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
public:
    static constexpr const char* kFallback = "Failed to load dashboard data. Please try again.";

    TenantDashboardController();
    ~TenantDashboardController() override;

    // Start-up: the first load, not awaited.
    void onInit() override;

    bool isLoading() const { return _isLoading; }
    const std::optional<DashboardResponse>& dashboard() const { return _dashboard; }
    // The record's lists as the back end sent them (none without a record or the list).
    std::optional<QJsonArray> upcomingBills() const;
    std::optional<QJsonArray> recentPayments() const;
    std::optional<QJsonArray> openMaintenance() const;
    std::optional<QJsonArray> activeLeases() const;

    // A failure is logged and shown (never texts of an expired session or of
    // missing authorisation) and keeps the record shown. Nothing while a load runs.
    QCoro::Task<void> loadDashboard();
    QCoro::Task<void> refreshDashboard() { return loadDashboard(); }

    // Sign-out: no record, answers in flight dropped.
    void clear();
    // A page shows the figures: the first load after a clear, or a load after a
    // write the shown figures have not seen, starts now.
    void loadIfStale();

Q_SIGNALS:
    void isLoadingChanged(bool);
    void dashboardChanged();

private:
    void setLoading(bool v);

    TenantApiService* _api;
    LatestRequest _latest;
    bool _isLoading = false;
    bool _cleared = false;
    WritesSeen _seen;
    std::optional<DashboardResponse> _dashboard;
};
