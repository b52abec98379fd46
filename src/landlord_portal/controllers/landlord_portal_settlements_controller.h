#pragma once

#include "foundation/controller/register_controller.h"
#include "foundation/http/http_response.h"
#include "foundation/list/export_flow.h"
#include "foundation/list/paged_list.h"
#include "foundation/registry.h"
#include "landlord_portal/models/settlement.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class DetailState;
class LandlordApiService;

// The settlements list's query: the search as typed and its two filters.
struct LandlordSettlementsQuery {
    QString search{};
    std::optional<QString> status{};
    std::optional<QString> period{};
    bool operator==(const LandlordSettlementsQuery&) const = default;
};
// The ledger's query.
struct LandlordLedgerQuery {
    QString search{};
    std::optional<QString> entryType{};
    std::optional<QString> period{};
    bool operator==(const LandlordLedgerQuery&) const = default;
};
using LandlordSettlementsList = PagedList<Settlement, LandlordSettlementsQuery>;
using LandlordLedgerList = PagedList<QJsonObject, LandlordLedgerQuery>;

// The landlord's settlements: the server-paged settlements list and
// settlement ledger with their filters, searches and downloads, and the one
// settlement the details page shows. Each list is one PagedList: a search,
// filter or reset made while a load runs is loaded once after it, and only
// the latest answer writes rows, counts and page size. The controller
// computes no sums: the ledger's running balance is the server's.
class LandlordPortalSettlementsController : public QObject, public Lifecycle {
    Q_OBJECT
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY searchQueryChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY searchQueryChanged)
    Q_PROPERTY(QString selectedStatus READ selectedStatusText NOTIFY filtersChanged)
    Q_PROPERTY(QString selectedPeriod READ selectedPeriodText NOTIFY filtersChanged)
    Q_PROPERTY(QString selectedEntryType READ selectedEntryTypeText NOTIFY ledgerFiltersChanged)
    Q_PROPERTY(QString selectedLedgerPeriod READ selectedLedgerPeriodText NOTIFY ledgerFiltersChanged)
    Q_PROPERTY(QString ledgerSearchQuery READ ledgerSearchQuery NOTIFY ledgerSearchQueryChanged)
    Q_PROPERTY(bool isLoadingDetails READ isLoadingDetails NOTIFY detailsLoadingChanged)
    Q_PROPERTY(bool isExporting READ isExporting NOTIFY exportingChanged)
