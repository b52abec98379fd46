#pragma once

#include "foundation/list/latest_request.h"
#include "foundation/registry.h"
#include "tenants/controllers/tenant_ledger.h"
#include "tenants/models/tenant.h"
#include "tenants/models/tenant_list.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <optional>
#include <qcoro/qcorotask.h>

class DetailState;

class AgentTenantApiService;
class PagedListState;

// The agent's tenant register: the paged list with its search text and
// status filter, the tenant of the details page, the light pick-list rows,
// one tenant's properties and units, and the busy flags of the changes.
// Screens observe it; it alone calls the registered AgentTenantApiService.
//
// List loads carry a sequence number: only the newest answer is applied. A
// load asked for while one runs is dropped when it asks for the same rows;
// otherwise (or when forced) it runs once the running one ends, with the
// state of that moment. Details are keyed by id: an answer for any id but
// the latest one asked is dropped. The three sub-ledgers and the properties
// and units are kept with the id of their tenant: a page shows them only for
// its own tenant, and a load for another tenant is never turned away.
class TenantController : public QObject, public Lifecycle {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY searchQueryChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY searchQueryChanged)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY pagingChanged)
    Q_PROPERTY(int totalPages READ totalPages NOTIFY pagingChanged)
    Q_PROPERTY(int totalTenants READ totalTenants NOTIFY pagingChanged)
    Q_PROPERTY(int pageSize READ pageSize NOTIFY pagingChanged)
    Q_PROPERTY(QVariant selectedStatus READ selectedStatusValue NOTIFY selectedStatusChanged)
    Q_PROPERTY(bool hasSelectedTenant READ hasSelectedTenant NOTIFY selectedTenantChanged)
    Q_PROPERTY(bool isLoadingDetails READ isLoadingDetails NOTIFY isLoadingDetailsChanged)
    Q_PROPERTY(QList<QJsonObject> dropdownTenants READ dropdownTenants NOTIFY dropdownTenantsChanged)
    Q_PROPERTY(bool isLoadingDropdownTenants READ isLoadingDropdownTenants NOTIFY isLoadingDropdownTenantsChanged)
    Q_PROPERTY(bool isCreating READ isCreating NOTIFY isCreatingChanged)
    Q_PROPERTY(QList<QJsonObject> tenantPropertiesUnits READ tenantPropertiesUnits NOTIFY tenantPropertiesUnitsChanged)
    Q_PROPERTY(bool isLoadingPropertiesUnits READ isLoadingPropertiesUnits NOTIFY isLoadingPropertiesUnitsChanged)
    Q_PROPERTY(bool isUpdating READ isUpdating NOTIFY isUpdatingChanged)
    Q_PROPERTY(bool isArchiving READ isArchiving NOTIFY isArchivingChanged)

