#pragma once

#include "foundation/list/latest_request.h"
#include "foundation/list/paged_list.h"
#include "foundation/registry.h"
#include "services/tenants/tenant_ledger.h"
#include "records/tenants/tenant.h"
#include "records/tenants/tenant_list.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <optional>
#include <qcoro/qcorotask.h>

class DetailState;

class AgentTenantApiService;

// The register's query: the search text and the status filter.
struct TenantQuery {
    QString search;
    std::optional<QString> status;
    bool operator==(const TenantQuery&) const = default;
};
using TenantList = PagedList<TenantListItem, TenantQuery>;

// The agent's tenant register: the paged list with its search text and
// status filter, the tenant of the details page, the light pick-list rows,
// one tenant's properties and units, and the busy flags of the changes.
// Screens observe it; it alone calls the registered AgentTenantApiService.
//
// The register is one PagedList (five a page): an older answer is dropped, a
// search, filter or page asked for while a different load runs is sent once
// after it, and the same one joins it. A failed or refused load keeps the
// rows it had. Details are keyed by id: an answer for any id but the latest
// one asked is dropped. The three sub-ledgers and the properties and units
// are kept with the id of their tenant: a page shows them only for its own
// tenant, and a load for another tenant is never turned away.
class TenantController : public QObject, public Lifecycle {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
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

    // The register: its rows, query, paging and loads.
    TenantList* list() const { return _list; }
    // The rows of the last load that was not a search.
    const QList<TenantListItem>& tenants() const { return _list->listedRows(); }
    // A list load (replacing or appending) runs.
    bool isLoading() const;
    // The page shown again with the query in force (after an edit, a vacate or an update).
    QCoro::Task<void> refreshTenants();
    // `page` in place of the rows; appending, the page after the last one loaded (the list does the work).
    QCoro::Task<void> fetchTenants(int page = 1, bool appendData = false)
    {
        return appendData ? _list->loadMore() : _list->showPage(page);
    }

    const std::optional<Tenant>& selectedTenant() const { return _selectedTenant; }
    bool hasSelectedTenant() const { return _selectedTenant.has_value(); }
    bool isLoadingDetails() const { return _isLoadingDetails; }
    const QList<QJsonObject>& dropdownTenants() const { return _dropdownTenants; }
    bool isLoadingDropdownTenants() const { return _isLoadingDropdownTenants; }
    const QList<QJsonObject>& tenantsForDropdown() const { return dropdownTenants(); }
    bool isLoadingTenantsDropdown() const { return isLoadingDropdownTenants(); }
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
    AgentTenantApiService* apiService() const { return _api; }

    // One tenant; a non-integer id sends nothing.
    QCoro::Task<void> fetchTenantDetails(QString id);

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
    Money tenantAccountBalance() const { return _account->balance(); }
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
    // The light list for a search dialog: a load already running (which would
    // turn this one away) is waited for first, then this search is loaded.
    // Answers the list held afterwards.
    QCoro::Task<QList<QJsonObject>> searchTenantsForDropdowns(std::optional<QString> search);
    QCoro::Task<void> fetchTenantPropertiesAndUnits(QString tenantId);

    // Sign-out: rows, counters, filter, search, the selected tenant and the pick-lists.
    void clear();

Q_SIGNALS:
    void isLoadingChanged(bool loading);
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
    void setFlag(bool& flag, bool v, void (TenantController::*signal)(bool));
    void emitLoading();

    AgentTenantApiService* _api;
    TenantList* _list;
    TenantLedger* _account;
    TenantLedger* _payments;
    TenantLedger* _bills;
    std::optional<Tenant> _selectedTenant;
    QList<QJsonObject> _dropdownTenants;
    QList<QJsonObject> _propertiesUnits;
    DetailState* _details;
    LatestRequest _dropdown;
    // The search of the pick-list load asked for last (a load after the running one takes it).
    std::optional<QString> _dropdownSearch;
    QCoro::Task<void> loadDropdownTenants(LatestRequest::Ticket ticket);
    LatestRequest _propertiesLoads;
    std::optional<QString> _detailsLoadingId;
    QString _propertiesUnitsTenantId;
    QString _propertiesLoadingId;
    bool _wasLoading = false;
    bool _isLoadingDetails = false;
    bool _isLoadingDropdownTenants = false;
    bool _isLoadingPropertiesUnits = false;
    bool _isCreating = false;
    bool _isUpdating = false;
    bool _isArchiving = false;
};
