/*
 * Keeps the state behind the landlord pages and runs their changes. A paged list pulls its rows
 * through a fetch function over the API service, while loadDetail fills or drops the selected
 * record and its payment details through callbacks. Each change is a ChangeOperation with its own
 * busy flag, a request and follow-up steps that reload what the change touched. Views learn of new
 * state through signals. The API service must be registered before the controller is built,
 * because the constructor looks it up.
 */
#include "landlords/controllers/landlord_controller.h"

#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/list/detail_load.h"
#include "foundation/list/detail_state.h"
#include "landlords/api/agent_landlord_api_service.h"

#include <QJsonArray>
#include <QPointer>

namespace {

const QString kLandlordTag = QStringLiteral("LandlordController");

// The server's message when it sent one, else the operation's own text.
QString landlordMessageOr(const std::optional<QString>& message, const QString& fallback)
{
    // An empty message counts as none, so a dialog does not open blank when a fallback is given.
    return message && !message->isEmpty() ? *message : fallback;
}

// Error dialogs are shown without waiting for them.
void landlordShowError(const QString& text, const QString& title = QStringLiteral("Error"))
{
    fireAndForget(DialogBridge::showErrorDialog(text, title), kLandlordTag);
}

// Nothing is put between the prefix and the error text, so the prefix has to bring its own ending,
// such as ": ".
void landlordShowFailure(std::exception_ptr failure, const QString& prefix, const QString& title = QStringLiteral("Error"))
{
    landlordShowError(prefix + ErrorUtils::getErrorMessage(failure), title);
}

// Reads the list embedded in a landlord record. It is lenient where the API service's list reader
// throws: [{...}, null] gives one map, and an absent list gives none.
QList<QVariantMap> landlordObjectsOf(const std::optional<QJsonArray>& list)
{
    QList<QVariantMap> out;
    if (!list)
        return out;
    for (const QJsonValue& v : *list)
        if (v.isObject())
            out.append(v.toObject().toVariantMap());
    return out;
}

} // namespace

LandlordController::LandlordController() : _api(&Registry::instance().find<AgentLandlordApiService>())
{
    // A local copy lets the fetch function capture the service alone, without the controller.
    AgentLandlordApiService* api = _api;
    LandlordList::Fetch fetch = [api](LandlordQuery q, int page, int limit) -> QCoro::Task<FetchedPage<LandlordListItem>> {
        const std::optional<QString> search = textOrNone(q.search);
        const std::optional<QString> status = q.status;
        const LandlordListResponse answer = co_await api->getLandlords(page, limit, search, status);
        co_return fetchedPageOf(answer);
    };
    _list = new LandlordList(LandlordList::Options::reportingRegister(kLandlordTag, QStringLiteral("landlords")), fetch, this);
    follow(_list);
    // _landlords follows the list only while its rows do not come from a search, so it keeps the
    // last unsearched rows while a search is shown.
    connect(_list, &PagedListBase::rowsChanged, this, [this] {
        if (!_list->rowsFromSearch())
            _landlords = _list->rows();
    });
}

LandlordController::~LandlordController() = default;

LandlordController& LandlordController::registered()
{
    Registry& r = Registry::instance();
    // The service goes first because the controller's constructor finds it in the registry. Each
    // check leaves an existing registration in place, so calling this again does not replace
    // either object.
    if (!r.isRegistered<AgentLandlordApiService>())
        r.put(new AgentLandlordApiService(HttpHelper(HttpHelper::defaultBaseUrl())));
    if (!r.isRegistered<LandlordController>())
        r.lazyPut<LandlordController>();
    return r.find<LandlordController>();
}

void LandlordController::onInit() { fireAndForget(_list->refresh(), kLandlordTag); }

const QList<LandlordOption>& LandlordController::statusOptions()
{
    // Built once, on the first call, so the returned reference stays valid for callers that keep
    // it.
    static const QList<LandlordOption> options{{QStringLiteral("active"), QStringLiteral("Active")},
                                               {QStringLiteral("inactive"), QStringLiteral("Inactive")}};
    return options;
}

const QList<LandlordOption>& LandlordController::contactModeOptions()
{
    static const QList<LandlordOption> options{{QStringLiteral("phone"), QStringLiteral("Phone")},
                                               {QStringLiteral("email"), QStringLiteral("Email")},
                                               {QStringLiteral("sms"), QStringLiteral("SMS")},
                                               {QStringLiteral("whatsapp"), QStringLiteral("WhatsApp")}};
    return options;
}

