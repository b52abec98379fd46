#pragma once

#include "expenses/api/agent_commissions_api_service.h"
#include "lookups/controllers/property_filtered_list.h"

#include <QPair>

// The six filters of the commission ledger (the ledger has no free-text search).
struct CommissionFilters {
    QString search{};
    std::optional<QString> entryType{}, referenceType{};
    std::optional<qint64> propertyId{}, unitId{};
    std::optional<QString> dateFrom{}, dateTo{};
    bool operator==(const CommissionFilters&) const = default;
};
using CommissionList = PagedList<QJsonObject, CommissionFilters>;

// The agency's commission ledger, read-only: the entries as one list of the
// kit's property-filtered lists (five a page, a refresh puts the size back to
// 5), filtered besides by entry and reference type, and its export.
class AgentCommissionsController : public PropertyFilteredList<CommissionFilters> {
    Q_OBJECT
public:
    // Builds its own commission service and pick-list service, each on its own HttpHelper.
    AgentCommissionsController();
    ~AgentCommissionsController() override;
    static AgentCommissionsController& registered();

    // The property pick-list and page 1 start loading, not awaited.
    void onInit() override;

    AgentCommissionsApiService& api() { return *_api; }
    const QList<QJsonObject>& commissions() const { return list()->rows(); }
    // The page shown again with the filters in force.
    QCoro::Task<void> fetchCommissions();

    QCoro::Task<void> setEntryType(std::optional<QString> type);
    QCoro::Task<void> setReferenceType(std::optional<QString> type);
    // The chosen property's name ("Property <id>" when none was ever known); empty when none is chosen.
    QString chosenPropertyName() const;

    // ---- the export
    // The summary lines: Entry Type, Reference Type, Property, Unit, Date Range.
    QList<QPair<QString, QString>> exportSummary() const;
    static QueryParams exportQuery(const CommissionFilters& filters, const QString& format);
    QCoro::Task<HttpResponse> exportCommissions(QString format);
    static ExportSpec exportSpec();
    static const QList<ExportFormat>& exportFormats();
    // The download of the filtered ledger; true when the file was saved.
    QCoro::Task<bool> downloadCommissions(ExportFormat format);

    // Sign-out: rows, paging, filters, pick-lists and kept names; answers in flight dropped.
    void clear();

protected:
    QCoro::Task<HttpResponse> exportAs(QString format) override { return exportCommissions(std::move(format)); }

private:
    AgentCommissionsApiService* _api;
};
