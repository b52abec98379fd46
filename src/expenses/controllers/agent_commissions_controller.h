#pragma once

#include "expenses/api/agent_commissions_api_service.h"
#include "foundation/http/http_response.h"
#include "foundation/http/http_types.h"
#include "foundation/list/export_flow.h"
#include "foundation/list/latest_request.h"
#include "foundation/list/paged_list.h"
#include "foundation/list/pick_list_source.h"
#include "foundation/registry.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class LookupsApiService;

// The six filters of the commission ledger (the ledger has no free-text search).
struct CommissionFilters {
    QString search{};
    std::optional<QString> entryType{}, referenceType{};
    std::optional<qint64> propertyId{}, unitId{};
    std::optional<QString> dateFrom{}, dateTo{};
    bool operator==(const CommissionFilters&) const = default;
};
using CommissionList = PagedList<QJsonObject, CommissionFilters>;

// The agency's commission ledger, read-only: the entries as one PagedList
// (five a page; only the newest answer lands, a filter or page asked for
// during a load is loaded after it, a failed load keeps the rows and reports
// itself in a dialog, a refresh puts the size back to 5), the property and
// unit pick-lists with the chosen entries kept beside their ids, and the export.
class AgentCommissionsController : public QObject, public Lifecycle {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY listChanged)
    Q_PROPERTY(bool isExporting READ isExporting NOTIFY exportingChanged)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY listChanged)
    Q_PROPERTY(int pageSize READ pageSize NOTIFY listChanged)
    Q_PROPERTY(int totalPages READ totalPages NOTIFY listChanged)
    Q_PROPERTY(bool hasFiltersApplied READ hasFiltersApplied NOTIFY filtersChanged)
    Q_PROPERTY(bool isLoadingProperties READ isLoadingProperties NOTIFY picksChanged)
    Q_PROPERTY(bool isLoadingUnits READ isLoadingUnits NOTIFY picksChanged)
public:
    static constexpr int defaultPageSize = 5;
    using UnitsLoader = std::function<QCoro::Task<QList<QJsonObject>>(QString propertyId)>;

    // Builds its own commission service and pick-list service, each on its own HttpHelper.
    AgentCommissionsController();
    ~AgentCommissionsController() override;
    // The registered controller; its factory is registered first when the binding has not.
    static AgentCommissionsController& registered();

    // The property pick-list and page 1 start loading, not awaited.
    void onInit() override;

    AgentCommissionsApiService& api() { return *_api; }
    CommissionList* list() const { return _list; }
    const QList<QJsonObject>& commissions() const { return _list->rows(); }
    bool isLoading() const;
    int currentPage() const;
    int pageSize() const;
    int totalPages() const;
    // "total" of the last answer; none when it sent none.
    std::optional<int> total() const { return _total; }

    // ---- the list
    // The page shown again with the filters in force.
    QCoro::Task<void> fetchCommissions();
    // Page 1 with the filters in force.
    QCoro::Task<void> applyFilters();
    // Every filter and the unit pick-list emptied, page 1 at the size in force
    // (the property pick-list stays).
    QCoro::Task<void> clearFilters();
    // Page 1 at 5 rows, the filters kept.
    QCoro::Task<void> refresh();
    void onPageChanged(int page);
    // The size shown already sends nothing.
    void onPageSizeChanged(int size);
    // The narrow cards' next page, appended; nothing on the last page or during a load.
    QCoro::Task<void> loadNextPageMobile();

    // ---- filters
    const CommissionFilters& filters() const { return _list->query(); }
    bool hasFiltersApplied() const;
    QCoro::Task<void> setEntryType(std::optional<QString> type);
    QCoro::Task<void> setReferenceType(std::optional<QString> type);
    // A picked start or end date ("yyyy-MM-dd"): stored, and page 1 only once its partner is set.
    QCoro::Task<void> setStartDate(QString date);
    QCoro::Task<void> setEndDate(QString date);
    // Either date's clear mark: both emptied, one load.
    QCoro::Task<void> clearDates();
    // The property empties the unit and loads its own units, then page 1; completes after the reload.
    QCoro::Task<void> onPropertyChanged(std::optional<qint64> id);
    QCoro::Task<void> onUnitChanged(std::optional<qint64> id);

    // ---- pick-lists
    const QList<QJsonObject>& propertiesForDropdown() const { return _properties->rows(); }
    const QList<QJsonObject>& unitsForDropdown() const { return _units; }
    bool isLoadingProperties() const { return _properties->isLoading(); }
    bool isLoadingUnits() const { return _unitsLoading; }
    PickListSource* propertySource() const { return _properties; }
    QCoro::Task<void> fetchPropertiesForDropdown(bool forceFetch = false, QString search = {});
    // The units of `propertyId` (decimal text); the list is emptied first and
    // only the answer for the property selected now fills it.
    QCoro::Task<void> fetchUnitsForPropertyDropdown(QString propertyId);
    // The chosen entry as the pick-list holds it, else as it was when chosen
    // (a search narrowed the list since); none when nothing is chosen.
    std::optional<QJsonObject> chosenProperty() const;
    std::optional<QJsonObject> chosenUnit() const;
    // The chosen property's name ("Property <id>" when none was ever known); empty when none is chosen.
    QString chosenPropertyName() const;

    // ---- the export
    // The summary lines: Entry Type, Reference Type, Property, Unit, Date Range.
    QList<QPair<QString, QString>> exportSummary() const;
    static QueryParams exportQuery(const CommissionFilters& filters, const QString& format);
    // The raw answer of the export request with the filters in force.
    QCoro::Task<HttpResponse> exportCommissions(QString format);
    ExportFlow* exportFlow() const { return _export; }
    bool isExporting() const { return _export->isBusy(); }
    static ExportSpec exportSpec();
    static const QList<ExportFormat>& exportFormats();
    // The download of the filtered ledger; true when the file was saved.
    QCoro::Task<bool> downloadCommissions(ExportFormat format);

    // Sign-out: rows, paging, filters, pick-lists and kept names; answers in flight dropped.
    void clear();

Q_SIGNALS:
    void listChanged();
    void rowsChanged();
    void filtersChanged();
    void picksChanged();
    void exportingChanged();

private:
    void forgetUnits();

    AgentCommissionsApiService* _api;
    std::unique_ptr<LookupsApiService> _lookups;
    CommissionList* _list;
    PickListSource* _properties;
    QList<QJsonObject> _units;
    bool _unitsLoading = false;
    LatestRequest _unitsLatest;
    UnitsLoader _unitsLoader;
    std::optional<QJsonObject> _keptProperty, _keptUnit;
    std::optional<int> _total;
    ExportFlow* _export;
};
