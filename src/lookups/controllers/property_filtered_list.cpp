/*
 * Runs a server-paged list of JSON rows narrowed by property and unit, with the pick-lists behind
 * those two filters and the download of the filtered rows. A page answer goes through nestedPage,
 * which checks its shape and parks the total; the handler set in bindList publishes that total
 * when the list reports its rows. A subclass supplies the filter values and the export request. It
 * has to call bindList and bindExport first, because the paging and download methods use those
 * pointers unchecked. Unit loads overlap freely: a ticket and the selected id decide whether an
 * answer may still land.
 */
#include "lookups/controllers/property_filtered_list.h"

#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/http/http_helper.h"
#include "foundation/json_readers.h"
#include "lookups/api/lookups_api_service.h"

#include <QJsonArray>

PropertyFilteredListBase::PropertyFilteredListBase(QString tag)
    : _tag(std::move(tag)), _lookups(std::make_unique<LookupsApiService>(HttpHelper(HttpHelper::defaultBaseUrl())))
{
    LookupsApiService* lookups = _lookups.get();
    PickListSource::Loader properties = [lookups](QString search) -> QCoro::Task<QList<QJsonObject>> {
        const std::optional<QString> text = search.isEmpty() ? std::nullopt : std::optional<QString>(search);
        // Narrows the property pick-list to active properties, with or without a search text.
        const std::optional<QString> status = QStringLiteral("active");
        co_return co_await lookups->properties(text, status);
    };
    _unitsLoader = [lookups](QString propertyId) { return lookups->propertyUnits(propertyId); };
    _properties = new PickListSource(properties, QStringLiteral("Failed to load properties: "), _tag, this);
    connect(_properties, &PickListSource::changed, this, &PropertyFilteredListBase::picksChanged);
}

// Defined here because the header only forward-declares LookupsApiService, and the unique_ptr
// needs the complete type to delete it.
PropertyFilteredListBase::~PropertyFilteredListBase() = default;

void PropertyFilteredListBase::bindList(PagedListBase* list)
{
    _paged = list;
    connect(list, &PagedListBase::rowsChanged, this, [this] {
        // Copied before the signal goes out, so a listener that reads total() gets the figure
        // parked with these rows.
        _total = *_pendingTotal;
        Q_EMIT rowsChanged();
    });
    connect(list, &PagedListBase::queryChanged, this, &PropertyFilteredListBase::filtersChanged);
}

void PropertyFilteredListBase::bindExport(HttpHelper* http)
{
    _export = new ExportFlow(http, this);
    connect(_export, &ExportFlow::busyChanged, this, &PropertyFilteredListBase::exportingChanged);
}

ListPaging::Texts PropertyFilteredListBase::failureTexts(const ListTexts& texts)
{
    ListPaging::Texts out;
    out.logText = texts.logText;
    // The noun "commissions" gives "Error fetching commissions: ", to which the failure's own text
    // is added.
    out.prefix = QStringLiteral("Error fetching %1: ").arg(texts.noun);
    out.rawFailureText = true;
    out.refused = QStringLiteral("Failed to fetch %1").arg(texts.noun);
    out.keepRows = true;
    return out;
}

FetchedPage<QJsonObject> PropertyFilteredListBase::nestedPage(const QJsonObject& body, const QString& rowWord,
                                                              const Counts& counts) const
{
    const QJsonValue data = body.value(QStringLiteral("data"));
    // Without data the success flag decides which failure is raised: {"success": false, "message":
    // "No access"} is refused with "No access", while {"success": true} falls through to the type
    // error below.
    if (data.isUndefined() || data.isNull()) {
        if (body.value(QStringLiteral("success")) != QJsonValue(true))
            throw ListRefused(json::str(body.value(QStringLiteral("message"))));
    }
    if (!data.isObject())
        throw AppException(QStringLiteral("type error: \"data\" is not an object"));
    const QJsonObject inner = data.toObject();
    const QJsonValue rows = inner.value(QStringLiteral("data"));
    // A missing or null list passes and reads as zero rows; a string or an object in its place
    // fails.
    if (!rows.isUndefined() && !rows.isNull() && !rows.isArray())
        throw AppException(QStringLiteral("type error: \"data\" is not a list"));
    FetchedPage<QJsonObject> out;
    for (const QJsonValue& row : rows.toArray()) {
        if (!row.isObject())
            throw AppException(QStringLiteral("type error: a %1 row is not an object").arg(rowWord));
        out.rows.append(row.toObject());
    }
    // The total is parked last, so an answer that fails a check above leaves the earlier figure
    // untouched. Without "pagination", counts receives an empty object.
    out.totals = counts(inner.value(QStringLiteral("pagination")).toObject());
    *_pendingTotal = out.totals->total;
    return out;
}

bool PropertyFilteredListBase::hasFiltersApplied() const { return _paged->hasFilters(); }

// ---- the list ---------------------------------------------------------------

QCoro::Task<void> PropertyFilteredListBase::refresh() { return _paged->refresh(); }

void PropertyFilteredListBase::onPageChanged(int page) { _paged->goToPage(page); }

void PropertyFilteredListBase::onPageSizeChanged(int size) { _paged->changePageSize(size); }

QCoro::Task<void> PropertyFilteredListBase::loadNextPageMobile() { return _paged->loadMore(); }

