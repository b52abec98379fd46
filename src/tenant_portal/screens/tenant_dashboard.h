#pragma once

#include "foundation/registry.h"
#include "tenant_portal/controllers/tenant_dashboard_controller.h"

#include <QDateTime>
#include <QWidget>
#include <functional>

class DashboardLoadingSkeleton;
class QScrollArea;
class QStackedLayout;
class QToolButton;

// The tenant's home page: four summary figures and the leases, upcoming
// bills, recent payments and open maintenance requests of the registered
// TenantDashboardController. While it loads only the loading placeholder
// shows; Refresh and F5 load it again (nothing while a load runs). The
// leases card opens the tenant's property files.
class TenantDashboard : public QWidget {
    Q_OBJECT
public:
    explicit TenantDashboard(QWidget* parent = nullptr);

    // The clock the requests' relative times are measured against (tests fix it).
    void setClock(std::function<QDateTime()> now);
    TenantDashboardController* controller() const { return _controller.get(); }

private:
    enum class Width { Mobile, Tablet, Wide };
    Width widthNow() const;
    void sync();
    void rebuild();
    QWidget* buildContent();
    QWidget* buildSummary();
    QWidget* buildLeasesCard();
    QWidget* buildBillsCard();
    QWidget* buildPaymentsCard();
    QWidget* buildMaintenanceCard();

    Held<TenantDashboardController> _controller;
    std::function<QDateTime()> _now;
    QToolButton* _refresh;
    QStackedLayout* _stack;
    DashboardLoadingSkeleton* _skeleton;
    QScrollArea* _scroll;
    Width _built = Width::Wide;
};
