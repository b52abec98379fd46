#pragma once

#include "lookups/controllers/property_filtered_list.h"
#include "settlements/api/agent_landlord_settlements_api_service.h"

#include <QPair>

// The six filters of the settlement list (the list has no free-text search).
struct SettlementFilters {
    QString search{};
    std::optional<qint64> landlordId{}, propertyId{}, unitId{};
    std::optional<QString> status{}, dateFrom{}, dateTo{};
    bool operator==(const SettlementFilters&) const = default;
};
using SettlementList = PagedList<QJsonObject, SettlementFilters>;

// The agent's settlement list and what acts on it: the rows as one list of
// the kit's property-filtered lists (five a page, a refresh puts the size
// back to 5), filtered besides by landlord and status, approving and paying
// out one settlement, the batches and the export.
class LandlordSettlementsController : public PropertyFilteredList<SettlementFilters> {
    Q_OBJECT
    Q_PROPERTY(bool isBatchProcessing READ isBatchProcessing NOTIFY batchProcessingChanged)
    Q_PROPERTY(bool isLoadingLandlords READ isLoadingLandlords NOTIFY picksChanged)
public:
    // Builds its own settlements service and pick-list source over the default base URL.
    LandlordSettlementsController();
    ~LandlordSettlementsController() override;
    static LandlordSettlementsController& registered();

    // Both pick-lists and page 1 start loading, not awaited.
    void onInit() override;

    AgentLandlordSettlementsApiService& api() { return *_api; }
    const QList<QJsonObject>& settlements() const { return list()->rows(); }
    // The page shown again with the filters in force.
    QCoro::Task<void> fetchSettlements();

    // ---- filters
    std::optional<qint64> selectedLandlordId() const { return filters().landlordId; }
    std::optional<QString> selectedStatus() const { return filters().status; }
    // Stores the filters without loading (the batch dialog's filter choice); kept names follow.
    void storeFilters(SettlementFilters filters);
    // A status choice: stored, then page 1.
    QCoro::Task<void> setStatus(std::optional<QString> status);
    // The landlord empties the property, the unit and the unit pick-list; completes after the reload.
    QCoro::Task<void> onLandlordChanged(std::optional<qint64> id);

    // ---- pick-lists
    const QList<QJsonObject>& landlordsForDropdown() const { return _landlords->rows(); }
    bool isLoadingLandlords() const { return _landlords->isLoading(); }
    QCoro::Task<void> fetchLandlordsForDropdown(bool forceFetch = false, QString search = {});
    // Puts back a unit pick-list noted before (a cancelled filter choice); a load under way is dropped.
    void restoreUnits(QList<QJsonObject> units);
    std::optional<QJsonObject> chosenLandlord() const;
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
    void batchProcessingChanged();

protected:
    QCoro::Task<HttpResponse> exportAs(QString format) override { return exportSettlements(std::move(format)); }
    void forgetOwnPicks() override { _keptLandlord.reset(); }
    void clearOwnPicks() override;

private:
    // What a change's request did, so a refusal by the server is told from a lost request.
    struct ChangeOutcome {
        bool serverAnswered = false;
    };
    QCoro::Task<bool> runChange(QString refusedText, QString fallback, std::function<QCoro::Task<QJsonObject>()> call);
    void keepChosen();

    AgentLandlordSettlementsApiService* _api;
    PickListSource* _landlords;
    PickEntries::Kept _keptLandlord;
    bool _batchProcessing = false;
};
