/*
 * Holds the state behind the property pages: the filtered list, the selected property and unit,
 * the landlords and the busy flags, and signals each change. The paged list owns the filters, and
 * exports build their query from them. Changes run as a ChangeOperation made of a guard flag, a
 * request, texts and follow-up steps that fetch again what the change touched. Landlord and unit
 * loads take tickets, so a late answer cannot replace a newer one. Dialogs are reached through
 * openers set from outside; without one, the matching dialog does not open.
 */
#include "properties/controllers/property_controller.h"

#include "foundation/list/append_new_rows.h"
#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/config/durations.h"
#include "foundation/controller/change_operation.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/http/api_path.h"
#include "foundation/http/http_response.h"
#include "foundation/list/export_flow.h"
#include "foundation/list/detail_load.h"
#include "foundation/list/paged_list_state.h"
#include "foundation/log.h"
#include "lookups/api/lookups_api_service.h"
#include "properties/api/property_api_service.h"
#include "properties/properties_timings.h"

#include <QDate>
#include <QJsonDocument>
#include <QPointer>
#include <QSet>
#include <cmath>
#include <qcoro/qcorotimer.h>

namespace {

// Process-wide and empty until setEditDialogOpener runs. showUpdatePropertyDialog tests it after
// fetching the record.
PropertyController::EditDialogOpener& propertyEditOpener()
{
    static PropertyController::EditDialogOpener opener;
    return opener;
}

// The error dialog goes up while the operation goes on.
void showPropertyError(QString text)
{
    fireAndForget(DialogBridge::showErrorDialog(std::move(text), QStringLiteral("Error")), QStringLiteral("properties"));
}

QString propertyErrorText(const QString& prefix, std::exception_ptr failure)
{
    return prefix + ErrorUtils::getErrorMessage(failure);
}

} // namespace

QString propertyUpdateSourceName(PropertyUpdateSource source)
{
    return source == PropertyUpdateSource::table ? QStringLiteral("PropertyUpdateSource.table")
                                                 : QStringLiteral("PropertyUpdateSource.details");
}

void PropertyController::setEditDialogOpener(EditDialogOpener opener) { propertyEditOpener() = std::move(opener); }

// PropertyApiService must already be in the registry. Its address is kept for the controller's
// lifetime, so the service has to live at least as long. The list, details and export objects are
// given this controller as their QObject parent.
PropertyController::PropertyController()
    : _api(&Registry::instance().find<PropertyApiService>()),
      _details(new DetailState(QString(), DetailState::integerIds(), this)), _export(new ExportFlow(nullptr, this))
{
    connect(_export, &ExportFlow::busyChanged, this, &PropertyController::isExportingChanged);
    PropertyApiService* api = _api;
    // Captures the service pointer and not the controller, so a page request does not depend on
    // members. The filters are copied out of the query and reordered to match getProperties.
    PropertyList::Fetch fetch = [api](PropertyQuery q, int page, int limit) -> QCoro::Task<FetchedPage<PropertyListItem>> {
        const std::optional<qint64> landlord = q.landlordId;
        const std::optional<QString> type = q.propertyType;
        const std::optional<QString> search = textOrNone(q.search);
        const std::optional<QString> status = q.status;
        const PropertyListResponse answer = co_await api->getProperties(landlord, page, type, search, status, limit);
        co_return fetchedPageOf(answer);
    };
    PropertyList::Options options = PropertyList::Options::reportingRegister(QStringLiteral("properties"), QStringLiteral("properties"));
    options.joinsSameLoad = true;
    // A next page that overlaps the rows shown adds only the new ones.
    options.appendRows = &appendNewById<PropertyListItem>;
    _list = new PropertyList(options, fetch, this);
    // A delta of 0 leaves the hold count alone and just makes holdLoading work out the combined
    // state again, so list loads and held operations share one isLoadingChanged signal.
    connect(_list->state(), &PagedListState::loadingChanged, this, [this] { holdLoading(0); });
    connect(_list->state(), &PagedListState::loadingMoreChanged, this, [this] { holdLoading(0); });
}

PropertyController::~PropertyController() = default;

