/*
 * Connects the commission service to the shared property-filtered list and describes the ledger's
 * export. The constructor hands the base class one function that fetches a page and one that reads
 * its paging figures; after that, a filter change copies the filters in force, alters one field
 * and lets the list load. The export summary and the export query are both derived from those same
 * filters, so the dialog describes the rows that are asked for.
 */
#include "expenses/controllers/agent_commissions_controller.h"

#include "foundation/async.h"
#include "foundation/http/envelope.h"
#include "lookups/models/pick_entries.h"
#include "settlements/models/settlement_rows.h"

namespace {
const QString kCommissionsTag = QStringLiteral("commissions");

CommissionListQuery commissionQueryOf(const CommissionFilters& f)
{
    // The search text of CommissionFilters is dropped here, as the service's query has no field
    // for it.
    return {.entryType = f.entryType, .referenceType = f.referenceType, .propertyId = f.propertyId, .unitId = f.unitId,
            .dateFrom = f.dateFrom, .dateTo = f.dateTo};
}
} // namespace

AgentCommissionsController::AgentCommissionsController()
    : PropertyFilteredList(kCommissionsTag), _api(new AgentCommissionsApiService(HttpHelper(HttpHelper::defaultBaseUrl())))
{
    AgentCommissionsApiService* api = _api;
    Request request = [api](CommissionFilters filters, int page, int limit) {
        // The list passes filters, page, limit, but the service expects page, limit, filters. Page
        // and limit are both int, so swapping them would still compile.
        return api->getAgentCommissions(page, limit, commissionQueryOf(filters));
    };
    Counts counts = [](const QJsonObject& json) {
        // Figures the answer lacks get no default here, and the page size is not reported at all;
        // the expenses list, by contrast, falls back to page 1 and total 0.
        const envelope::Pagination pagination = envelope::Pagination::fromJson(json, envelope::Reading::Lenient);
        PageTotals totals;
        totals.page = PageTotals::count(pagination.page);
        totals.total = PageTotals::count(pagination.total);
        totals.totalPages = PageTotals::count(pagination.totalPages);
        return totals;
    };
    makeList({QStringLiteral("Commission ledger failed: "), QStringLiteral("commissions"), QStringLiteral("commission")}, request,
             counts);
    // The export borrows the service's own HttpHelper by pointer, so _api must not be replaced
    // once this has run.
    bindExport(&_api->http());
}

AgentCommissionsController::~AgentCommissionsController() { delete _api; }

AgentCommissionsController& AgentCommissionsController::registered() { return registeredOrMade<AgentCommissionsController>(); }

void AgentCommissionsController::onInit()
{
    // Neither load waits for the other, so the rows can arrive before the property names.
    fireAndForget(fetchPropertiesForDropdown(), kCommissionsTag);
    fireAndForget(list()->refresh(), kCommissionsTag);
}

QCoro::Task<void> AgentCommissionsController::fetchCommissions() { return list()->reload(); }

QCoro::Task<void> AgentCommissionsController::setEntryType(std::optional<QString> type)
{
    // Starting from a copy keeps the other filters: choosing an entry type while property 7 is set
    // still asks for property 7. Passing none removes just this filter.
    CommissionFilters f = filters();
    f.entryType = std::move(type);
    return list()->applyFilters(f);
}

QCoro::Task<void> AgentCommissionsController::setReferenceType(std::optional<QString> type)
{
    CommissionFilters f = filters();
    f.referenceType = std::move(type);
    return list()->applyFilters(f);
}

QString AgentCommissionsController::chosenPropertyName() const
{
    const std::optional<qint64> id = filters().propertyId;
    if (!id)
        return {};
    const std::optional<QJsonObject> chosen = chosenProperty();
    // Covers an id whose record is not known, giving "Property 12" for id 12; the same text is the
    // fallback when the record is known but its name has to be looked up.
    const QString fallback = QStringLiteral("Property %1").arg(*id);
    if (!chosen)
        return fallback;
    return PickEntries::resolveFilterName(fallback, PickEntries::nameKeys(PickEntries::Kind::Property), {*chosen}, id);
}

// ---- the export -------------------------------------------------------------

