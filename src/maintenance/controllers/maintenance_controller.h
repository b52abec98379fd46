#pragma once

#include "foundation/list/latest_request.h"
#include "foundation/list/paged_list.h"
#include "foundation/registry.h"
#include "maintenance/api/agent_maintenance_api_service.h"
#include "maintenance/api/maintenance_attachment_uploader.h"
#include "maintenance/models/maintenance_records.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// What the request list is fetched with: the search term as typed (empty:
// none) and the status, priority and property filters (none: not sent).
struct MaintenanceListQuery {
    QString search{};
    std::optional<QString> status{}, priority{}, propertyId{};
    bool operator==(const MaintenanceListQuery&) const = default;
};
using MaintenanceRequestList = PagedList<MaintenanceListItem, MaintenanceListQuery>;

// What the vendor directory is fetched with: the term (empty: none) and the
// four filters as their drop-downs offer them (none: not sent; emergency
// "true" or "false", minimum rating "4.0" or "4.5").
struct VendorDirectoryQuery {
    QString search{};
    std::optional<QString> status{}, trade{}, emergency{}, minRating{};
    bool operator==(const VendorDirectoryQuery&) const = default;
};
using MaintenanceVendorList = PagedList<MaintenanceVendor, VendorDirectoryQuery>;

// The one holder of the agency's maintenance desk: the request list and the
// vendor directory (one PagedList each, five a page; a refresh starts over at
// five: the request list with its query, the directory without filters or
// term), the request of the details page, the vendor page and the pick-lists
// of the request dialogs. Screens observe it and call its operations; it
// alone calls AgentMaintenanceApiService.
//
// Request changes share `isLoading` with the list's loads: while any of them
// runs, a list fetch that is not forced is dropped. Details, vendor, jobs and
// unit answers older than the newest request of their kind are dropped. A
// change that succeeds waits for its success dialog, then for its refreshes,
// and only then answers true.
class MaintenanceController : public QObject, public Lifecycle {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isLoadingDetails READ isLoadingDetails NOTIFY selectedMaintenanceChanged)
    Q_PROPERTY(bool isLoadingVendors READ isLoadingVendors NOTIFY isLoadingVendorsChanged)

