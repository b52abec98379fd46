#pragma once

#include "banking/api/cash_api_service.h"
#include "foundation/list/detail_state.h"
#include "foundation/list/export_flow.h"
#include "foundation/list/latest_request.h"
#include "foundation/list/paged_list_state.h"
#include "foundation/registry.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// The cash ledger and one cash transaction: the rows with their paging, the
// five filters, the tenant and property pick-lists, the opened transaction,
// adjustments and the ledger export. The page committed is the one whose
// rows are shown: a failed load leaves page, rows and pager as they were.
class CashController : public QObject, public Lifecycle {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY listChanged)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY listChanged)
    Q_PROPERTY(int pageSize READ pageSize NOTIFY listChanged)
    Q_PROPERTY(bool isLoadingDetails READ isLoadingDetails NOTIFY detailsChanged)
    Q_PROPERTY(bool hasFiltersApplied READ hasFiltersApplied NOTIFY filtersChanged)
    Q_PROPERTY(bool isLoadingTenants READ isLoadingTenants NOTIFY tenantsChanged)
    Q_PROPERTY(bool isLoadingProperties READ isLoadingProperties NOTIFY propertiesChanged)
public:
    // A pick-list read: the rows for a search text (empty: no search).
    using PickLoader = std::function<QCoro::Task<QList<QJsonObject>>(QString search)>;

    // Takes the registered cash service (registering one when there is none)
    // and makes its own tenant and property services, unregistered.
    CashController();
    // Tests: the pick-list reads given.
    CashController(PickLoader tenants, PickLoader properties);
    ~CashController() override;
    // The registered controller, registering its factory first when the
    // binding has not (a page made on its own).
    static CashController& shared();

    // Both pick-lists and page 1 start loading.
    void onInit() override;
    void onClose() override;

    CashApiService& api() { return *_api; }

    const QList<QJsonObject>& transactions() const { return _transactions; }
    const QJsonObject& pagination() const { return _pagination; }
    PagedListState* listState() const { return _list; }
    bool isLoading() const { return _list->isLoading() || _list->isLoadingMore(); }
    int currentPage() const { return _list->page(); }
    int pageSize() const { return _list->pageSize(); }
    // "totalPages" of the last page shown, 1 when absent.
    int totalPages() const { return _list->totalPages(); }
    int totalRows() const { return _list->total(); }

    // Replacing: the page wanted (the committed one unless a page or filter
    // change asked for another) with the filters in force; a change made
    // while it runs is loaded once more after it. Without refresh: the page
    // after the committed one is appended (dropped while anything loads).
    QCoro::Task<void> fetchTransactions(bool refresh = false);
    void onPageChanged(int page);
    void onPageSizeChanged(int size);
    QCoro::Task<void> clearFilters();

    // Filters. Each setter that fetches goes back to page 1 first.
    const QString& selectedTransactionType() const { return _filters.transactionType; }
    std::optional<qint64> selectedTenantId() const { return _filters.tenantId; }
    std::optional<qint64> selectedPropertyId() const { return _filters.propertyId; }
    const std::optional<QString>& startDate() const { return _filters.startDate; }
    const std::optional<QString>& endDate() const { return _filters.endDate; }
    const CashFilters& filters() const { return _filters; }
    bool hasFiltersApplied() const;
    QCoro::Task<void> setTransactionType(QString type);
    QCoro::Task<void> setTenantId(std::optional<qint64> id);
    QCoro::Task<void> setPropertyId(std::optional<qint64> id);
    // A date fetches only when its partner is set or it was cleared.
    QCoro::Task<void> setStartDate(std::optional<QString> date);
    QCoro::Task<void> setEndDate(std::optional<QString> date);

    // Pick-lists: loaded once unless forced; the latest search wins.
    const QList<QJsonObject>& tenantsForDropdown() const { return _tenants.rows; }
    const QList<QJsonObject>& propertiesForDropdown() const { return _properties.rows; }
    bool isLoadingTenants() const { return _tenants.loading; }
    bool isLoadingProperties() const { return _properties.loading; }
    QCoro::Task<void> fetchTenantsForDropdown(bool forceFetch = false, QString search = {});
    QCoro::Task<void> fetchPropertiesForDropdown(bool forceFetch = false, QString search = {});

    // Pick-list labels, shared by the filter fields and the export dialog.
    // A row's id read as a whole number (a row without one is not offered).
    static std::optional<qint64> pickRowId(const QJsonObject& row);
    // "name", else "tenant_name", else first and last name, else "Tenant <id>".
    static QString tenantLabel(const QJsonObject& row);
    // "property_name", else "name", else "Property".
    static QString propertyLabel(const QJsonObject& row);
    // The first row whose id is `id`.
    static std::optional<QJsonObject> pickRow(const QList<QJsonObject>& rows, std::optional<qint64> id);
    // The field texts: the selected row's label, else "All Tenants" / "All Properties".
    QString tenantFilterText() const;
    QString propertyFilterText() const;
    // Label and value of each filter in force, in the export dialog's order.
    QList<QPair<QString, QString>> appliedFilterSummary() const;

    // Details: emptied before the fetch; shown only for the id last asked for.
    const QJsonObject& transactionDetails() const { return _details; }
    bool isLoadingDetails() const { return _detail->isLoading(); }
    DetailState* detailState() const { return _detail; }
    QCoro::Task<void> fetchTransactionDetails(QString id);

    // "debit" sends the amount negated. True when recorded.
    QCoro::Task<bool> addAdjustment(QString type, double amount);

    // "excel", "pdf" or "csv", with the filters in force. True when saved.
    ExportFlow* exportFlow() const { return _export; }
    QCoro::Task<bool> exportTransactions(QString format);

    // Sign-out: the state of a new controller.
    void clear();

Q_SIGNALS:
    void transactionsChanged();
    void listChanged();
    void filtersChanged();
    void tenantsChanged();
    void propertiesChanged();
    void detailsChanged();

private:
    struct PickList {
        QList<QJsonObject> rows;
        bool loading = false;
        QString search;
        LatestRequest latest;
        PickLoader loader;
    };
    void setUp();
    QCoro::Task<void> loadWanted(LatestRequest::Ticket ticket);
    QCoro::Task<void> fetchFirstPage();
    QCoro::Task<void> loadPickList(PickList* list, QString failureText, void (CashController::*changed)(),
                                   LatestRequest::Ticket ticket);
    QCoro::Task<void> fetchPickList(PickList* list, bool forceFetch, QString search, QString failureText,
                                    void (CashController::*changed)());

    CashApiService* _api = nullptr;
    PagedListState* _list = nullptr;
    DetailState* _detail = nullptr;
    ExportFlow* _export = nullptr;
    QList<QJsonObject> _transactions;
    QJsonObject _pagination;
    int _wantedPage = 1;
    CashFilters _filters;
    PickList _tenants;
    PickList _properties;
    QJsonObject _details;
};