void PropertyController::onInit()
{
    // Later calls do nothing. clear() leaves _started set, so calling onInit after it does not
    // load the data again.
    if (_started)
        return;
    _started = true;
    fireAndForget(loadFilterData(), QStringLiteral("properties"));
    fireAndForget(_list->refresh(), QStringLiteral("properties"));
}

const QList<PropertyController::Option>& PropertyController::propertyTypes()
{
    // Built on the first call and kept, so the returned reference stays valid until the program
    // ends.
    static const QList<Option> list{{QStringLiteral("residential"), QStringLiteral("Residential")},
                                    {QStringLiteral("commercial"), QStringLiteral("Commercial")},
                                    {QStringLiteral("mixed_use"), QStringLiteral("Mixed Use")},
                                    {QStringLiteral("land"), QStringLiteral("Land")},
                                    {QStringLiteral("other"), QStringLiteral("Other")}};
    return list;
}

const QList<PropertyController::Option>& PropertyController::statusOptions()
{
    static const QList<Option> list{{QStringLiteral("active"), QStringLiteral("Active")},
                                    {QStringLiteral("inactive"), QStringLiteral("Inactive")}};
    return list;
}

bool PropertyController::isExporting() const { return _export->isBusy(); }
bool PropertyController::isLoading() const
{
    // Loading means any of three things: the list is loading, a further page is loading, or at
    // least one operation holds the count.
    return _list->state()->isLoading() || _list->state()->isLoadingMore() || _held > 0;
}

QCoro::Task<void> PropertyController::refreshProperties() { return _list->reload(); }

// Signals only on a real change and stores the value first, so a slot that reads the flag sees the
// new state.
void PropertyController::setFlag(bool& flag, bool v, void (PropertyController::*signal)(bool))
{
    if (flag != v) {
        flag = v;
        Q_EMIT(this->*signal)(v);
    }
}

// Counts holds where a single flag would not do: with two operations running, +1 +1 -1 leaves 1
// and the page stays loading until the second one ends. Each +1 therefore needs exactly one -1
// while the controller lives.
void PropertyController::holdLoading(int delta)
{
    _held += delta;
    const bool now = isLoading();
    // _wasLoading is the last value signalled. If a hold ends while the list is still loading, the
    // combined state stays true and no signal goes out.
    if (now != _wasLoading) {
        _wasLoading = now;
        Q_EMIT isLoadingChanged(now);
    }
}

QCoro::Task<void> PropertyController::loadFilterData(std::optional<QString> search)
{
    QPointer<PropertyController> self(this);
    // Beginning a new load makes earlier tickets stale, so when two searches overlap only the
    // later one may fill _landlords.
    const auto ticket = _landlordLoads.begin();
    QList<QVariantMap> rows;
    std::exception_ptr failure;
    try {
        rows = co_await LookupsApiService::registered().landlords(search);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !ticket.isCurrent())
        co_return;
    if (failure) {
        // An aborted request leaves the landlords as they are; other failures go on to publish an
        // empty list.
        if (isRequestAborted(failure))
            co_return;
        logLine(stripUrls(QStringLiteral("Error loading filter data: ") + ErrorUtils::getErrorMessage(failure)));
        rows.clear();
    }
    _landlords = std::move(rows);
    Q_EMIT landlordsChanged();
}

// Returns the rows to its caller and leaves _landlords and its tickets alone, so a search here
// does not disturb the filter list. A failure looks like no matches.
QCoro::Task<QList<QVariantMap>> PropertyController::searchLandlords(QString search)
{
    const std::optional<QString> text = search;
    try {
        co_return co_await LookupsApiService::registered().landlords(text);
    } catch (...) {
        const auto failure = std::current_exception();
        if (!isRequestAborted(failure))
            logLine(stripUrls(QStringLiteral("Error loading filter data: ") + ErrorUtils::getErrorMessage(failure)));
    }
    co_return QList<QVariantMap>{};
}

// ---- one property, one unit ----

