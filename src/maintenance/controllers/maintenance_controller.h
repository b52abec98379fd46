#pragma once

#include "foundation/list/latest_request.h"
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
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>

struct MaintenanceFetchOptions {
    std::optional<int> page;
    std::optional<int> limit;
    bool resetPagination = true;
    bool forceFetch = false;
};

struct MaintenanceVendorFetchOptions {
    std::optional<int> page{};
    std::optional<int> limit{};
    std::optional<QString> search{};
    bool append = false;
    bool resetToDefault = false;
    bool forceFetch = false;
};

// The one holder of the agency's maintenance desk: the request list, the
// request of the details page, the vendor directory, the vendor page and the
// pick-lists of the request dialogs. Screens observe it and call its
// operations; it alone calls AgentMaintenanceApiService.
//
// Request changes share `isLoading` with the list fetch: while any of them
// runs, a list fetch that is not forced is dropped. List, directory, details,
// vendor and unit answers older than the newest request of their kind are
// dropped. A change that succeeds waits for its success dialog, then for its
// refreshes, and only then answers true.
class MaintenanceController : public QObject, public Lifecycle {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isLoadingDetails READ isLoadingDetails NOTIFY selectedMaintenanceChanged)
    Q_PROPERTY(bool isLoadingVendors READ isLoadingVendors NOTIFY isLoadingVendorsChanged)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY requestsChanged)
    Q_PROPERTY(int totalPages READ totalPages NOTIFY requestsChanged)
    Q_PROPERTY(int total READ total NOTIFY requestsChanged)
    Q_PROPERTY(int limit READ limit NOTIFY requestsChanged)