public:
    struct Option {
        QString value;
        QString label;
    };

    TenantController();
    ~TenantController() override;

    // Fetches nothing: the list page asks for its first page itself.
    void onInit() override {}

    static const QList<Option>& statusOptions();
    // The registered controller; registered (with its service) when absent.
    static TenantController& registered();

    // State.
    const QList<TenantListItem>& tenants() const { return _tenants; }
    const QList<TenantListItem>& filteredTenants() const { return _filtered; }
    bool isLoading() const;
    bool isSearching() const { return !_searchQuery.isEmpty(); }
    const QString& searchQuery() const { return _searchQuery; }
    int currentPage() const;
    int totalPages() const;
    int totalTenants() const;
    int pageSize() const;
    int limit() const { return pageSize(); }
    const std::optional<QString>& selectedStatus() const { return _status; }
    void setSelectedStatus(std::optional<QString> status);
    const std::optional<Tenant>& selectedTenant() const { return _selectedTenant; }
    bool hasSelectedTenant() const { return _selectedTenant.has_value(); }
    bool isLoadingDetails() const { return _isLoadingDetails; }
    const QList<QJsonObject>& dropdownTenants() const { return _dropdownTenants; }
    bool isLoadingDropdownTenants() const { return _isLoadingDropdownTenants; }
    const QList<QJsonObject>& tenantPropertiesUnits() const { return _propertiesUnits; }
    bool isLoadingPropertiesUnits() const { return _isLoadingPropertiesUnits; }
    bool isCreating() const { return _isCreating; }
    bool isUpdating() const { return _isUpdating; }
    bool isArchiving() const { return _isArchiving; }
    // The properties and units held, only when they are `tenantId`'s.
    QList<QJsonObject> tenantPropertiesUnitsFor(const QString& tenantId) const;
    const QString& tenantPropertiesUnitsTenantId() const { return _propertiesUnitsTenantId; }
    // A properties-and-units load for this tenant runs.
    bool isLoadingPropertiesUnitsFor(const QString& tenantId) const;
    // The selected tenant, only when it is `tenantId`.
    std::optional<Tenant> selectedTenantFor(const QString& tenantId) const;
    PagedListState* listState() const { return _state; }
    AgentTenantApiService* apiService() const { return _api; }

    // The list. `page` is the page asked for; resetPagination shows page 1
    // until the answer names its page.
    QCoro::Task<void> fetchTenants(int page = 1, bool resetPagination = true, bool forceFetch = false,
                                   bool appendData = false);
    // The chosen size is the limit of every later list request.
    QCoro::Task<void> changePageSize(int size);

    // One tenant; a non-integer id sends nothing.
    QCoro::Task<void> fetchTenantDetails(QString id);

    // Paging, search and filters of the list.
    QCoro::Task<void> goToPage(int page);
    void loadNextPage(bool appendData = false);
    void loadPreviousPage();
    // The search in force becomes `query`; a text typed during a load is
    // loaded once after it. Empty: the current page again, forced.
    QCoro::Task<void> searchTenants(QString query);
    QCoro::Task<void> refreshTenants();
    QCoro::Task<void> clearSearch();
    QCoro::Task<void> clearFilters();
    QCoro::Task<void> applyFilters();

    // Sub-ledgers of one tenant: the account statement, payments and bills.
    TenantLedger* accountLedger() const { return _account; }
    TenantLedger* paymentsLedger() const { return _payments; }
    TenantLedger* billsLedger() const { return _bills; }
    const QList<QJsonObject>& tenantAccountEntries() const { return _account->rows(); }
    bool isLoadingTenantAccount() const { return _account->isLoading(); }
    bool isLoadingMoreTenantAccount() const { return _account->isLoadingMore(); }
    int tenantAccountPage() const { return _account->page(); }
    int tenantAccountTotalPages() const { return _account->totalPages(); }
    int tenantAccountTotal() const { return _account->total(); }
    double tenantAccountBalance() const { return _account->balance(); }
    int tenantAccountPageSize() const { return _account->pageSize(); }
    const QList<QJsonObject>& tenantPayments() const { return _payments->rows(); }
    bool isLoadingTenantPayments() const { return _payments->isLoading(); }
    bool isLoadingMoreTenantPayments() const { return _payments->isLoadingMore(); }
    int tenantPaymentsPage() const { return _payments->page(); }
    int tenantPaymentsTotalPages() const { return _payments->totalPages(); }
    int tenantPaymentsTotal() const { return _payments->total(); }
    int tenantPaymentsPageSize() const { return _payments->pageSize(); }
    const QList<QJsonObject>& tenantBills() const { return _bills->rows(); }
    bool isLoadingTenantBills() const { return _bills->isLoading(); }
    bool isLoadingMoreTenantBills() const { return _bills->isLoadingMore(); }
    int tenantBillsPage() const { return _bills->page(); }
    int tenantBillsTotalPages() const { return _bills->totalPages(); }
    int tenantBillsTotal() const { return _bills->total(); }
    int tenantBillsPageSize() const { return _bills->pageSize(); }

    QCoro::Task<void> fetchTenantAccountStatement(QString tenantId, int page = 1, std::optional<int> limit = std::nullopt,
                                                  bool append = false, bool reset = false);
    QCoro::Task<void> changeTenantAccountPageSize(QString tenantId, int size);
    QCoro::Task<void> loadNextTenantAccountPage(QString tenantId);
    QCoro::Task<void> refreshTenantAccountStatement(QString tenantId);
    QCoro::Task<void> fetchTenantPayments(QString tenantId, int page = 1, std::optional<int> limit = std::nullopt,
                                          bool append = false, bool reset = false);
    QCoro::Task<void> changeTenantPaymentsPageSize(QString tenantId, int size);
    QCoro::Task<void> loadNextTenantPaymentsPage(QString tenantId);
    QCoro::Task<void> refreshTenantPayments(QString tenantId);
    QCoro::Task<void> fetchTenantBills(QString tenantId, int page = 1, std::optional<int> limit = std::nullopt,
                                       bool append = false, bool reset = false);
    QCoro::Task<void> changeTenantBillsPageSize(QString tenantId, int size);
    QCoro::Task<void> loadNextTenantBillsPage(QString tenantId);
    QCoro::Task<void> refreshTenantBills(QString tenantId);

    // Changes; each answers true on success and shows its own outcome.
    QCoro::Task<bool> createTenant(QJsonObject body);
    QCoro::Task<bool> updateTenant(QString id, QJsonObject body);
    QCoro::Task<bool> archiveTenant(QString id);

    // Pick-lists.
    QCoro::Task<void> fetchTenantsForDropdowns(std::optional<QString> search = std::nullopt);
    QCoro::Task<void> fetchTenantPropertiesAndUnits(QString tenantId);

    // Sign-out: rows, counters, filter, search, the selected tenant and the pick-lists.
    void clear();