QCoro::Task<void> PropertyController::fetchPropertyDetails(QString propertyId, bool showLoading)
{
    // A text that is not an integer ends the call without a request or a message. The parsed
    // number is kept to compare with the id in the answer.
    const auto id = ApiPath::strictInteger(propertyId);
    if (!id)
        co_return;
    // Keyed by id: only a load of this same property holds the next one back.
    if (_isLoadingDetails && _detailsLoadingId == propertyId)
        co_return;
    QPointer<PropertyController> self(this);
    // A quiet fetch, such as the one after a save, leaves the flag and _detailsLoadingId
    // untouched. The page shows no loading state, and the quiet fetch does not hold back a later
    // visible one.
    if (showLoading) {
        _detailsLoadingId = propertyId;
        setFlag(_isLoadingDetails, true, &PropertyController::isLoadingDetailsChanged);
    }
    DetailLoadSteps<Property> steps;
    PropertyApiService* api = _api;
    steps.request = [api, propertyId]() -> QCoro::Task<DetailAnswer<Property>> {
        const PropertyResponse answer = co_await api->getPropertyById(propertyId);
        co_return DetailAnswer<Property>::from(answer, QStringLiteral("Failed to fetch property details"));
    };
    // Compared as numbers: "012" names property 12.
    steps.idOf = [propertyId, id](const Property& p) { return p.id == *id ? propertyId : QString(); };
    // The page draws only its route's record; another property's answer changes nothing.
    steps.take = [this](const std::optional<Property>& p) {
        // Without a record the selected property stays as it was and no signal is sent.
        if (!p)
            return;
        _selectedProperty = p;
        Q_EMIT selectedPropertyChanged();
    };
    steps.reportFailures(QStringLiteral("An error occurred while fetching property details: "), QStringLiteral("properties"));
    co_await loadDetail<Property>(this, _details, propertyId, std::move(steps));
    if (!self)
        co_return;
    // Only the load that still owns the flag lowers it. If 12 starts and then 15, the end of 12
    // finds 15 here and leaves the flag up; the end of 15 lowers it.
    if (showLoading && _detailsLoadingId == propertyId) {
        _detailsLoadingId.reset();
        setFlag(_isLoadingDetails, false, &PropertyController::isLoadingDetailsChanged);
    }
}