public:
    struct Option {
        QString value;
        QString label;
    };

    using FetchOptions = MaintenanceFetchOptions;
    using VendorFetchOptions = MaintenanceVendorFetchOptions;

    MaintenanceController();
    ~MaintenanceController() override;

    // Starts the request list and the vendor directory, neither awaited.
    void onInit() override;

    static const QList<Option>& statusOptions();
    static const QList<Option>& priorityOptions();
    static const QList<Option>& vendorStatusOptions();
    static const QStringList& vendorTrades();

    // Request list.
    const QList<MaintenanceListItem>& maintenanceRequests() const { return _maintenanceRequests; }
    const QList<MaintenanceListItem>& filteredRequests() const { return _filteredRequests; }
    bool isLoading() const { return _busy > 0 || !_runningChanges.isEmpty(); }
    bool isSearching() const { return _isSearching; }
    const QString& searchQuery() const { return _searchQuery; }
    int currentPage() const { return _currentPage; }
    int totalPages() const { return _totalPages; }
    int total() const { return _total; }
    int limit() const { return _limit; }
    const std::optional<QString>& selectedStatus() const { return _selectedStatus; }
    const std::optional<QString>& selectedPriority() const { return _selectedPriority; }
    const std::optional<QString>& selectedPropertyId() const { return _selectedPropertyId; }
    void setSelectedStatus(std::optional<QString> v) { _selectedStatus = std::move(v); }
    void setSelectedPriority(std::optional<QString> v) { _selectedPriority = std::move(v); }
    void setSelectedPropertyId(std::optional<QString> v) { _selectedPropertyId = std::move(v); }

    // Details page.
    const std::optional<Maintenance>& selectedMaintenance() const { return _selectedMaintenance; }
    // The selected request only when it is the one with `id` (the route's).
    std::optional<Maintenance> selectedMaintenanceFor(const QString& id) const;
    bool isLoadingDetails() const { return _isLoadingDetails; }

    // Vendor directory and vendor page.
    const QList<MaintenanceVendor>& vendors() const { return _vendors; }
    bool isLoadingVendors() const { return _vendorBusy > 0 || !_runningVendorChanges.isEmpty(); }
    int vendorsCurrentPage() const { return _vendorsCurrentPage; }
    int vendorsTotalPages() const { return _vendorsTotalPages; }
    int vendorsTotal() const { return _vendorsTotal; }
    int vendorsLimit() const { return _vendorsLimit; }
    const QString& vendorsSearchQuery() const { return _vendorsSearchQuery; }
    const std::optional<QString>& lastVendorMessage() const { return _lastVendorMessage; }
    const std::optional<MaintenanceVendor>& selectedVendor() const { return _selectedVendor; }
    bool isLoadingVendorDetails() const { return _isLoadingVendorDetails; }
    const QList<MaintenanceListItem>& vendorJobs() const { return _vendorJobs; }
    // The vendor whose jobs `vendorJobs` holds or loads.
    const QString& vendorJobsId() const { return _vendorJobsId; }
    bool isLoadingVendorJobs() const { return _isLoadingVendorJobs; }
    const std::optional<QString>& vendorsStatus() const { return _vendorsStatus; }
    const std::optional<QString>& vendorsTrade() const { return _vendorsTrade; }
    const std::optional<bool>& vendorsEmergency() const { return _vendorsEmergency; }
    const std::optional<double>& vendorsMinRating() const { return _vendorsMinRating; }
    void setVendorsStatus(std::optional<QString> v) { _vendorsStatus = std::move(v); }
    void setVendorsTrade(std::optional<QString> v) { _vendorsTrade = std::move(v); }
    void setVendorsEmergency(std::optional<bool> v) { _vendorsEmergency = v; }
    void setVendorsMinRating(std::optional<double> v) { _vendorsMinRating = v; }

    // Pick-lists of the request dialogs.
    const QList<MaintenanceVendor>& vendorsForDropdown() const { return _vendorsForDropdown; }
    bool isLoadingVendorsForDropdown() const { return _vendorPick.running; }
    const QList<QJsonObject>& propertiesForDropdown() const { return _propertiesForDropdown; }
    bool isLoadingProperties() const { return _propertyPick.running; }
    const QList<QJsonObject>& unitsForDropdown() const { return _unitsForDropdown; }
    bool isLoadingUnits() const { return _isLoadingUnits; }
    // The property whose units the unit list holds or loads ("" when none).
    const QString& unitsPropertyId() const { return _unitsPropertyId; }

    // Request side.
    QCoro::Task<void> fetchMaintenance(FetchOptions options = FetchOptions());
    QCoro::Task<void> refreshMaintenance(bool forceFetch = false);
    // List page operations. A filter, search, page or size chosen while a load
    // runs is loaded once more after it (the running answer is dropped).
    QCoro::Task<void> applyFilters();
    QCoro::Task<void> clearFilters();
    // Untrimmed; the filters apply too; only `filteredRequests` changes. Empty text reloads page 1.
    QCoro::Task<void> searchMaintenance(QString text);
    QCoro::Task<void> clearSearch();
    // The list page's reset: no term, no filters, page 1 of five (one load).
    QCoro::Task<void> resetFiltersAndSearch();
    void changePageSize(int size);
    // Nothing outside 1 ... totalPages.
    QCoro::Task<void> goToPage(int page);
    // The narrow list's next page, appended (rows already listed are skipped); nothing while loading or on the last page.
    QCoro::Task<void> loadNextRequestsPage();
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
    QCoro::Task<bool> assignVendor(QString id, qint64 vendorId, QString notes, std::optional<double> quoteAmount);
    QCoro::Task<bool> rateVendorAssignment(qint64 vendorId, qint64 requestId, double rating);

    // Pick-lists. Vendors and properties load once and are then served from
    // memory unless forced; a search asked for while its list loads runs
    // once that load ends, with the latest text.
    QCoro::Task<void> fetchVendorsForDropdown(bool forceFetch = false, std::optional<QString> search = std::nullopt);
    QCoro::Task<void> fetchPropertiesForDropdown(bool forceFetch = false, std::optional<QString> search = std::nullopt);
    // Empties the unit list at once; only the answer for the property asked for last fills it.
    QCoro::Task<void> fetchUnitsForPropertyDropdown(QString propertyId);

    // Vendor side.
    QCoro::Task<void> fetchVendors(VendorFetchOptions options = VendorFetchOptions());
    QCoro::Task<void> fetchVendorDetails(QString vendorId);
    // Every job of the vendor (all pages).
    QCoro::Task<void> fetchVendorJobs(QString vendorId);
    QCoro::Task<bool> updateVendor(qint64 vendorId, QJsonObject body);
    // A success unless the answer's `success` is false; sets `lastVendorMessage` and reloads page 1. No dialog on success.
    QCoro::Task<bool> createVendor(QJsonObject body);
    // Directory operations: each sets its value and starts page 1 (queued behind a running load).
    void vendorsChangeStatus(std::optional<QString> status);
    void vendorsChangeTrade(std::optional<QString> trade);
    void vendorsChangeEmergency(std::optional<bool> emergency);
    void vendorsChangeMinRating(std::optional<double> minRating);
    // The four filters; the search term stays.
    void vendorsClearFilters();
    void vendorsSearch(QString text);
    void vendorsChangePageSize(int size);
    QCoro::Task<void> vendorsGoToPage(int page);
    QCoro::Task<void> vendorsLoadNextPage();
    // Page size 5, no filters, no search term, forced.
    QCoro::Task<void> refreshVendors();
    QCoro::Task<bool> suspendVendor(qint64 vendorId);
    QCoro::Task<bool> reinstateVendor(qint64 vendorId);
    QCoro::Task<bool> archiveVendor(qint64 vendorId);

    // Sign-out: every list, selection, pick-list and message; answers in flight are dropped.
    void clear();

