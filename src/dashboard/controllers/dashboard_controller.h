#pragma once

#include "records/dashboard/dashboard_response.h"
#include "foundation/http/back_end_writes.h"
#include "foundation/list/latest_request.h"
#include "foundation/registry.h"

#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class AgentApiService;

// The agent home page's figures: one dashboard record fetched with the four
// ranges that shape it, and a busy flag. Every range change reloads the whole
// record with all four ranges.
class DashboardController : public QObject, public Lifecycle {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString collectionRange READ collectionRange NOTIFY rangesChanged)
    Q_PROPERTY(QString revenueRange READ revenueRange NOTIFY rangesChanged)
    Q_PROPERTY(QString topPropertiesRange READ topPropertiesRange NOTIFY rangesChanged)
    Q_PROPERTY(QString activitiesRange READ activitiesRange NOTIFY rangesChanged)
public:
    struct Ranges {
        QString collection = QStringLiteral("this_year");
        QString revenue = QStringLiteral("this_year");
        QString topProperties = QStringLiteral("month");
        QString activities = QStringLiteral("today");
        bool operator==(const Ranges&) const = default;
    };

    DashboardController();
    ~DashboardController() override;

    // Start-up: the first load, not awaited.
    void onInit() override;

    bool isLoading() const { return _isLoading; }
    // Why the latest load failed (the text its error dialog shows); empty
    // once a load succeeds. The figures on show are then older ones.
    const QString& loadError() const { return _loadError; }
    const std::optional<DashboardResponse>& dashboard() const { return _dashboard; }
    QString collectionRange() const { return _ranges.collection; }
    QString revenueRange() const { return _ranges.revenue; }
    QString topPropertiesRange() const { return _ranges.topProperties; }
    QString activitiesRange() const { return _ranges.activities; }

    std::optional<DashboardSummary> summary() const;
    QList<TopProperty> topProperties() const;
    QList<RecentActivity> recentActivities() const;
    std::optional<CollectionTrend> collectionTrend() const;
    std::optional<RevenueUpdates> revenueUpdates() const;
    std::optional<UnitStatusOverview> unitStatusOverview() const;

    // Never fails towards the caller, except when showing its error fails.
    QCoro::Task<void> loadDashboard();
    QCoro::Task<void> refreshDashboard() { return loadDashboard(); }
    // A value equal to the current one sends nothing.
    QCoro::Task<void> updateCollectionRange(QString value);
    QCoro::Task<void> updateRevenueRange(QString value);
    QCoro::Task<void> updateTopPropertiesRange(QString value);
    QCoro::Task<void> updateActivitiesRange(QString value);

    // Sign-out: no figures, the default ranges, answers in flight dropped.
    void clear();
    // A page shows the figures: the first load after a clear, or a load after a
    // write the shown figures have not seen, starts now.
    void loadIfStale();

Q_SIGNALS:
    void isLoadingChanged(bool);
    void dashboardChanged();
    void rangesChanged();
    void loadErrorChanged();

private:
    QCoro::Task<void> updateRange(QString Ranges::*field, QString value);
    void setLoading(bool v);
    void setRanges(const Ranges& r);
    void setLoadError(const QString& text);

    std::unique_ptr<AgentApiService> _api;
    LatestRequest _latest;
    bool _isLoading = false;
    QString _loadError;
    std::optional<DashboardResponse> _dashboard;
    Ranges _ranges;
    // The ranges the shown figures were loaded with.
    Ranges _shownRanges;
    bool _cleared = false;
    WritesSeen _seen;
};