QCoro::Task<void> PropertyController::fetchUnitDetails(QString propertyId, QString unitId)
{
    if (!ApiPath::isIntegerId(propertyId) || !ApiPath::isIntegerId(unitId))
        co_return;
    QPointer<PropertyController> self(this);
    // Makes earlier unit loads stale; clear() does the same through invalidate. Each later step
    // that shows a result or an error asks the ticket first.
    const auto ticket = _unit.begin();
    setFlag(_isLoadingUnit, true, &PropertyController::isLoadingUnitChanged);
    // The old unit is dropped before the request, so it is not shown as the newly asked one while
    // the answer is on its way or after a failure.
    if (_selectedUnit) {
        _selectedUnit.reset();
        Q_EMIT selectedUnitChanged();
    }
    std::exception_ptr failure;
    try {
        const auto answer = co_await _api->getUnitById(propertyId, unitId);
        if (self && ticket.isCurrent()) {
            if (answer.success != true || !answer.data) {
                showPropertyError(answer.message.value_or(QStringLiteral("Failed to fetch unit details")));
            } else {
                // An exception from fromJson lands in the catch below, so a malformed record is
                // reported in the same way as a failed request.
                _selectedUnit = PropertyUnit::fromJson(*answer.data);
                Q_EMIT selectedUnitChanged();
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // A stale or aborted load ends without a log line or a dialog, since the user has already
    // moved on from it.
    if (failure && ticket.isCurrent() && !isRequestAborted(failure)) {
        logLine(stripUrls(QStringLiteral("Error fetching unit details: ") + ErrorUtils::getErrorMessage(failure)));
        showPropertyError(propertyErrorText(QStringLiteral("An error occurred while fetching unit details: "), failure));
    }
    // An overtaken load leaves the flag to the load that replaced it.
    if (ticket.isCurrent())
        setFlag(_isLoadingUnit, false, &PropertyController::isLoadingUnitChanged);
}

// ---- export ----

QueryParams PropertyController::exportQuery(const QString& format) const
{
    // Takes landlord, status and type from the list's current query. Page, limit and search text
    // are not passed on, so the export is not narrowed to the rows on screen.
    const PropertyQuery& filters = _list->query();
    QueryParams query;
    query.append({QStringLiteral("download"), QStringLiteral("true")});
    query.append({QStringLiteral("format"), format});
    if (filters.landlordId)
        query.append({QStringLiteral("landlord_id"), QString::number(*filters.landlordId)});
    if (filters.status)
        query.append({QStringLiteral("status"), *filters.status});
    if (filters.propertyType)
        query.append({QStringLiteral("property_type"), *filters.propertyType});
    return query;
}

QCoro::Task<HttpResponse> PropertyController::exportProperties(QString format)
{
    co_return co_await _api->exportPropertyUnits(exportQuery(format));
}

QList<QPair<QString, QString>> PropertyController::exportFilterSummary() const
{
    const PropertyQuery& filters = _list->query();
    QList<QPair<QString, QString>> lines;
    if (filters.landlordId) {
        QString name;
        // Looks the name up among the landlords loaded for the filter; if the id is not there, the
        // line is still added with an empty name. A row without "id" would read as 0, so the key's
        // presence is tested as well.
        for (const QVariantMap& row : _landlords)
            if (row.value(QStringLiteral("id")).toLongLong() == *filters.landlordId && row.contains(QStringLiteral("id"))) {
                name = row.value(QStringLiteral("business_name")).toString();
                break;
            }
        lines.append({QStringLiteral("Landlord"), name});
    }
    if (filters.status)
        lines.append({QStringLiteral("Status"), *filters.status});
    if (filters.propertyType)
        lines.append({QStringLiteral("Property Type"), *filters.propertyType});
    return lines;
}

namespace {
// The text of a failing export answer: its JSON message, else the status.
QString propertyExportFailure(const HttpResponse& response)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(response.body, &error);
    // Used when the body is not a JSON object or its message is not text: an HTML page sent with
    // 502 becomes "Download failed with status 502".
    const QString byStatus = QStringLiteral("Download failed with status %1").arg(response.statusCode);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return byStatus;
    const QJsonValue message = doc.object().value(QStringLiteral("message"));
    // A JSON object without a message gets the general text, without the status number.
    if (message.isUndefined() || message.isNull())
        return QStringLiteral("Download failed");
    return message.isString() ? message.toString() : byStatus;
}

QString propertyExportExtension(const QString& format)
{
    if (format == QLatin1String("excel"))
        return QStringLiteral(".xlsx");
    if (format == QLatin1String("pdf"))
        return QStringLiteral(".pdf");
    if (format == QLatin1String("csv"))
        return QStringLiteral(".csv");
    // An unknown format gives no extension, and the file name then ends with the date.
    return {};
}
} // namespace

QCoro::Task<bool> PropertyController::downloadProperties(QString format)
{
    ExportSpec spec;
    spec.loadingText = QStringLiteral("Preparing download...");
    spec.errorPrefix = QStringLiteral("Failed to download properties: ");
    spec.errorTitle = QStringLiteral("Download Error");
    spec.statusText = propertyExportFailure;
    spec.statusErrorTitle = QStringLiteral("Error");
    // Named here: no server text reaches the save dialog.
    spec.nameFor = [format](const HttpResponse&) {
        // Runs when the name is asked for, so the date is that moment's and not the start of the
        // download. Format "pdf" gives property-units-, the date, then .pdf.
        return QStringLiteral("property-units-") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
               propertyExportExtension(format);
    };
    const ExportFormat chosen{format, format, QString()};
    PropertyApiService* api = _api;
    // Built before the flow starts and copied into the fetch, so changing the filters during the
    // download does not alter what is exported.
    const QueryParams query = exportQuery(format);
    ExportFlow::Fetch fetch = [api, query] { return api->exportPropertyUnits(query); };
    co_return co_await _export->runFetched(spec, chosen, fetch);
}

// ---- changes ----

QCoro::Task<bool> PropertyController::createProperty(QJsonObject body)
{
    ChangeOperation op(this, QStringLiteral("properties"));
    // The guard works on the member flag through its address, and the callback signals the flag's
    // current value. The operation therefore has to end before the controller does.
    op.guard = ChangeGuard::flag(&_isCreating, [this] { Q_EMIT isCreatingChanged(_isCreating); });
    PropertyApiService* api = _api;
    op.request = ChangeOperation::envelope<QJsonObject>([api, body] { return api->createProperty(body); });
    op.failurePrefix = QStringLiteral("An error occurred while creating property: ");
    op.refusedText = QStringLiteral("Failed to create property");
    op.successText = QStringLiteral("Property created successfully");
    op.awaitFailureDialog = true;
    // Forced: a load already running may have been asked before the new row existed.
    op.then([this] { fireAndForget(_list->refresh(), QStringLiteral("properties")); }).thenSuccess();
    co_return co_await op.run();
}

QCoro::Task<bool> PropertyController::updateProperty(QString propertyId, QJsonObject body, PropertyUpdateSource source)
{
    // Answers false without a dialog, so the caller cannot tell a malformed id from a refused
    // change.
    if (!ApiPath::isIntegerId(propertyId))
        co_return false;
    ChangeOperation op(this, QStringLiteral("properties"));
    op.guard = ChangeGuard::flag(&_isUpdating, [this] { Q_EMIT isUpdatingChanged(_isUpdating); });
    PropertyApiService* api = _api;
    op.request = ChangeOperation::envelope<QJsonObject>([api, propertyId, body] { return api->updateProperty(propertyId, body); });
    op.failurePrefix = QStringLiteral("An error occurred while updating property: ");
    op.refusedText = QStringLiteral("Failed to update property");
    op.successText = QStringLiteral("Property updated successfully");
    op.awaitFailureDialog = true;
    // The back end's lists include the change after a short wait.
    op.thenAwait([]() -> QCoro::Task<void> { co_await QCoro::sleepFor(PropertyTimings::current().refreshWait); });
    // An edit from the table waits for the list to reload before success is shown. An edit from
    // the details page waits for that property instead and reloads the list in the background.
    if (source == PropertyUpdateSource::table)
        op.thenAwait([this] { return refreshProperties(); });
    else
        op.then([this] { fireAndForget(refreshProperties(), QStringLiteral("properties")); })
            .thenAwait([this, propertyId] { return fetchPropertyDetails(propertyId, false); });
    // Added last, so the success message follows the wait and the refetch, and the user returns to
    // data that has been asked for again.
    op.thenSuccess();
    co_return co_await op.run();
}

QCoro::Task<bool> PropertyController::archiveProperty(QString propertyId, QString propertyName)
{
    // Tested before the question is put, so no second confirmation appears while an archive is
    // already being sent.
    if (_isArchiving || !ApiPath::isIntegerId(propertyId))
        co_return false;
    QPointer<PropertyController> self(this);
    const auto confirmed = co_await DialogBridge::showConfirmDialog(
        QStringLiteral("Archive"),
        QStringLiteral("Are you sure you want to archive %1? All associated units will also be archived.").arg(propertyName),
        QStringLiteral("Archive Property"));
    // Anything but an explicit yes, a dismissed dialog included, counts as no. The operation below
    // is built after this test because it takes the controller's address.
    if (!self || confirmed != true)
        co_return false;
    ChangeOperation op(this, QStringLiteral("properties"));
    op.guard = ChangeGuard::flag(&_isArchiving, [this] { Q_EMIT isArchivingChanged(_isArchiving); });
    PropertyApiService* api = _api;
    op.request = ChangeOperation::envelope<QJsonObject>([api, propertyId] { return api->archiveProperty(propertyId); });
    op.failurePrefix = QStringLiteral("An error occurred while archiving property: ");
    op.refusedText = QStringLiteral("Failed to archive property");
    op.successText = QStringLiteral("Property archived successfully");
    op.awaitFailureDialog = true;
    // Page 1 once the success dialog has closed.
    op.thenSuccess().then([this] { fireAndForget(_list->refresh(), QStringLiteral("properties")); });
    co_return co_await op.run();
}

QCoro::Task<void> PropertyController::showUpdatePropertyDialog(QString propertyId, PropertyUpdateSource source)
{
    if (!ApiPath::isIntegerId(propertyId))
        co_return;
    QPointer<PropertyController> self(this);
    // One hold covers the fetch, the edit dialog and the refetch after it; it is given back at the
    // very end, on the failure path too.
    holdLoading(+1);
    std::exception_ptr failure;
    try {
        // The record is fetched anew, so the dialog edits what the server holds now and not a list
        // row that may be old.
        const PropertyResponse answer = co_await _api->getPropertyById(propertyId);
        if (self) {
            if (answer.success != true || !answer.data) {
                co_await DialogBridge::showErrorDialog(answer.message.value_or(QStringLiteral("Failed to fetch property details")));
            } else if (propertyEditOpener()) {
                const bool saved = co_await propertyEditOpener()(*answer.data, source);
                if (self && saved) {
                    // Refreshes the view the edit came from: the list for the table, otherwise the
                    // one property, without its loading flag.
                    if (source == PropertyUpdateSource::table)
                        co_await refreshProperties();
                    else
                        co_await fetchPropertyDetails(propertyId, false);
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure && !isRequestAborted(failure))
        co_await DialogBridge::showErrorDialog(
            propertyErrorText(QStringLiteral("An error occurred while fetching property details: "), failure));
    // Tested once more because the error dialog above may have outlasted the controller.
    if (self)
        holdLoading(-1);
}

// Failures are logged, aborted requests included, and come back as an empty list. A caller cannot
// tell them from a property without vacant units.
QCoro::Task<QList<QJsonObject>> PropertyController::getUnoccupiedUnits(QString propertyId)
{
    try {
        co_return co_await LookupsApiService::registered().vacantUnits(propertyId);
    } catch (...) {
        logLine(stripUrls(QStringLiteral("Error fetching unoccupied units: ") +
                          ErrorUtils::getErrorMessage(std::current_exception())));
    }
    co_return QList<QJsonObject>{};
}

// Hides failures behind an empty list. showAllocationDialog calls the lookup directly instead, so
// that a failure there reaches its error dialog.
QCoro::Task<QList<QJsonObject>> PropertyController::getPropertiesWithUnoccupiedUnits()
{
    try {
        co_return co_await LookupsApiService::registered().propertiesWithVacantUnits();
    } catch (...) {
        logLine(stripUrls(QStringLiteral("Error fetching unoccupied properties: ") +
                          ErrorUtils::getErrorMessage(std::current_exception())));
    }
    co_return QList<QJsonObject>{};
}

void PropertyController::clear()
{
    _list->reset();
    _details->clear();
    // Both tickets are invalidated before the data is emptied, so that an answer still on its way
    // cannot put old landlords or an old unit back.
    _unit.invalidate();
    _landlordLoads.invalidate();
    _landlords.clear();
    // This signal and the two below go out even when the value was already empty, so listeners
    // must accept repeats.
    Q_EMIT landlordsChanged();
    _selectedProperty.reset();
    Q_EMIT selectedPropertyChanged();
    _selectedUnit.reset();
    Q_EMIT selectedUnitChanged();
}

// ---- units: create, edit, archive and their dialogs ----

namespace {

struct PropertyUnitOpeners {
    PropertyController::AddUnitDialogOpener add;
    PropertyController::UpdateUnitDialogOpener update;
};

PropertyUnitOpeners& propertyUnitOpeners()
{
    static PropertyUnitOpeners openers;
    return openers;
}

// An amount that Money cannot read becomes null, not 0, so an unreadable rent is not mistaken for
// a free unit.
QJsonValue unitEntryAmount(const QJsonValue& v)
{
    const std::optional<Money> amount = Money::read(v);
    return amount ? amount->toJson() : QJsonValue(QJsonValue::Null);
}

// Numbers are cut toward zero, so 2.7 becomes 2 and -2.7 becomes -2. Text must hold a whole
// integer after trimming: " 3 " gives 3, while "2.5" gives null.
QJsonValue unitEntryInteger(const QJsonValue& v)
{
    // The finite test comes first because converting infinity or NaN to an integer is undefined in
    // C++.
    if (v.isDouble() && std::isfinite(v.toDouble()))
        return static_cast<qint64>(std::trunc(v.toDouble()));
    if (v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    return QJsonValue(QJsonValue::Null);
}

} // namespace

// What differs between creating, updating and archiving a unit; runUnitChange supplies the rest.
// The callers fill it by position, so reordering the fields would swap the texts without a compile
// error.
struct PropertyController::UnitChange {
    QString propertyId;
    // Pointers to members let one function drive whichever flag and signal belong to the change.
    // Both must be set, since runUnitChange uses them without testing for null.
    bool PropertyController::*flag = nullptr;
    void (PropertyController::*signal)(bool) = nullptr;
    QString successText, failureText, errorPrefix;
    // Set by create and archive so that the property list is fetched again as well; an update
    // leaves it off and refetches just the property.
    bool refreshList = false;
};

void PropertyController::setUnitDialogOpeners(AddUnitDialogOpener add, UpdateUnitDialogOpener update)
{
    // Replaces both openers together; passing an empty one switches its dialog off.
    propertyUnitOpeners() = {std::move(add), std::move(update)};
}

// Runs one unit change from guard to success message: send, wait briefly, fetch the property
// quietly, perhaps refresh the list, then report. change is a reference, so the caller must keep
// it alive until this task ends.
QCoro::Task<bool> PropertyController::runUnitChange(const UnitChange& change,
                                                    std::function<QCoro::Task<ApiResponse<QJsonObject>>()> send)
{
    ChangeOperation op(this, QStringLiteral("properties"));
    // Resolved to a plain pointer into the controller, so the guard's callback does not have to
    // reach back through change.
    bool* flag = &(this->*change.flag);
    const auto signal = change.signal;
    op.guard = ChangeGuard::flag(flag, [this, flag, signal] { Q_EMIT(this->*signal)(*flag); });
    op.request = [send]() -> QCoro::Task<ChangeReply> {
        const ApiResponse<QJsonObject> answer = co_await send();
        co_return ChangeReply::of(answer);
    };
    op.failurePrefix = change.errorPrefix;
    op.refusedText = change.failureText;
    op.successText = change.successText;
    op.awaitFailureDialog = true;
    // Copied because the follow-up step captures it and runs later, after the request has been
    // answered.
    const QString propertyId = change.propertyId;
    // The back end's lists include the change after a short wait.
    op.thenAwait([]() -> QCoro::Task<void> { co_await QCoro::sleepFor(PropertyTimings::current().refreshWait); });
    op.thenAwait([this, propertyId] { return fetchPropertyDetails(propertyId, false); });
    // The list is refreshed without waiting, unlike the property details above, so a slow list
    // does not delay the success message.
    if (change.refreshList)
        op.then([this] { fireAndForget(refreshProperties(), QStringLiteral("properties")); });
    op.thenSuccess();
    co_return co_await op.run();
}

QCoro::Task<bool> PropertyController::createUnit(QString propertyId, QJsonObject body)
{
    // A second call while a create is running returns false at once and shows nothing.
    if (_isCreatingUnit || !ApiPath::isIntegerId(propertyId))
        co_return false;
    const UnitChange change{propertyId, &PropertyController::_isCreatingUnit, &PropertyController::isCreatingUnitChanged,
                            QStringLiteral("Unit created successfully"), QStringLiteral("Failed to create unit"),
                            QStringLiteral("An error occurred while creating unit: "), true};
    std::function<QCoro::Task<ApiResponse<QJsonObject>>()> send = [this, propertyId, body] {
        return _api->createUnit(propertyId, body);
    };
    // Must be awaited here: change is a local passed by reference, and returning the task directly
    // would leave it pointing at a destroyed object.
    co_return co_await runUnitChange(change, send);
}

QCoro::Task<bool> PropertyController::updateUnit(QString propertyId, QString unitId, QJsonObject body)
{
    if (_isUpdatingUnit || !ApiPath::isIntegerId(propertyId) || !ApiPath::isIntegerId(unitId))
        co_return false;
    // The closing false means that the property list is not fetched again after an update.
    const UnitChange change{propertyId, &PropertyController::_isUpdatingUnit, &PropertyController::isUpdatingUnitChanged,
                            QStringLiteral("Unit updated successfully"), QStringLiteral("Failed to update unit"),
                            QStringLiteral("An error occurred while updating unit: "), false};
    std::function<QCoro::Task<ApiResponse<QJsonObject>>()> send = [this, propertyId, unitId, body] {
        return _api->updateUnit(propertyId, unitId, body);
    };
    co_return co_await runUnitChange(change, send);
}

QCoro::Task<bool> PropertyController::archiveUnit(QString propertyId, QString unitId, QString unitLabel)
{
    // Its own flag: a double press would otherwise send two archives.
    if (_isArchivingUnit || !ApiPath::isIntegerId(propertyId) || !ApiPath::isIntegerId(unitId))
        co_return false;
    QPointer<PropertyController> self(this);
    // Raised before the question, so the check above turns a second press away while the
    // confirmation is still open.
    setFlag(_isArchivingUnit, true, &PropertyController::isArchivingUnitChanged);
    const auto confirmed = co_await DialogBridge::showConfirmDialog(
        QStringLiteral("Archive"),
        QStringLiteral("Are you sure you want to archive unit \"%1\"? This action cannot be undone.").arg(unitLabel),
        QStringLiteral("Archive Unit"));
    if (!self)
        co_return false;
    // The operation takes the mark over at once.
    setFlag(_isArchivingUnit, false, &PropertyController::isArchivingUnitChanged);
    // The flag has already been lowered, so declining leaves nothing to undo, and after a yes the
    // guard in runUnitChange finds it free to raise again.
    if (confirmed != true)
        co_return false;
    const UnitChange change{propertyId, &PropertyController::_isArchivingUnit, &PropertyController::isArchivingUnitChanged,
                            QStringLiteral("Unit archived successfully"), QStringLiteral("Failed to archive unit"),
                            QStringLiteral("An error occurred while archiving unit: "), true};
    std::function<QCoro::Task<ApiResponse<QJsonObject>>()> send = [this, propertyId, unitId] {
        return _api->archiveUnit(propertyId, unitId);
    };
    co_return co_await runUnitChange(change, send);
}

QCoro::Task<void> PropertyController::showAddUnitDialog(Property property)
{
    if (!propertyUnitOpeners().add || !property.id)
        co_return;
    QPointer<PropertyController> self(this);
    // Taken before property is moved into the opener, because the id is needed for the refetch
    // after a save.
    const QString id = QString::number(*property.id);
    const bool saved = co_await propertyUnitOpeners().add(std::move(property));
    if (self && saved)
        co_await fetchPropertyDetails(id, false);
}

// Prepares a loose unit entry for PropertyUnit::fromJson by rewriting its number fields; other
// keys pass through unchanged. A bedrooms value of "3" becomes 3, and a missing one is added as
// null.
QJsonObject PropertyController::normalisedUnitEntry(const QJsonObject& entry)
{
    QJsonObject copy = entry;
    for (const char* key : {"rent_amount", "deposit_amount"})
        copy.insert(QLatin1String(key), unitEntryAmount(entry.value(QLatin1String(key))));
    for (const char* key : {"bedrooms", "bathrooms", "square_feet", "id", "property_id"})
        copy.insert(QLatin1String(key), unitEntryInteger(entry.value(QLatin1String(key))));
    return copy;
}

// Opens the dialog from the entry the caller already has, without a request first. A save then
// fetches the whole property again, quietly.
QCoro::Task<void> PropertyController::showUpdateUnitDialog(QString propertyId, QString propertyName, QJsonObject unitEntry)
{
    QPointer<PropertyController> self(this);
    std::optional<PropertyUnit> unit;
    QString formatError;
    // Only the conversion is inside the try, so the format message cannot be shown for a failure
    // of the dialog or the refetch. The text is kept because the handler itself cannot await.
    try {
        unit = PropertyUnit::fromJson(normalisedUnitEntry(unitEntry));
    } catch (const std::exception& e) {
        formatError = QString::fromUtf8(e.what());
    }
    // Unset here means that fromJson threw, so formatError holds the reason.
    if (!unit) {
        logLine(QStringLiteral("Error opening update unit dialog: ") + formatError);
        co_await DialogBridge::showErrorDialog(QStringLiteral("Could not open edit dialog. Data format error: ") + formatError);
        co_return;
    }
    if (!propertyUnitOpeners().update)
        co_return;
    const bool saved = co_await propertyUnitOpeners().update(propertyId, propertyName, *unit);
    // The opener reports true after a save; closing the dialog without one fetches nothing.
    if (self && saved)
        co_await fetchPropertyDetails(propertyId, false);
}
