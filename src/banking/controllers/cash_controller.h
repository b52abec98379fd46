#pragma once

#include "banking/api/cash_api_service.h"
#include "foundation/list/detail_state.h"
#include "foundation/list/export_flow.h"
#include "foundation/list/latest_request.h"
#include "foundation/list/paged_list.h"
#include "foundation/registry.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// What the ledger is fetched with: its five filters (the ledger has no search).
struct CashQuery {
    QString search{};
    CashFilters filters{};
    bool operator==(const CashQuery&) const = default;
};
using CashLedgerList = PagedList<QJsonObject, CashQuery>;

// The cash ledger and one cash transaction: the ledger (rows as sent, its
// paging and its five filters), the tenant and property pick-lists, the
// opened transaction, adjustments and the ledger export. The page committed
// is the one whose rows are shown: a failed load leaves page, rows and pager
// as they were, and the error dialog reports it.
class CashController : public QObject, public Lifecycle {
    Q_OBJECT
    Q_PROPERTY(bool isLoadingDetails READ isLoadingDetails NOTIFY detailsChanged)
    Q_PROPERTY(bool isLoadingTenants READ isLoadingTenants NOTIFY tenantsChanged)
    Q_PROPERTY(bool isLoadingProperties READ isLoadingProperties NOTIFY propertiesChanged)
public:
    // A pick-list read: the rows for a search text (empty: no search).
    using PickLoader = std::function<QCoro::Task<QList<QJsonObject>>(QString search)>;

    static constexpr int firstPageSize = 5;

    // Takes the registered cash service (registering one when there is none);
    // the pick-lists come from the look-ups.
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

    // The ledger: refresh, reload (the page shown again), page, size and
    // load-more go through it; a filter change loads page 1.
    CashLedgerList* ledger() const { return _ledger; }
    const QList<QJsonObject>& transactions() const { return _ledger->rows(); }
    // The ledger again: page 1 when `refresh`, else the page shown.
    QCoro::Task<void> fetchTransactions(bool refresh = false) { return refresh ? _ledger->refresh() : _ledger->reload(); }
    const CashFilters& filters() const { return _ledger->query().filters; }
    QCoro::Task<void> setTransactionType(QString type);
    QCoro::Task<void> setTenantId(std::optional<qint64> id);
    QCoro::Task<void> setPropertyId(std::optional<qint64> id);
    // A date loads only when its partner is set or it was cleared.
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
    QCoro::Task<bool> addAdjustment(QString type, Money amount);

    // "excel", "pdf" or "csv", with the filters in force. True when saved.
    ExportFlow* exportFlow() const { return _export; }
    QCoro::Task<bool> exportTransactions(QString format);

    // Sign-out: the state of a new controller.
    void clear();

Q_SIGNALS:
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
    QCoro::Task<void> applyFilters(CashFilters filters, bool load = true);
    QCoro::Task<void> loadPickList(PickList* list, QString failureText, void (CashController::*changed)(),
                                   LatestRequest::Ticket ticket);
    QCoro::Task<void> fetchPickList(PickList* list, bool forceFetch, QString search, QString failureText,
                                    void (CashController::*changed)());

    CashApiService* _api = nullptr;
    CashLedgerList* _ledger = nullptr;
    DetailState* _detail = nullptr;
    ExportFlow* _export = nullptr;
    PickList _tenants;
    PickList _properties;
    QJsonObject _details;
};