public:
    struct Option {
        QString value;
        QString label;
    };
    static constexpr int defaultPageSize = 5;

    MaintenanceController();
    ~MaintenanceController() override;

    // Starts the request list and the vendor directory, neither awaited.
    void onInit() override;

    static const QList<Option>& statusOptions();
    static const QList<Option>& priorityOptions();
    static const QList<Option>& vendorStatusOptions();
    static const QStringList& vendorTrades();

    // Request list.
    MaintenanceRequestList* requests() const { return _requests; }
    bool isLoading() const;
    // Page 1 with the query and size in force; dropped while isLoading unless forced.
    QCoro::Task<void> fetchMaintenance(bool forceFetch = false);
    // Page 1 of five with the query in force; dropped while isLoading unless forced.
    QCoro::Task<void> refreshMaintenance(bool forceFetch = false);
    // The term as typed (untrimmed) with the filters; an empty one is clearSearch.
    QCoro::Task<void> searchMaintenance(QString text);
    // No term, page 1 of five.
    QCoro::Task<void> clearSearch();
    // No filters (the term stays), page 1 of five.
    QCoro::Task<void> clearFilters();
    // No term and no filters, page 1 of five.
    QCoro::Task<void> resetFiltersAndSearch();
    // The pager and filter moves under the names the list page calls.
    QCoro::Task<void> applyFilters() { return _requests->applyFilters(_requests->query()); }
    void changePageSize(int size) { _requests->changePageSize(size); }
    QCoro::Task<void> goToPage(int page) { return _requests->openPage(page); }

    // Details page.
    const std::optional<Maintenance>& selectedMaintenance() const { return _selectedMaintenance; }
    // The selected request only when it is the one with `id` (the route's).
    std::optional<Maintenance> selectedMaintenanceFor(const QString& id) const;
    bool isLoadingDetails() const { return _isLoadingDetails; }

    // Vendor directory and vendor page.
    MaintenanceVendorList* vendors() const { return _vendors; }
    bool isLoadingVendors() const;
    // Page 1 of five without filters or term.
    QCoro::Task<void> refreshVendors();
    const std::optional<QString>& lastVendorMessage() const { return _lastVendorMessage; }
    const std::optional<QString>& vendorMessage() const { return _lastVendorMessage; }
    // The directory's moves under the names its page calls (the list does the
    // work): a page in place or appended, the pager, the four filters ("All"
    // is none) and their clearing, each but the pager loading page 1.
    QCoro::Task<void> fetchVendors(int page = 1, bool append = false)
    {
        return append ? _vendors->loadMore() : _vendors->showPage(page);
    }
    void vendorsChangePageSize(int size) { _vendors->changePageSize(size); }
    QCoro::Task<void> vendorsGoToPage(int page) { return _vendors->openPage(page); }
    QCoro::Task<void> vendorsLoadNextPage() { return _vendors->loadMore(); }
    QCoro::Task<void> vendorsChangeStatus(std::optional<QString> v) { return changeVendorFilter(&VendorDirectoryQuery::status, std::move(v)); }
    QCoro::Task<void> vendorsChangeTrade(std::optional<QString> v) { return changeVendorFilter(&VendorDirectoryQuery::trade, std::move(v)); }
    QCoro::Task<void> vendorsChangeEmergency(std::optional<QString> v) { return changeVendorFilter(&VendorDirectoryQuery::emergency, std::move(v)); }
    QCoro::Task<void> vendorsChangeMinRating(std::optional<QString> v) { return changeVendorFilter(&VendorDirectoryQuery::minRating, std::move(v)); }
    QCoro::Task<void> vendorsClearFilters() { return _vendors->clearFilters(); }
    const std::optional<MaintenanceVendor>& selectedVendor() const { return _selectedVendor; }
    bool isLoadingVendorDetails() const { return _isLoadingVendorDetails; }
    const QList<MaintenanceListItem>& vendorJobs() const { return _vendorJobs; }
    // The vendor whose jobs `vendorJobs` holds or loads.
    const QString& vendorJobsId() const { return _vendorJobsId; }
    bool isLoadingVendorJobs() const { return _isLoadingVendorJobs; }

    // Pick-lists of the request dialogs.
    const QList<MaintenanceVendor>& vendorsForDropdown() const { return _vendorsForDropdown; }
    bool isLoadingVendorsForDropdown() const { return _vendorPick.running; }
    bool isLoadingVendorsDropdown() const { return isLoadingVendorsForDropdown(); }
    const QList<QJsonObject>& propertiesForDropdown() const { return _propertiesForDropdown; }
    bool isLoadingProperties() const { return _propertyPick.running; }
    const QList<QJsonObject>& unitsForDropdown() const { return _unitsForDropdown; }
    bool isLoadingUnits() const { return _isLoadingUnits; }
    // The property whose units the unit list holds or loads ("" when none).
    const QString& unitsPropertyId() const { return _unitsPropertyId; }

    // Request side.
    QCoro::Task<void> fetchMaintenanceDetails(QString id);
    QCoro::Task<bool> createMaintenanceRequest(QJsonObject body);
    // Raises on failure and shows nothing.
    QCoro::Task<QList<QJsonObject>> uploadMaintenanceAttachments(QList<MaintenancePickedFile> files, QStringList visibilities,
                                                                QJsonValue propertyId = QJsonValue(),
                                                                QJsonValue unitId = QJsonValue());
    QCoro::Task<bool> updateMaintenanceRequest(QString id, QJsonObject changes);
    // The same, deciding whether `vendor_id` is a new assignment against
    // `assignedVendorId`, the vendor the edited request has now (not the
    // details page's request).
    QCoro::Task<bool> updateMaintenanceRequest(QString id, QJsonObject changes, std::optional<qint64> assignedVendorId);
    QCoro::Task<bool> addMaintenanceDocuments(QString id, QList<MaintenancePickedFile> files, QString description,
                                              QString visibility);
    QCoro::Task<bool> addMaintenanceWatcher(QString id, QJsonObject body);
    QCoro::Task<bool> escalateMaintenanceRequest(QString id, QString escalationLevel, QString notes);
    QCoro::Task<bool> overrideMaintenanceSla(QString id, QString notes, std::optional<qint64> slaHours);
    QCoro::Task<bool> approveMaintenanceCost(QString id, bool approve, QString notes);
    QCoro::Task<bool> assignVendor(QString id, qint64 vendorId, QString notes, std::optional<Money> quoteAmount);
    QCoro::Task<bool> rateVendorAssignment(qint64 vendorId, qint64 requestId, double rating);

    // Pick-lists. Vendors and properties load once and are then served from
    // memory unless forced; a search asked for while its list loads runs
    // once that load ends, with the latest text.
    QCoro::Task<void> fetchVendorsForDropdown(bool forceFetch = false, std::optional<QString> search = std::nullopt);
    QCoro::Task<void> fetchPropertiesForDropdown(bool forceFetch = false, std::optional<QString> search = std::nullopt);
    // Empties the unit list at once; only the answer for the property asked for last fills it.
    QCoro::Task<void> fetchUnitsForPropertyDropdown(QString propertyId);

    // Vendor side.
    QCoro::Task<void> fetchVendorDetails(QString vendorId);
    // Every job of the vendor (all pages).
    QCoro::Task<void> fetchVendorJobs(QString vendorId);
    QCoro::Task<bool> updateVendor(qint64 vendorId, QJsonObject body);
    // A success unless the answer's `success` is false; sets `lastVendorMessage` and reloads page 1. No dialog on success.
    QCoro::Task<bool> createVendor(QJsonObject body);
    QCoro::Task<bool> suspendVendor(qint64 vendorId);
    QCoro::Task<bool> reinstateVendor(qint64 vendorId);
    QCoro::Task<bool> archiveVendor(qint64 vendorId);

    // Sign-out: every list, selection, pick-list and message; answers in flight are dropped.
    void clear();