QCoro::Task<void> PropertyFilteredListBase::clearFilters()
{
    // Also drops a unit load under way, whose late answer would otherwise refill the list just
    // emptied.
    forgetUnits();
    _keptProperty.reset();
    forgetOwnPicks();
    Q_EMIT picksChanged();
    return _paged->clearFilters();
}

// ---- pick-lists -------------------------------------------------------------

QCoro::Task<void> PropertyFilteredListBase::fetchPropertiesForDropdown(bool forceFetch, QString search)
{
    return _properties->fetch(forceFetch, std::move(search));
}

QCoro::Task<void> PropertyFilteredListBase::fetchUnitsForPropertyDropdown(QString propertyId)
{
    // Every call starts anew: a property chosen since drops the answer for the one before.
    const LatestRequest::Ticket ticket = _unitsLatest.begin();
    _units.clear();
    // The new ticket has already outdated any earlier load, and that load returns without touching
    // the flag, so the flag has to be lowered here.
    if (propertyId.isEmpty()) {
        _unitsLoading = false;
        Q_EMIT picksChanged();
        co_return;
    }
    _unitsLoading = true;
    Q_EMIT picksChanged();
    QPointer<PropertyFilteredListBase> self(this);
    // The copy lives in the coroutine frame, so the callable survives if this object is destroyed
    // during the wait.
    const UnitsLoader loader = _unitsLoader;
    std::exception_ptr failure;
    QList<QJsonObject> rows;
    try {
        rows = co_await loader(propertyId);
    } catch (...) {
        // Held back rather than reported at once, so that the check below can silence the failure
        // of an outdated load.
        failure = std::current_exception();
    }
    // self is tested first because the object may be gone after the wait. An outdated load leaves
    // the loading flag to whatever replaced it.
    if (!self || !ticket.isCurrent())
        co_return;
    // A current ticket is not enough, since the filter can change without a new unit load. With 15
    // selected, an answer for "12" leaves the list empty; callers therefore store the property
    // filter before calling, as onPropertyChanged does.
    const std::optional<qint64> chosen = selectedPropertyId();
    if (!failure && chosen && QString::number(*chosen) == propertyId)
        _units = rows;
    _unitsLoading = false;
    Q_EMIT picksChanged();
    // The dialog is not awaited, so onPropertyChanged goes on to load page 1 while the message is
    // still open.
    if (failure && !isRequestAborted(failure))
        fireAndForget(DialogBridge::showErrorDialog(QStringLiteral("Failed to load units: ") + describeFailure(failure),
                                                    QStringLiteral("Error")),
                      _tag);
}

void PropertyFilteredListBase::forgetUnits()
{
    _units.clear();
    // The dropped load will not lower the flag itself, hence the next line. No signal is sent from
    // here; clearFilters and onPropertyChanged emit picksChanged afterwards.
    _unitsLatest.invalidate();
    _unitsLoading = false;
    _keptUnit.reset();
}

// Leaves the kept unit alone, unlike forgetUnits; followChosen brings it in line with the new
// rows.
void PropertyFilteredListBase::replaceUnits(QList<QJsonObject> units)
{
    _unitsLatest.invalidate();
    _unitsLoading = false;
    _units = std::move(units);
}

std::optional<QJsonObject> PropertyFilteredListBase::chosenProperty() const
{
    return _keptProperty.chosen(_properties->rows(), selectedPropertyId());
}

std::optional<QJsonObject> PropertyFilteredListBase::chosenUnit() const { return _keptUnit.chosen(_units, selectedUnitId()); }

// Reads the ids in force, so it belongs after the filters have been changed.
void PropertyFilteredListBase::followChosen()
{
    _keptProperty.follow(_properties->rows(), selectedPropertyId());
    _keptUnit.follow(_units, selectedUnitId());
}

void PropertyFilteredListBase::clearPicks()
{
    clearOwnPicks();
    _properties->clear();
    forgetUnits();
    _keptProperty.reset();
    _total.reset();
}

// ---- the export -------------------------------------------------------------

QueryParams PropertyFilteredListBase::exportQueryStart(const QString& format)
{
    QueryParams query;
    query.append({QStringLiteral("download"), QStringLiteral("true")});
    query.append({QStringLiteral("format"), format});
    return query;
}

ExportSpec PropertyFilteredListBase::downloadSpec(const QString& path, const QString& fileStem, const QString& noun,
                                                  const QString& logText)
{
    ExportSpec spec = ExportSpec::fileDownload(fileStem, QStringLiteral("Failed to download %1: ").arg(noun), logText);
    spec.path = path;
    spec.rawFailureText = true;
    return spec;
}

QCoro::Task<bool> PropertyFilteredListBase::downloadAs(ExportSpec spec, ExportFormat format)
{
    QPointer<PropertyFilteredListBase> self(this);
    const QString value = format.value;
    ExportFlow::Fetch fetch = [self, value]() -> QCoro::Task<HttpResponse> {
        // The flow calls this later, when the controller may already be gone; exportAs then reads
        // the filters as they are at that moment.
        if (!self)
            throw RequestAborted();
        co_return co_await self->exportAs(value);
    };
    co_return co_await _export->runFetched(spec, format, fetch);
}