// Replaces the whole list and signals on each call, even when the new list equals the old one.
void LandlordController::setPaymentDetails(QList<QVariantMap> details)
{
    _paymentDetails = std::move(details);
    Q_EMIT paymentDetailsChanged();
}

// ---------------------------------------------------------------- list

QCoro::Task<void> LandlordController::refreshLandlords() { return _list->reload(); }

// ---------------------------------------------------------------- details

std::optional<Landlord> LandlordController::selectedLandlord() const
{
    // The held record can lag behind the page. With "7" still held while the route id is already
    // "9", the ids differ and nothing is returned, so a caller cannot show one landlord under
    // another's id.
    if (!_selected || !detailState()->isShowing() || _selected->idText() != detailState()->routeId())
        return std::nullopt;
    return _selected;
}

// Supplies the landlord-specific steps and leaves running them to loadDetail. The request only
// returns an answer; the controller's own state is written in the take and drop steps.
QCoro::Task<void> LandlordController::fetchLandlordDetails(QString id)
{
    DetailLoadSteps<Landlord> steps;
    AgentLandlordApiService* api = _api;
    steps.request = [api, id]() -> QCoro::Task<DetailAnswer<Landlord>> {
        const LandlordResponse answer = co_await api->getLandlordById(id);
        // A success flag without a record is refused as well, which keeps the dereference of data
        // below valid.
        if (answer.success != true || !answer.data)
            co_return DetailAnswer<Landlord>::refused(landlordMessageOr(answer.message, QStringLiteral("Failed to fetch landlord details")));
        co_return DetailAnswer<Landlord>::of(*answer.data);
    };
    // The same id text that selectedLandlord() compares with the route id.
    steps.idOf = [](const Landlord& landlord) { return landlord.idText(); };
    // Another landlord's record and payout list must never show under this id.
    steps.dropShown = [this] {
        _selected.reset();
        setPaymentDetails({});
        Q_EMIT detailsChanged();
    };
    // Record and payment details change together, before detailsChanged, so its listeners see a
    // matching pair. An absent landlord empties both.
    steps.take = [this](const std::optional<Landlord>& landlord) {
        _selected = landlord;
        setPaymentDetails(landlord ? landlordObjectsOf(landlord->paymentDetails) : QList<QVariantMap>());
        Q_EMIT detailsChanged();
    };
    // An exception gets a prefix saying what was being done; a refusal below shows its text alone,
    // since that is already a full message.
    steps.failed = [](std::exception_ptr failure) {
        landlordShowFailure(failure, QStringLiteral("An error occurred while fetching landlord details: "));
    };
    steps.refused = [](const QString& text) { landlordShowError(text); };
    co_await loadDetail<Landlord>(this, detailState(), id, std::move(steps));
}

QCoro::Task<void> LandlordController::fetchLandlordPaymentDetails(QString landlordId)
{
    // The controller may be destroyed while the request is under way, so this is tested after the
    // await, before any member is touched.
    QPointer<LandlordController> self(this);
    try {
        const QList<QVariantMap> details = co_await _api->getLandlordPaymentDetails(landlordId);
        // The page may have moved on: an answer for "7" that arrives when the route id is "9" is
        // dropped. An answer the service read as unsuccessful comes as an empty list and is stored
        // like any other.
        if (self && landlordId == detailState()->routeId())
            setPaymentDetails(details);
    } catch (...) {
        // Silent by design: the list keeps what it held.
    }
}

// ---------------------------------------------------------------- changes

ChangeOperation LandlordController::change(bool* flag, const QString& action, const QString& refused,
                                           const QString& succeeded)
{
    // The part all changes share. The caller still has to set the request and add the follow-up
    // steps before run(). The action is worded to fit the prefix: "creating landlord" gives "An
    // error occurred while creating landlord: ".
    ChangeOperation op(this, kLandlordTag);
    op.guard = ChangeGuard::flag(flag, [this] { Q_EMIT busyChanged(); });
    op.failurePrefix = QStringLiteral("An error occurred while %1: ").arg(action);
    op.refusedText = refused;
    op.successText = succeeded;
    return op;
}

QCoro::Task<bool> LandlordController::createLandlord(QJsonObject body)
{
    ChangeOperation op = change(&_isCreating, QStringLiteral("creating landlord"), QStringLiteral("Failed to create landlord"),
                                QStringLiteral("Landlord created successfully"));
    AgentLandlordApiService* api = _api;
    op.request = ChangeOperation::envelope<QJsonObject>([api, body] { return api->createLandlord(body); });
    // The list refresh is started without being awaited, so the success step does not wait for the
    // new rows.
    op.then([this] { fireAndForget(_list->refresh(), kLandlordTag); }).thenSuccess();
    co_return co_await op.run();
}

