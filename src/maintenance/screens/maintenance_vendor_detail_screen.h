#pragma once

#include "maintenance/models/maintenance_records.h"
#include "ui/list/column_table_model.h"
#include "ui/forms/form_dialog.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class DetailPageScaffold;
class DetailState;
class ListCardView;
class ListTableView;
class MaintenanceController;
class PlainLabel;
class QVBoxLayout;
class SlideUpPanel;

using VendorJobsModel = ColumnTableModel<MaintenanceListItem>;

// Texts of the vendor page (pure, so tests read them as the page does).
namespace VendorDetailText {
// The first letters of the first two words, upper-cased; "V" for a blank or absent name.
QString initials(const std::optional<QString>& name);
// "KSh 12,500": whole shillings, a half away from zero, grouped.
QString earnings(const std::optional<Money>& amount);
// "KSh 1,500.00", "Est: KSh 1,250.50", "N/A".
QString jobCost(const MaintenanceListItem& job);
// "05/03/2025", the day in the user's time zone.
QString longDate(const std::optional<QDateTime>& at);
// "Plumbing • Juma • Emergency support".
QString heroSubtitle(const MaintenanceVendor& v);
// The job menu's entries by key: view, rate (finished and not rated), finish (under way), reassign.
QList<RowAction> jobActions(const MaintenanceListItem& job);
QColor statusBadgeColor(const std::optional<QString>& status);
QColor requesterColor(const QString& requestedBy);
QColor jobPriorityColor(const QString& priority);
QColor jobStatusColor(const QString& status);
}

// One vendor of the directory: profile, figures, notes and assigned jobs,
// with the vendor actions in a side drawer. It shows the controller's
// selected vendor only while it is the route's one.
class MaintenanceVendorDetailScreen : public QWidget {
    Q_OBJECT
public:
    explicit MaintenanceVendorDetailScreen(QString vendorId, QWidget* parent = nullptr);
    ~MaintenanceVendorDetailScreen() override;

    static QList<VendorJobsModel::Column> jobColumns();

    DetailPageScaffold* scaffold() const { return _scaffold; }
    DetailState* detail() const { return _detail; }
    VendorJobsModel* jobs() const { return _jobs; }
    PlainLabel* jobsHeading() const { return _jobsHeading; }
    bool isWide() const { return _wide; }
    SlideUpPanel* actionsDrawer() const;
    // The vendor on screen: the controller's selection when it is the route's vendor.
    std::optional<MaintenanceVendor> shownVendor() const;

    QCoro::Task<void> handleJobAction(qint64 jobId, QString key);
    void openActionsDrawer();

private:
    QCoro::Task<void> load();
    void rebuild();
    void syncJobs();
    QWidget* buildProfile(const MaintenanceVendor& v);
    QWidget* buildHero(const MaintenanceVendor& v);
    QWidget* buildJobsSection();
    QCoro::Task<void> runDrawer(QPointer<SlideUpPanel> panel);
    QCoro::Task<void> confirmThen(QString which, MaintenanceVendor vendor);
    QCoro::Task<void> editVendor();

    MaintenanceController* _c;
    QString _vendorId;
    DetailState* _detail;
    DetailPageScaffold* _scaffold;
    PlainLabel* _badge = nullptr;
    QVBoxLayout* _profileBox = nullptr;
    QWidget* _profile = nullptr;
    VendorJobsModel* _jobs;
    PlainLabel* _jobsHeading = nullptr;
    QWidget* _jobsSpinner = nullptr;
    QWidget* _jobsEmpty = nullptr;
    ListTableView* _jobsTable = nullptr;
    ListCardView* _jobsList = nullptr;
    QPointer<SlideUpPanel> _drawer;
    bool _wide = true;
    bool _finishing = false;
    bool _vendorChanging = false;
};
