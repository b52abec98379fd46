#pragma once

#include "foundation/http/http_response.h"
#include "foundation/http/http_types.h"
#include "foundation/list/export_flow.h"
#include "foundation/list/latest_request.h"
#include "foundation/list/paged_list.h"
#include "foundation/list/pick_list_source.h"
#include "foundation/registry.h"
#include "settlements/api/agent_landlord_settlements_api_service.h"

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

// The six filters of the settlement list (the list has no free-text search).
struct SettlementFilters {
    QString search{};
    std::optional<qint64> landlordId{}, propertyId{}, unitId{};
    std::optional<QString> status{}, dateFrom{}, dateTo{};
    bool operator==(const SettlementFilters&) const = default;
};
using SettlementList = PagedList<QJsonObject, SettlementFilters>;

// The agent's settlement list and what acts on it: the rows as one PagedList
// (five a page; only the newest answer lands, a filter or page asked for
// during a load is loaded after it, a failed load keeps the rows and reports
// itself in a dialog, a refresh puts the size back to 5), the landlord,
// property and unit pick-lists with the chosen entries kept beside their ids,
// approving and paying out one settlement, and the export.
class LandlordSettlementsController : public QObject, public Lifecycle {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY listChanged)
    Q_PROPERTY(bool isExporting READ isExporting NOTIFY exportingChanged)
    Q_PROPERTY(bool isBatchProcessing READ isBatchProcessing NOTIFY batchProcessingChanged)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY listChanged)
    Q_PROPERTY(int pageSize READ pageSize NOTIFY listChanged)
    Q_PROPERTY(bool hasFiltersApplied READ hasFiltersApplied NOTIFY filtersChanged)
    Q_PROPERTY(bool isLoadingLandlords READ isLoadingLandlords NOTIFY picksChanged)
    Q_PROPERTY(bool isLoadingProperties READ isLoadingProperties NOTIFY picksChanged)
    Q_PROPERTY(bool isLoadingUnits READ isLoadingUnits NOTIFY picksChanged)
