#pragma once

#include "auth/models/user.h"

#include <QColor>
#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "dashboard/controllers/dashboard_controller.h"
class DashboardLoadingSkeleton;
class QScrollArea;
class QHBoxLayout;
class QStackedLayout;
class QToolButton;
class RefreshFailedNotice;

// The texts and rules of the agent home page, free of widgets.
namespace AgentDashboardText {
// The first name to greet, or empty: the trimmed first name, else the first
// word of the display name; then normalised.
QString greetingFirstName(const std::optional<User>& user);
// Lower case with the first character in upper case (mARY gives Mary).
QString normalizeNamePart(const QString& part);
QString greeting(const std::optional<User>& user);
// "N days ago", "N hours ago", "N minutes ago" or "Just now"; unparsable
// text comes back as it came.
QString formatTimestamp(const QString& timestamp, const QDateTime& now);
// Up to two initials of the description ("A" without one).
QString initials(const std::optional<QString>& description);
// "bill_created" shows as "BILL CREATED".
QString typeChip(const QString& type);
QColor statusColor(const std::optional<QString>& status);
// "1 unit", "N units".
QString unitsText(std::optional<qint64> count);
// The share of a unit bar that is filled, held to 0..1.
double unitFraction(std::optional<double> percentage);
// The stat-card page the dots mark for a scroll offset.
int statsPageFor(double offset);
// Money counted whole: rounded to shillings first.
QString moneyTarget(const std::optional<Money>& amount);
}

// The agent staff's home page: greeting, four headline figures, the two
// charts, units by status, top properties and recent activities, all read
// from the registered DashboardController. While it loads only the loading
// placeholder shows. The refresh button and F5 reload it.
class AgentDashboard : public QWidget {
    Q_OBJECT
public:
    explicit AgentDashboard(QWidget* parent = nullptr);

    // The clock relative times are measured against (tests fix it).
    void setClock(std::function<QDateTime()> now);
    DashboardController* controller() const { return _controller; }
    int currentStatsPage() const { return _currentStatsPage; }
    void onStatsScroll(int offset);

private:
    void widthCrossed();
    void sync();
    void rebuild();
    QWidget* buildContent();
    QWidget* buildHero();
    QWidget* buildStatsCards();
    QWidget* buildUnits();
    QWidget* buildTopProperties();
    QWidget* buildRecentActivities();
    void updateDots();
    int widthClass() const;

    QPointer<DashboardController> _controller;
    QHBoxLayout* _toolsRow;
    QToolButton* _refresh;
    RefreshFailedNotice* _stale;
    QHBoxLayout* _staleRow;
    QStackedLayout* _stack;
    DashboardLoadingSkeleton* _skeleton;
    QScrollArea* _scroll;
    QList<QWidget*> _dots;
    int _currentStatsPage = 0;
    int _builtClass = -1;
    std::function<QDateTime()> _now;
};