Q_SIGNALS:
    void isLoadingChanged(bool loading);
    void searchQueryChanged();
    void pagingChanged();
    void selectedStatusChanged();
    void tenantsChanged();
    void filteredTenantsChanged();
    void selectedTenantChanged();
    void isLoadingDetailsChanged(bool v);
    void dropdownTenantsChanged();
    void isLoadingDropdownTenantsChanged(bool v);
    void tenantPropertiesUnitsChanged();
    void isLoadingPropertiesUnitsChanged(bool v);
    void isCreatingChanged(bool v);
    void isUpdatingChanged(bool v);
    void isArchivingChanged(bool v);
    void tenantAccountChanged();
    void tenantPaymentsChanged();
    void tenantBillsChanged();

private:
    struct Wanted {
        int page = 1;
        bool append = false;
        bool reset = false;
        bool search = false; // a search: its hits replace the shown rows only
    };
    struct Query {
        int page;
        int limit;
        bool append;
        std::optional<QString> status;
        QString search;
        bool operator==(const Query&) const = default;
    };

    QVariant selectedStatusValue() const { return _status ? QVariant(*_status) : QVariant(); }
    Query queryFor(const Wanted& wanted) const;
    QCoro::Task<void> requestList(Wanted wanted, bool force);
    QCoro::Task<void> loadOnce(LatestRequest::Ticket ticket);
    void setFlag(bool& flag, bool v, void (TenantController::*signal)(bool));
    void emitLoading();

    AgentTenantApiService* _api;
    PagedListState* _state;
    TenantLedger* _account;
    TenantLedger* _payments;
    TenantLedger* _bills;
    QList<TenantListItem> _tenants;
    QList<TenantListItem> _filtered;
    QString _searchQuery;
    std::optional<QString> _status;
    std::optional<Tenant> _selectedTenant;
    QList<QJsonObject> _dropdownTenants;
    QList<QJsonObject> _propertiesUnits;
    Wanted _wanted;
    std::optional<Query> _runningQuery;
    DetailState* _details;
    LatestRequest _dropdown;
    LatestRequest _propertiesLoads;
    std::optional<QString> _detailsLoadingId;
    QString _propertiesUnitsTenantId;
    QString _propertiesLoadingId;
    bool _pageReset = false;
    bool _wasLoading = false;
    bool _isLoadingDetails = false;
    bool _isLoadingDropdownTenants = false;
    bool _isLoadingPropertiesUnits = false;
    bool _isCreating = false;
    bool _isUpdating = false;
    bool _isArchiving = false;
};