public:
    static constexpr int defaultPageSize = 5;
    using UnitsLoader = std::function<QCoro::Task<QList<QJsonObject>>(QString propertyId)>;

    // Builds its own settlements service and pick-list source over the default base URL.
    LandlordSettlementsController();
    ~LandlordSettlementsController() override;
    // The registered controller; its factory is registered first when the binding has not.
    static LandlordSettlementsController& registered();

    // Both pick-lists and page 1 start loading, not awaited.
    void onInit() override;

    AgentLandlordSettlementsApiService& api() { return *_api; }
    SettlementList* list() const { return _list; }
    const QList<QJsonObject>& settlements() const { return _list->rows(); }
    bool isLoading() const;
    int currentPage() const;
    int pageSize() const;
    int totalPages() const;
    // "total" of the last answer; none when it sent none.
    std::optional<int> total() const { return _total; }

    // ---- the list
    // The page shown again with the filters in force.
    QCoro::Task<void> fetchSettlements();
    // Page 1 with the filters in force.
    QCoro::Task<void> applyFilters();
    // Every filter and the unit pick-list emptied, page 1 at the size in force.
    QCoro::Task<void> clearFilters();
    // Page 1 at 5 rows.
    QCoro::Task<void> refresh();
    void onPageChanged(int page);
    // The size shown already sends nothing.
    void onPageSizeChanged(int size);
    // The narrow cards' next page, appended; nothing on the last page or during a load.
    QCoro::Task<void> loadNextPageMobile();

    // ---- filters
    const SettlementFilters& filters() const { return _list->query(); }
    std::optional<qint64> selectedLandlordId() const { return filters().landlordId; }
    std::optional<qint64> selectedPropertyId() const { return filters().propertyId; }
    std::optional<qint64> selectedUnitId() const { return filters().unitId; }
    std::optional<QString> selectedStatus() const { return filters().status; }
    std::optional<QString> dateFrom() const { return filters().dateFrom; }
    std::optional<QString> dateTo() const { return filters().dateTo; }
    bool hasFiltersApplied() const;
    // Stores the filters without loading (the batch dialog's filter choice); kept names follow.
    void storeFilters(SettlementFilters filters);
    // A status choice: stored, then page 1.
    QCoro::Task<void> setStatus(std::optional<QString> status);
    // A picked start or end date ("yyyy-MM-dd"): stored, and page 1 only once its partner is set.
    QCoro::Task<void> setStartDate(QString date);
    QCoro::Task<void> setEndDate(QString date);
    // Either date's clear button: both emptied, one load.
    QCoro::Task<void> clearDates();
    // The landlord empties the property, the unit and the unit pick-list; the
    // property empties the unit and loads its units. Each completes after the reload.
    QCoro::Task<void> onLandlordChanged(std::optional<qint64> id);
    QCoro::Task<void> onPropertyChanged(std::optional<qint64> id);
    QCoro::Task<void> onUnitChanged(std::optional<qint64> id);

    // ---- pick-lists
    const QList<QJsonObject>& landlordsForDropdown() const { return _landlords->rows(); }
    const QList<QJsonObject>& propertiesForDropdown() const { return _properties->rows(); }
    const QList<QJsonObject>& unitsForDropdown() const { return _units; }
    bool isLoadingLandlords() const { return _landlords->isLoading(); }
    bool isLoadingProperties() const { return _properties->isLoading(); }
    bool isLoadingUnits() const { return _unitsLoading; }
    QCoro::Task<void> fetchLandlordsForDropdown(bool forceFetch = false, QString search = {});
    QCoro::Task<void> fetchPropertiesForDropdown(bool forceFetch = false, QString search = {});
    // The units of `propertyId` (decimal text); the list is emptied first and
    // only the answer for the property selected now fills it.
    QCoro::Task<void> fetchUnitsForPropertyDropdown(QString propertyId);
    // Puts back a unit pick-list noted before (a cancelled filter choice); a load under way is dropped.
    void restoreUnits(QList<QJsonObject> units);
    // The chosen entry as the pick-list holds it, else as it was when chosen
    // (a search narrowed the list since); none when nothing is chosen.
    std::optional<QJsonObject> chosenLandlord() const;
    std::optional<QJsonObject> chosenProperty() const;
    std::optional<QJsonObject> chosenUnit() const;
    // The export summary: Landlord, Property, Unit, Status and Date Range.
    QList<QPair<QString, QString>> exportSummary() const;

    // ---- changes of one settlement; true when the server said success
    // (the list is fetched again after success, and after a refusal too).
    QCoro::Task<bool> approveSettlement(qint64 id, std::optional<QString> notes);
    QCoro::Task<bool> markSettlementPaid(qint64 id, QString paymentMethod, std::optional<qint64> bankAccountId,
                                         std::optional<QString> notes);

    // ---- the export
    static QueryParams exportQuery(const SettlementFilters& filters, const QString& format);
    // The raw answer of the export request with the filters in force.
    QCoro::Task<HttpResponse> exportSettlements(QString format);
    ExportFlow* exportFlow() const { return _export; }
    bool isExporting() const { return _export->isBusy(); }
    static ExportSpec exportSpec();
    // The download of the filtered list; true when the file was saved.
    QCoro::Task<bool> downloadSettlements(ExportFormat format);

    // ---- batches
    // A settlement the server left out of a batch, with its reason.
    struct BatchFailure {
        qint64 id = 0;
        QString reason;
        bool operator==(const BatchFailure&) const = default;
    };
    // How the server carried a batch out. `message` is the text shown when
    // `success` is false; `done` counts the settlements carried out
    // (`succeeded` when the answer lists them, else the ids sent).
    struct BatchResult {
        bool success = false;
        std::optional<QString> message;
        QList<qint64> succeeded;
        QList<BatchFailure> failed;
        int done = 0;
    };
    static constexpr int batchPageSize = 50;
    // Every settlement matching the filters in force (batch_process "true",
    // 50 a page, the further pages while totalPages says so); raises when the
    // server refuses without data.
    QCoro::Task<QList<QJsonObject>> fetchBatchSettlements();
    // The body in this order: action, include_all false, payment_method when
    // given, bank_account_id for "bank" only, settlement_ids.
    static QJsonObject batchBody(const QString& action, const QList<qint64>& ids, const std::optional<QString>& paymentMethod,
                                 std::optional<qint64> bankAccountId);
    // Never raises: a lost request gives "Batch action failed: " and the failure.
    QCoro::Task<BatchResult> processBatchAction(QString action, QList<qint64> ids, std::optional<QString> paymentMethod,
                                                std::optional<qint64> bankAccountId);
    // A JSON body's non-empty `message` text; none otherwise.
    static std::optional<QString> extractBatchResponseMessage(const HttpResponse& response);
    // "Successfully approved 1 settlement", "Successfully processed 3 settlements".
    static QString batchSuccessText(const QString& action, int count);

    bool isBatchProcessing() const { return _batchProcessing; }
    // Held by the batch dialog from just before its request until its outcome was shown.
    void setBatchProcessing(bool busy);

    // Sign-out: rows, paging, filters, pick-lists and kept names; answers in flight dropped.
    void clear();

Q_SIGNALS:
    void listChanged();
    void rowsChanged();
    void filtersChanged();
    void picksChanged();
    void exportingChanged();
    void batchProcessingChanged();

private:
    // What a change's request did, so a refusal by the server is told from a lost request.
    struct ChangeOutcome {
        bool serverAnswered = false;
    };
    QCoro::Task<bool> runChange(QString refusedText, QString fallback, std::function<QCoro::Task<QJsonObject>()> call);
    void keepChosen();
    void setTotal(std::optional<int> total);

    AgentLandlordSettlementsApiService* _api;
    std::unique_ptr<LookupsApiService> _lookups;
    SettlementList* _list;
    PickListSource* _landlords;
    PickListSource* _properties;
    QList<QJsonObject> _units;
    bool _unitsLoading = false;
    LatestRequest _unitsLatest;
    UnitsLoader _unitsLoader;
    std::optional<QJsonObject> _keptLandlord, _keptProperty, _keptUnit;
    std::optional<int> _total;
    ExportFlow* _export;
    bool _batchProcessing = false;
};