QList<QPair<QString, QString>> AgentCommissionsController::exportSummary() const
{
    using PickEntries::Kind;
    const CommissionFilters& f = filters();
    // A text that is set but empty reads as no filter, matching exportQuery, which leaves such a
    // text out; the two tests have to stay alike.
    auto setText = [](const std::optional<QString>& v, const QString& none) { return v && !v->isEmpty() ? *v : none; };
    QString unit = QStringLiteral("All units");
    if (f.unitId) {
        const std::optional<QJsonObject> chosen = chosenUnit();
        // Without a known record the option list is empty and the fallback, "Unit 5" for id 5, is
        // all there is to show. Name and fallback both pass through formatUnitLabel afterwards.
        const QList<QJsonObject> options = chosen ? QList<QJsonObject>{*chosen} : QList<QJsonObject>{};
        unit = PickEntries::resolveFilterName(QStringLiteral("Unit %1").arg(*f.unitId), PickEntries::nameKeys(Kind::Unit),
                                                  options, f.unitId);
        unit = SettlementRows::formatUnitLabel(unit);
    }
    const bool from = f.dateFrom && !f.dateFrom->isEmpty();
    const bool to = f.dateTo && !f.dateTo->isEmpty();
    // With both ends the line reads "2024-01-01 to 2024-03-31", with the first alone "from
    // 2024-01-01", with the second alone "until 2024-03-31".
    QString dates = QStringLiteral("All dates");
    if (from && to)
        dates = *f.dateFrom + QStringLiteral(" to ") + *f.dateTo;
    else if (from)
        dates = QStringLiteral("from ") + *f.dateFrom;
    else if (to)
        dates = QStringLiteral("until ") + *f.dateTo;
    return {
        {QStringLiteral("Entry Type"), setText(f.entryType, QStringLiteral("All types"))},
        {QStringLiteral("Reference Type"), setText(f.referenceType, QStringLiteral("All references"))},
        {QStringLiteral("Property"), f.propertyId ? chosenPropertyName() : QStringLiteral("All properties")},
        {QStringLiteral("Unit"), unit},
        {QStringLiteral("Date Range"), dates},
    };
}

QueryParams AgentCommissionsController::exportQuery(const CommissionFilters& f, const QString& format)
{
    QueryParams query = exportQueryStart(format);
    // Empty texts are skipped here, although getAgentCommissions sends a filter whenever it is
    // set.
    if (f.entryType && !f.entryType->isEmpty())
        query.append({QStringLiteral("entry_type"), *f.entryType});
    if (f.referenceType && !f.referenceType->isEmpty())
        query.append({QStringLiteral("reference_type"), *f.referenceType});
    appendPlace(query, f);
    appendDates(query, f);
    return ExportFlow::matchingRows(query, {QStringLiteral("page"), QStringLiteral("limit")});
}

QCoro::Task<HttpResponse> AgentCommissionsController::exportCommissions(QString format)
{
    // The query is built before the first suspension, so a filter changed during the download does
    // not alter an export under way.
    const QueryParams query = exportQuery(filters(), format);
    co_return co_await _api->exportAgentCommissions(query);
}

ExportSpec AgentCommissionsController::exportSpec()
{
    // The same path is put together in exportAgentCommissions; a change to one needs the other.
    return downloadSpec(AgentCommissionsApiService::commissionsPath() + QStringLiteral("/export"), QStringLiteral("agent_commissions"),
                        QStringLiteral("commissions"), QStringLiteral("Commission export failed: "));
}

const QList<ExportFormat>& AgentCommissionsController::exportFormats()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The Excel entry is the one whose last two texts differ, "excel" and "xlsx", so
    // their order matters.
    static const QList<ExportFormat> formats{
        {QStringLiteral("Excel (.xlsx)"), QStringLiteral("excel"), QStringLiteral("xlsx")},
        {QStringLiteral("PDF Document"), QStringLiteral("pdf"), QStringLiteral("pdf")},
        {QStringLiteral("CSV File"), QStringLiteral("csv"), QStringLiteral("csv")},
    };
    return formats;
}

QCoro::Task<bool> AgentCommissionsController::downloadCommissions(ExportFormat format)
{
    return downloadAs(exportSpec(), std::move(format));
}

void AgentCommissionsController::clear()
{
    // Rows, filters and picks are emptied before the two signals, so a slot that reads the
    // controller finds the cleared state.
    list()->reset();
    clearPicks();
    Q_EMIT picksChanged();
    Q_EMIT filtersChanged();
}