public:
    explicit LandlordPortalSettlementsController(LandlordApiService* api = nullptr);
    ~LandlordPortalSettlementsController() override;
    static LandlordPortalSettlementsController& registered();

    // Starts the first settlements page, not awaited.
    void onInit() override;

    LandlordApiService& api() { return *_api; }
    // The two lists: their rows and their paging.
    LandlordSettlementsList* settlementsList() const { return _settlements; }
    LandlordLedgerList* ledgerList() const { return _ledger; }

    // ---- the settlements list
    bool isSearching() const { return !searchQuery().isEmpty(); }
    const QString& searchQuery() const { return _settlements->searchText(); }
    std::optional<QString> selectedStatus() const { return _settlements->query().status; }
    std::optional<QString> selectedPeriod() const { return _settlements->query().period; }
    QString selectedStatusText() const { return selectedStatus().value_or(QString()); }
    QString selectedPeriodText() const { return selectedPeriod().value_or(QString()); }
    // The filters (the search included) differ from none; a period of "all_time" counts.
    bool hasSettlementFilters() const;

    // Page 1 with the filters in force (a first display of the tab).
    QCoro::Task<void> fetchSettlements();
    // Page size back to 5, page 1 loaded anew even while a load runs.
    QCoro::Task<void> refreshSettlements();
    // The text as typed (not trimmed), page 1.
    QCoro::Task<void> searchSettlements(QString text);
    // Stores a filter without loading (applyFilters loads).
    void setSelectedStatus(std::optional<QString> status);
    void setSelectedPeriod(std::optional<QString> period);
    QCoro::Task<void> applyFilters();
    // Search and filters back to none, then page 1.
    QCoro::Task<void> resetSettlementFilters();
    void goToPage(int page);
    void changePageSize(int size);
    // The next page: appended (the narrow cards) or in place of the rows.
    QCoro::Task<void> loadNextPage(bool append = false);
    QCoro::Task<void> loadPreviousPage();

    // ---- the ledger
    const QString& ledgerSearchQuery() const { return _ledger->searchText(); }
    std::optional<QString> selectedEntryType() const { return _ledger->query().entryType; }
    std::optional<QString> selectedLedgerPeriod() const { return _ledger->query().period; }
    QString selectedEntryTypeText() const { return selectedEntryType().value_or(QString()); }
    QString selectedLedgerPeriodText() const { return selectedLedgerPeriod().value_or(QString()); }
    bool hasLedgerFilters() const;

    QCoro::Task<void> fetchLedger();
    QCoro::Task<void> refreshLedger();
    QCoro::Task<void> searchLedger(QString text);
    void setSelectedEntryType(std::optional<QString> type);
    void setSelectedLedgerPeriod(std::optional<QString> period);
    QCoro::Task<void> applyLedgerFilters();
    QCoro::Task<void> resetLedgerFilters();
    void goToLedgerPage(int page);
    void changeLedgerPageSize(int size);
    QCoro::Task<void> loadNextLedgerPage(bool append = false);
    QCoro::Task<void> loadPreviousLedgerPage();

    // ---- fixed choices (the "all" choice of each filter is none, not listed)
    static const QList<ChoiceOption>& statusOptions();
    static const QList<ChoiceOption>& periodOptions();
    static const QList<ChoiceOption>& entryTypeOptions();
    // The label of `value` among `options`; `fallback` for none or empty; the value itself when unknown.
    static QString filterLabel(const std::optional<QString>& value, const QList<ChoiceOption>& options,
                               const QString& fallback);

    // ---- downloads: every matching row, no page or limit; "all_time" is never sent
    static QueryParams settlementsQuery(const LandlordSettlementsQuery& q, int page, int limit);
    static QueryParams ledgerQuery(const LandlordLedgerQuery& q, int page, int limit);
    static QueryParams settlementsExportQuery(const LandlordSettlementsQuery& q, const QString& format);
    static QueryParams ledgerExportQuery(const LandlordLedgerQuery& q, const QString& format);
    // The raw answers of the export requests with the filters in force.
    QCoro::Task<HttpResponse> exportSettlements(QString format);
    QCoro::Task<HttpResponse> exportLedger(QString format);
    static ExportSpec settlementsExportSpec();
    static ExportSpec ledgerExportSpec();
    // Asks, names and saves the file; nothing while a download runs. True when saved.
    QCoro::Task<bool> downloadSettlements(ExportFormat format);
    QCoro::Task<bool> downloadLedger(ExportFormat format);
    bool isExporting() const { return _export->isBusy(); }
    ExportFlow* exportFlow() const { return _export; }
    // Excel, PDF and CSV as the landlord's download dialogs offer them.
    static const QList<ExportFormat>& exportFormats();

    // ---- one settlement
    // Loads the settlement of `id` on the details page's own state: an id
    // that is no whole number sends nothing (not found); an answer for an id
    // other than the latest asked is dropped.
    QCoro::Task<void> fetchSettlementDetails(DetailState* state, QString id);
    const std::optional<Settlement>& selectedSettlement() const { return _selected; }
    bool isLoadingDetails() const { return _detailLoads > 0; }
    // Opens "/landlord/settlements/<id>".
    void navigateToSettlementDetails(const QString& id);

    // Sign-out: rows, paging, filters, searches and the selected settlement go.
    void clear();

Q_SIGNALS:
    void searchQueryChanged();
    void filtersChanged();
    void ledgerSearchQueryChanged();
    void ledgerFiltersChanged();
    void selectedSettlementChanged();
    void detailsLoadingChanged();
    void exportingChanged();

private:
    void setSelected(std::optional<Settlement> settlement);

    LandlordApiService* _api;
    LandlordSettlementsList* _settlements;
    LandlordLedgerList* _ledger;
    ExportFlow* _export;
    std::optional<Settlement> _selected;
    int _detailLoads = 0;
    QString _lastSearch;
    QString _lastLedgerSearch;
    LandlordSettlementsQuery _lastQuery;
    LandlordLedgerQuery _lastLedgerQuery;
};