Q_SIGNALS:
    void isLoadingChanged();
    void requestsChanged();
    void selectedMaintenanceChanged();
    void isLoadingVendorsChanged();
    void vendorsChanged();
    void selectedVendorChanged();
    void vendorJobsChanged();
    void pickListsChanged();

private:
    friend class MaintenanceBusy;
    enum class After { Nothing, Details, List, ListThenDetails };
    struct PickLoad {
        bool running = false;
        std::optional<QString> runningSearch;
        std::optional<std::optional<QString>> pending;
        LatestRequest latest;
    };
    using Envelope = AgentMaintenanceApiService::Envelope;
    struct ListAsk {
        std::optional<int> page{};
        std::optional<int> limit{};
        bool search = false;
        bool append = false;
    };
    struct VendorAsk {
        std::optional<int> page{};
        std::optional<int> limit{};
        bool append = false;
    };

    QCoro::Task<void> loadList(LatestRequest::Ticket ticket, ListAsk ask);
    QCoro::Task<void> queueList(ListAsk ask);
    QCoro::Task<void> reloadFirstPage();
    QCoro::Task<void> loadVendors(LatestRequest::Ticket ticket, VendorAsk ask);
    QCoro::Task<void> queueVendors(VendorAsk ask);
    void startVendorsFirstPage();
    QCoro::Task<bool> saveVendor(QCoro::Task<Envelope> call, QString successText, QString failureText, QString errorText,
                                 std::optional<int> reloadPage);

    QCoro::Task<bool> runUpdate(QString id, QJsonObject changes, std::optional<std::optional<qint64>> assignedVendorId);
    QCoro::Task<bool> oneShot(QCoro::Task<Envelope> call, QString id, QString successText, QString failureText,
                              QString errorText, After after);
    QCoro::Task<void> refreshAfter(After after, QString id);
    QCoro::Task<bool> vendorChange(QCoro::Task<Envelope> call, QString successText, QString failureText,
                                   QString errorText);
    QCoro::Task<void> runVendorPick(bool forceFetch, std::optional<QString> search);
    QCoro::Task<void> runPropertyPick(bool forceFetch, std::optional<QString> search);
    void setBusy(int delta);
    void setVendorBusy(int delta);
    void showLater(std::exception_ptr error, QString fallback);
    void showMessageLater(const std::optional<QString>& message, QString fallback);

    AgentMaintenanceApiService* _api;

    QList<MaintenanceListItem> _maintenanceRequests;
    QList<MaintenanceListItem> _filteredRequests;
    int _busy = 0;
    bool _wasLoading = false;
    QSet<QString> _runningChanges;
    quint64 _changeCount = 0;
    bool _isSearching = false;
    QString _searchQuery;
    int _currentPage = 1;
    int _totalPages = 1;
    int _total = 0;
    int _limit = 5;
    std::optional<QString> _selectedStatus;
    std::optional<QString> _selectedPriority;
    std::optional<QString> _selectedPropertyId;
    LatestRequest _listLatest;
    ListAsk _listAsk;

    std::optional<Maintenance> _selectedMaintenance;
    bool _isLoadingDetails = false;
    LatestRequest _detailsLatest;

    QList<MaintenanceVendor> _vendors;
    int _vendorBusy = 0;
    bool _wasLoadingVendors = false;
    QSet<QString> _runningVendorChanges;
    int _vendorsCurrentPage = 1;
    int _vendorsTotalPages = 1;
    int _vendorsTotal = 0;
    int _vendorsLimit = 5;
    QString _vendorsSearchQuery;
    std::optional<QString> _lastVendorMessage;
    LatestRequest _vendorsLatest;
    VendorAsk _vendorAsk;

    std::optional<MaintenanceVendor> _selectedVendor;
    bool _isLoadingVendorDetails = false;
    LatestRequest _vendorDetailsLatest;
    QList<MaintenanceListItem> _vendorJobs;
    QString _vendorJobsId;
    bool _isLoadingVendorJobs = false;
    LatestRequest _vendorJobsLatest;
    std::optional<QString> _vendorsStatus;
    std::optional<QString> _vendorsTrade;
    std::optional<bool> _vendorsEmergency;
    std::optional<double> _vendorsMinRating;

    QList<MaintenanceVendor> _vendorsForDropdown;
    PickLoad _vendorPick;
    QList<QJsonObject> _propertiesForDropdown;
    PickLoad _propertyPick;
    QList<QJsonObject> _unitsForDropdown;
    QString _unitsPropertyId;
    bool _isLoadingUnits = false;
    LatestRequest _unitsLatest;
};