Q_SIGNALS:
    void isLoadingChanged();
    void selectedMaintenanceChanged();
    void isLoadingVendorsChanged();
    void selectedVendorChanged();
    void vendorJobsChanged();
    void pickListsChanged();

private:
    // One vendor filter changed (an empty text is none), then page 1.
    QCoro::Task<void> changeVendorFilter(std::optional<QString> VendorDirectoryQuery::*filter, std::optional<QString> value)
    {
        VendorDirectoryQuery q = _vendors->query();
        q.*filter = value && !value->isEmpty() ? value : std::nullopt;
        return _vendors->applyFilters(std::move(q));
    }
    enum class After { Nothing, Details, List, ListThenDetails };
    struct PickLoad {
        bool running = false;
        std::optional<QString> runningSearch;
        std::optional<std::optional<QString>> pending;
        LatestRequest latest;
    };
    using Envelope = AgentMaintenanceApiService::Envelope;

    QCoro::Task<bool> runUpdate(QString id, QJsonObject changes, std::optional<std::optional<qint64>> assignedVendorId);
    QCoro::Task<bool> oneShot(QCoro::Task<Envelope> call, QString id, QString successText, QString failureText,
                              QString errorText, After after);
    QCoro::Task<void> refreshAfter(After after, QString id);
    // Create and Edit save the form (page 1, or the page shown, again after); Toggle suspends, reinstates or archives.
    enum class VendorChange { Create, Edit, Toggle };
    QCoro::Task<bool> vendorChange(QCoro::Task<Envelope> call, VendorChange kind, QString successText, QString failureText,
                                   QString errorText);
    // A pick-list load: one at a time, a search asked for meanwhile runs once
    // after it with the newest text; `held` skips it unless forced.
    QCoro::Task<void> runPick(PickLoad& pick, bool held, bool forceFetch, std::optional<QString> search,
                              std::function<QCoro::Task<QList<QJsonObject>>(std::optional<QString>)> fetch,
                              std::function<void(QList<QJsonObject>)> take, QString failureText);
    // A change mark or a list load came or went: the busy flags say so.
    void syncBusy();
    QString nextChangeKey(const char* kind);
    void showLater(std::exception_ptr error, QString fallback);
    void showMessageLater(const std::optional<QString>& message, QString fallback);

    AgentMaintenanceApiService* _api;

    MaintenanceRequestList* _requests;
    QSet<QString> _runningChanges;
    quint64 _changeCount = 0;
    bool _wasLoading = false;

    std::optional<Maintenance> _selectedMaintenance;
    bool _isLoadingDetails = false;
    LatestRequest _detailsLatest;

    MaintenanceVendorList* _vendors;
    QSet<QString> _runningVendorChanges;
    bool _wasLoadingVendors = false;
    std::optional<QString> _lastVendorMessage;

    std::optional<MaintenanceVendor> _selectedVendor;
    bool _isLoadingVendorDetails = false;
    LatestRequest _vendorDetailsLatest;
    QList<MaintenanceListItem> _vendorJobs;
    QString _vendorJobsId;
    bool _isLoadingVendorJobs = false;
    LatestRequest _vendorJobsLatest;

    QList<MaintenanceVendor> _vendorsForDropdown;
    PickLoad _vendorPick;
    QList<QJsonObject> _propertiesForDropdown;
    PickLoad _propertyPick;
    QList<QJsonObject> _unitsForDropdown;
    QString _unitsPropertyId;
    bool _isLoadingUnits = false;
    LatestRequest _unitsLatest;
};