QCoro::Task<bool> LandlordController::updateLandlord(QString id, QJsonObject body)
{
    ChangeOperation op = change(&_isUpdating, QStringLiteral("updating landlord"), QStringLiteral("Failed to update landlord"),
                                QStringLiteral("Landlord updated successfully"));
    AgentLandlordApiService* api = _api;
    op.request = ChangeOperation::envelope<QJsonObject>([api, id, body] { return api->updateLandlord(id, body); });
    // Success is queued ahead of the reloads, so the message does not wait for them. The list and
    // the open record are both reloaded because both may show the edited values.
    op.thenSuccess()
        .thenAwait([this] { return refreshLandlords(); })
        .thenAwait([this, id] { return fetchLandlordDetails(id); });
    co_return co_await op.run();
}

QCoro::Task<bool> LandlordController::archiveLandlord(QString id)
{
    ChangeOperation op = change(&_isArchiving, QStringLiteral("archiving landlord"), QStringLiteral("Failed to archive landlord"),
                                QStringLiteral("Landlord archived successfully"));
    AgentLandlordApiService* api = _api;
    op.request = ChangeOperation::envelope<QJsonObject>([api, id] { return api->archiveLandlord(id); });
    op.errorTitle = QStringLiteral("Cannot Archive");
    op.successTitle = QStringLiteral("Archived");
    // Only the list is reloaded; unlike an update, the record itself is not fetched again.
    op.thenSuccess().thenAwait([this] { return refreshLandlords(); });
    co_return co_await op.run();
}

QCoro::Task<bool> LandlordController::saveLandlordPaymentDetails(QString landlordId, QJsonObject body,
                                                                 std::optional<QString> recordId)
{
    ChangeOperation op = change(&_isSavingPaymentDetails, QStringLiteral("saving payment details"),
                                QStringLiteral("Failed to save payment details"),
                                QStringLiteral("Payment details saved successfully"));
    AgentLandlordApiService* api = _api;
    // Written out instead of using the envelope helper because it chooses between two calls. A
    // recordId that is present selects the update, even if its text is empty; none creates a new
    // record.
    op.request = [api, landlordId, body, recordId]() -> QCoro::Task<ChangeReply> {
        ApiResponse<QJsonObject> reply;
        // One co_await per statement: GCC 12 miscompiles awaits inside a conditional expression.
        if (recordId)
            reply = co_await api->updateLandlordPaymentDetails(landlordId, *recordId, body);
        else
            reply = co_await api->createLandlordPaymentDetails(landlordId, body);
        co_return ChangeReply::of(reply);
    };
    // The order matters. Loading the details fills the payment list from the landlord record, then
    // the dedicated endpoint's list replaces it. Swapped, the record's embedded copy would be the
    // one left showing. Success comes last, after both reloads.
    op.thenAwait([this, landlordId] { return fetchLandlordDetails(landlordId); })
        .thenAwait([this, landlordId] { return fetchLandlordPaymentDetails(landlordId); })
        .thenSuccess();
    co_return co_await op.run();
}

QCoro::Task<bool> LandlordController::deleteLandlordPaymentDetails(QString landlordId, QString recordId)
{
    ChangeOperation op = change(&_isDeletingPaymentDetails, QStringLiteral("deleting payment details"),
                                QStringLiteral("Failed to delete payment details"),
                                QStringLiteral("Payment details deleted successfully"));
    AgentLandlordApiService* api = _api;
    op.request = ChangeOperation::envelope<QJsonObject>(
        [api, landlordId, recordId] { return api->deleteLandlordPaymentDetails(landlordId, recordId); });
    op.successTitle = QStringLiteral("Deleted");
    // Same order as after saving: the record first, then the dedicated payment list over it, then
    // the success step.
    op.thenAwait([this, landlordId] { return fetchLandlordDetails(landlordId); })
        .thenAwait([this, landlordId] { return fetchLandlordPaymentDetails(landlordId); })
        .thenSuccess();
    co_return co_await op.run();
}

void LandlordController::clear()
{
    clearRegister();
    // Emptied directly, because the rowsChanged handler leaves this copy alone while the rows come
    // from a search.
    _landlords.clear();
    _selected.reset();
    setPaymentDetails({});
    // Sent last, so that listeners find the record and its payment details already gone.
    Q_EMIT detailsChanged();
}
