#pragma once

#include "records/dashboard/dashboard_response.h"

#include <QDateTime>
#include <QString>
#include <QWidget>
#include <optional>

class DashboardLoadingSkeleton;
class LandlordDashboardController;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// The landlord's home page at "/landlord/dashboard": the occupancy banner
// with four counting stat cards across its lower edge, then Settlement
// Overview, Top Properties, Property Overview, Maintenance Metrics and Recent
// Activities, in two columns (2:1) on desktop windows of 1360 px and wider,
// else one. The filter pills reload the record; only the placeholder shows
// while it loads. "Refresh" and F5 load it again.
class LandlordDashboard : public QWidget {
    Q_OBJECT

public:
    explicit LandlordDashboard(QWidget* parent = nullptr);

    // "Just now", "1 minute ago", "2 hours ago", "3 days ago"; a text that is
    // not a date-time as it is. Counted against `now`.
    static QString formatTimestamp(const QString& timestamp, const QDateTime& now);
    // The moment relative times are counted from (none: the clock).
    static void setNowForTesting(std::optional<QDateTime> now);
    // Occupied over total units in percent with one decimal ("75.0%"); 0.0% without units.
    static QString occupancyText(const std::optional<DashboardSummary>& summary);
    static double occupancyRate(const std::optional<DashboardSummary>& summary);

    LandlordDashboardController* controller() const { return _controller; }
    bool isTwoColumns() const { return _twoColumns; }

private:
    void rebuild();
    QWidget* heroSection(bool mobile, bool strip);
    QWidget* statCard(const QString& label, const QString& value, const QString& prefix, const QString& caption,
                      const QString& icon, const QColor& accent, const QString& name);
    QWidget* settlementOverview();
    QWidget* topPropertiesCard();
    QWidget* propertyOverview();
    QWidget* maintenanceMetrics();
    QWidget* recentActivities();

    LandlordDashboardController* _controller;
    QToolButton* _refresh;
    QScrollArea* _scroll;
    DashboardLoadingSkeleton* _skeleton;
    bool _twoColumns = false;
};
