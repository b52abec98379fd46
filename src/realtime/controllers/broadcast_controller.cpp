/*
 * Holds a broadcast while it is composed, from message and channels to recipients, and sends it.
 * Each change updates the state and emits a signal; choosing a target or role may also load a pick
 * list. Property and user loads share one request counter, so starting either makes the previous
 * one stale. showConfirmationDialog checks the state and calls the installed hook, and
 * submitBroadcast later builds the request from that same state. An id of -1 means nothing is
 * chosen yet.
 */
#include "realtime/controllers/broadcast_controller.h"

#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/formatting/string_format.h"
#include "foundation/controller/change_operation.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/log.h"
#include "lookups/api/lookups_api_service.h"
#include "realtime/api/broadcast_api_service.h"

#include <QJsonArray>
#include <QPointer>
#include <cmath>

namespace broadcast_detail {

const QString kTag = QStringLiteral("BroadcastController");
const QString kSms = QStringLiteral("sms");

// The hook is one function-local static shared by all controllers, so it exists before its first
// use whatever the order of static initialisation.
BroadcastController::Confirmation& confirmationHook()
{
    static BroadcastController::Confirmation hook;
    return hook;
}

// Numbers are written with up to 15 significant digits, so 42.0 gives "42". Null, booleans,
// arrays, objects and missing keys give empty text, which callers treat as a reason to try the
// next field.
QString textOf(const QJsonObject& row, const char* key)
{
    const QJsonValue v = row.value(QLatin1String(key));
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 15);
    return {};
}

QString idText(const QJsonValue& id)
{
    if (id.isDouble())
        return QString::number(id.toDouble(), 'g', 15);
    return id.isString() ? id.toString() : QString();
}

// "first last" with a missing part taken as empty, trimmed.
QString fullName(const QJsonObject& row)
{
    return (textOf(row, "first_name") + QLatin1Char(' ') + textOf(row, "last_name")).trimmed();
}

// Matches a case-insensitive part of "name", so " ann " finds "Joanna". A blank search returns
// every row. Rows must already carry their final "name", since no other field is searched.
QList<QJsonObject> filteredByName(const QList<QJsonObject>& rows, const std::optional<QString>& search)
{
    const QString needle = search ? search->trimmed().toLower() : QString();
    if (needle.isEmpty())
        return rows;
    QList<QJsonObject> out;
    for (const QJsonObject& row : rows)
        if (row.value(QStringLiteral("name")).toString().toLower().contains(needle))
            out.append(row);
    return out;
}

} // namespace broadcast_detail

// The request of one send: any failure is worded alone, whatever it said.
static QCoro::Task<ChangeReply> sendBroadcastOnce(BroadcastApiService* api, FormBody::Body body)
{
    std::exception_ptr failure;
    ChangeReply reply;
    try {
        const ApiResponse<QJsonValue> answer = co_await api->sendBroadcast(body);
        reply = ChangeReply::of(answer);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The log line is the only place that keeps the real cause, because the exception thrown
        // next carries just the fixed text.
        logLine(QStringLiteral("Error sending broadcast: ") + ErrorUtils::getErrorMessage(failure));
        throw AppException(QStringLiteral("An error occurred while sending broadcast"));
    }
    co_return reply;
}

// The first text of each pair is stored as the target, compared literally throughout this class
// and sent as the recipients' "type". Changing one means changing those comparisons too.
const QList<BroadcastController::Target>& BroadcastController::targets()
{
    static const QList<Target> list{{QStringLiteral("allTenants"), QStringLiteral("All Tenants")},
                                    {QStringLiteral("allStaff"), QStringLiteral("All Staff Members")},
                                    {QStringLiteral("allLandlords"), QStringLiteral("All Landlords")},
                                    {QStringLiteral("propertyTenants"), QStringLiteral("Tenants of a Specific Property")},
                                    {QStringLiteral("specific"), QStringLiteral("Specific Individual")}};
    return list;
}

// These codes choose the lookup in loadUsersFor and are sent with a specific user. A role added
// here loads no users until that method handles it.
const QList<BroadcastController::Target>& BroadcastController::roles()
{
    static const QList<Target> list{{QStringLiteral("tenant"), QStringLiteral("Tenant")},
                                    {QStringLiteral("landlord"), QStringLiteral("Landlord")},
                                    {QStringLiteral("agent_staff"), QStringLiteral("Staff Member")}};
    return list;
}

BroadcastController::BroadcastController(QObject* parent) : QObject(parent)
{
    Registry& registry = Registry::instance();
    _api = registry.tryFind<BroadcastApiService>();
    if (!_api)
        _api = registry.put(new BroadcastApiService(HttpHelper(HttpHelper::defaultBaseUrl())));
    // Called for its effect; the reference is not kept, and the loaders ask for it again when they
    // run.
    LookupsApiService::registered();
}

BroadcastController::~BroadcastController() = default;

BroadcastController& BroadcastController::registered()
{
    Registry& registry = Registry::instance();
    if (BroadcastController* c = registry.tryFind<BroadcastController>())
        return *c;
    return *registry.put(new BroadcastController());
}

void BroadcastController::setConfirmation(Confirmation confirmation)
{
    broadcast_detail::confirmationHook() = std::move(confirmation);
}

// Run this once per controller: append does not look for an existing "fcm" entry. clear() restores
// the same default channel, so the two must be kept in step.
void BroadcastController::onInit()
{
    _channels.append(QStringLiteral("fcm"));
    Q_EMIT selectedChannelsChanged();
}

void BroadcastController::onClose()
{
    // A reply that arrives after closing then fails its ticket check and changes nothing.
    _optionsLoad.invalidate();
}

// Setting the same text again emits nothing, so a field bound both ways does not loop. The old
// error text stays until validateMessage runs.
void BroadcastController::setMessage(const QString& message)
{
    if (message == _message)
        return;
    _message = message;
    Q_EMIT messageChanged();
}

void BroadcastController::setMessageError(const QString& text)
{
    if (text == _messageError)
        return;
    _messageError = text;
    Q_EMIT messageErrorChanged();
}

// The limit depends on the chosen channels: adding sms lowers it from 255 to 200, so a message
// that passed before may fail at the next check.
int BroadcastController::messageLimit() const
{
    return _channels.contains(broadcast_detail::kSms) ? 200 : 255;
}

std::optional<QString> BroadcastController::messageProblem() const
{
    if (_message.trimmed().isEmpty())
        return QStringLiteral("Please enter a message");
    // Length is taken from the untrimmed text, as that is what gets sent. QString counts UTF-16
    // units, so many emoji count as two. With sms chosen, 200 units pass and 201 do not.
    if (_message.size() > messageLimit())
        return QStringLiteral("Message exceeds character limit for the selected channels");
    return std::nullopt;
}

bool BroadcastController::validateMessage()
{
    const std::optional<QString> problem = messageProblem();
    // Set on success as well, so an error from an earlier check disappears.
    setMessageError(problem.value_or(QString()));
    return !problem;
}

void BroadcastController::toggleChannel(const QString& code)
{
    // removeOne returns false when the code was absent, and only then is it added. New codes go
    // last, so the list keeps the order of selection, which the request and the channel text
    // follow.
    if (!_channels.removeOne(code))
        _channels.append(code);
    Q_EMIT selectedChannelsChanged();
}

// Picking a target drops the property and user picked before, even if the target is the same one
// again. The role is kept, so returning to "specific" reloads users for the last role; with no
// role yet, that load ends without a request.
void BroadcastController::onRecipientTypeChanged(const QString& value)
{
    if (value.isEmpty())
        return;
    _target = value;
    _propertyId = -1;
    _userId = -1;
    Q_EMIT recipientsChanged();
    if (value == QLatin1String("propertyTenants"))
        fireAndForget(loadProperties(), broadcast_detail::kTag);
    else if (value == QLatin1String("specific"))
        fireAndForget(loadSpecificUsers(), broadcast_detail::kTag);
}

void BroadcastController::onSpecificRoleChanged(const QString& role)
{
    if (role.isEmpty())
        return;
    // Must be set before loadSpecificUsers, which copies the role for its request. The user is
    // reset because an id belongs to the list of one role.
    _role = role;
    _userId = -1;
    Q_EMIT recipientsChanged();
    fireAndForget(loadSpecificUsers(), broadcast_detail::kTag);
}

// Accepts only JSON numbers that are whole and exact: 12 passes, while 12.5 and the string "12" do
// not. The bound is 2^53 - 1, up to which a double holds every whole number exactly, so the cast
// cannot alter the id.
std::optional<qint64> BroadcastController::idOf(const QJsonValue& id)
{
    if (!id.isDouble())
        return std::nullopt;
    const double v = id.toDouble();
    if (!std::isfinite(v) || std::trunc(v) != v || std::fabs(v) > 9007199254740991.0)
        return std::nullopt;
    return qint64(v);
}

// On a bad id the earlier choice stays and no signal is sent. The id is not looked up in the
// loaded options, so it may be set before they arrive.
bool BroadcastController::selectProperty(const QJsonValue& id)
{
    const std::optional<qint64> value = idOf(id);
    if (!value)
        return false;
    _propertyId = *value;
    Q_EMIT recipientsChanged();
    return true;
}

bool BroadcastController::selectUser(const QJsonValue& id)
{
    const std::optional<qint64> value = idOf(id);
    if (!value)
        return false;
    _userId = *value;
    Q_EMIT recipientsChanged();
    return true;
}

void BroadcastController::setLoadingOptions(bool loading)
{
    if (loading == _loadingOptions)
        return;
    _loadingOptions = loading;
    Q_EMIT isLoadingOptionsChanged();
}

// Taking the ticket outdates any earlier option load, including one for users, so a slow old reply
// cannot overwrite a newer one.
QCoro::Task<void> BroadcastController::loadProperties(std::optional<QString> search)
{
    const LatestRequest::Ticket ticket = _optionsLoad.begin();
    return loadPropertiesFor(ticket, std::move(search));
}

QCoro::Task<void> BroadcastController::loadPropertiesFor(LatestRequest::Ticket ticket, std::optional<QString> search)
{
    // The controller may be destroyed while the lookup is awaited; this pointer then becomes null
    // and can be tested without touching the object.
    QPointer<BroadcastController> self(this);
    setLoadingOptions(true);
    LookupsApiService& lookups = LookupsApiService::registered();
    std::exception_ptr failure;
    QList<QJsonObject> rows;
    try {
        rows = co_await lookups.properties(search);
    } catch (...) {
        failure = std::current_exception();
    }
    // Must come before any member is used after the await. A stale load also leaves the loading
    // flag alone, since it now belongs to the newer load or was already reset.
    if (!self || !ticket.isCurrent())
        co_return;
    // A failed load is only logged, and the options from the last good load stay.
    if (failure)
        logLine(QStringLiteral("Error loading properties: ") + ErrorUtils::getErrorMessage(failure));
    else {
        _propertyOptions = rows;
        Q_EMIT optionsChanged();
    }
    setLoadingOptions(false);
}

QCoro::Task<void> BroadcastController::loadSpecificUsers(std::optional<QString> search)
{
    const LatestRequest::Ticket ticket = _optionsLoad.begin();
    // The old list is emptied before the request starts, so people of the previous role cannot be
    // picked while the new ones load.
    if (!_userOptions.isEmpty()) {
        _userOptions.clear();
        Q_EMIT optionsChanged();
    }
    // The role travels as a copy, so that the reply can be compared with whatever role is selected
    // by then.
    return loadUsersFor(ticket, _role, std::move(search));
}

// Reduces a lookup row to "id" and "name", the two fields the pick list and name search rely on. A
// landlord takes the first non-empty of business name, first name and name, so a row with only id
// 7 becomes "Landlord 7". Other roles use the name, else first and last name, which may leave it
// empty. The id is copied unchecked; idOf judges it when it is used.
QJsonObject BroadcastController::normalisedUser(const QJsonObject& row, const QString& role)
{
    const QJsonValue id = row.value(QStringLiteral("id"));
    QString name;
    if (role == QLatin1String("landlord")) {
        name = broadcast_detail::textOf(row, "business_name");
        if (name.isEmpty())
            name = broadcast_detail::textOf(row, "first_name");
        if (name.isEmpty())
            name = broadcast_detail::textOf(row, "name");
        if (name.isEmpty())
            name = QStringLiteral("Landlord ") + broadcast_detail::idText(id);
    } else {
        name = broadcast_detail::textOf(row, "name");
        if (name.isEmpty())
            name = broadcast_detail::fullName(row);
    }
    return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("name"), name}};
}

QCoro::Task<void> BroadcastController::loadUsersFor(LatestRequest::Ticket ticket, QString role,
                                                    std::optional<QString> search)
{
    QPointer<BroadcastController> self(this);
    const bool known = role == QLatin1String("tenant") || role == QLatin1String("landlord")
                       || role == QLatin1String("agent_staff");
    if (!known) {
        // An earlier load made stale by this ticket will not lower the loading flag itself, so it
        // is lowered here. This also covers the empty role.
        if (ticket.isCurrent())
            setLoadingOptions(false);
        co_return;
    }
    setLoadingOptions(true);
    LookupsApiService& lookups = LookupsApiService::registered();
    std::exception_ptr failure;
    QList<QJsonObject> rows;
    try {
        if (role == QLatin1String("tenant")) {
            // Only tenants are searched by the lookup itself; landlords and staff are fetched
            // without a search and narrowed further down.
            rows = co_await lookups.tenants(search);
        } else if (role == QLatin1String("landlord")) {
            const std::optional<QString> none;
            const QList<QVariantMap> maps = co_await lookups.landlords(none);
            for (const QVariantMap& m : maps)
                rows.append(QJsonObject::fromVariantMap(m));
        } else {
            const std::optional<QString> none;
            const ApiResponse<QJsonArray> answer = co_await lookups.staff(none);
            // An unsuccessful staff answer leaves the rows empty without counting as a failure, so
            // the options become an empty list and nothing is logged.
            if (answer.success == true && answer.data)
                for (const QJsonValue& v : *answer.data)
                    if (v.isObject())
                        rows.append(v.toObject());
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Besides a destroyed controller and a stale ticket, a role that changed during the wait also
    // discards the reply, so users of one role are never listed under another.
    if (!self || !ticket.isCurrent() || role != _role)
        co_return;
    if (failure) {
        logLine(QStringLiteral("Error loading specific users: ") + ErrorUtils::getErrorMessage(failure));
    } else {
        QList<QJsonObject> users;
        for (const QJsonObject& row : rows)
            users.append(normalisedUser(row, role));
        // Filtering has to follow normalisedUser, because only then does each row have the "name"
        // that is searched, such as a landlord's business name.
        if (role != QLatin1String("tenant"))
            users = broadcast_detail::filteredByName(users, search);
        _userOptions = users;
        Q_EMIT optionsChanged();
    }
    setLoadingOptions(false);
}

void BroadcastController::showError(const QString& text)
{
    fireAndForget(DialogBridge::showErrorDialog(text, QStringLiteral("Error")), broadcast_detail::kTag);
}

// True means the input passed and the hook, if one is set, was called; it does not mean the user
// agreed. Message problems go to the field's error text, the others to a dialog, and only the
// first one found is reported.
bool BroadcastController::showConfirmationDialog()
{
    if (!validateMessage())
        return false;
    std::optional<QString> problem;
    if (_channels.isEmpty())
        problem = QStringLiteral("Please select at least one channel");
    else if (_target.isEmpty())
        problem = QStringLiteral("Please select a recipient target");
    else if (_target == QLatin1String("propertyTenants") && _propertyId == -1)
        problem = QStringLiteral("Please select a property");
    else if (_target == QLatin1String("specific") && _role.isEmpty())
        problem = QStringLiteral("Please select a user role");
    else if (_target == QLatin1String("specific") && _userId == -1)
        problem = QStringLiteral("Please select a user");
    if (problem) {
        showError(*problem);
        return false;
    }
    // Exclusions left from an earlier confirmation would otherwise hide the recipient again, and
    // submitBroadcast would refuse to send.
    clearRecipientExclusions();
    if (broadcast_detail::confirmationHook())
        broadcast_detail::confirmationHook()(this);
    return true;
}

void BroadcastController::clearRecipientExclusions()
{
    if (_excluded.isEmpty())
        return;
    _excluded.clear();
    Q_EMIT exclusionsChanged();
}

void BroadcastController::toggleRecipientExclusion(qint64 id)
{
    // remove returns false when the id was not excluded, and only then is it inserted, so a second
    // call undoes the first.
    if (!_excluded.remove(id))
        _excluded.insert(id);
    Q_EMIT exclusionsChanged();
}

// The first row with the id decides. If its name is missing, empty or not a string, the result is
// none and callers show the id instead. Rows whose own id is unusable never match.
std::optional<QString> BroadcastController::nameIn(const QList<QJsonObject>& rows, qint64 id)
{
    for (const QJsonObject& row : rows)
        if (idOf(row.value(QStringLiteral("id"))) == id) {
            const QJsonValue name = row.value(QStringLiteral("name"));
            if (name.isString() && !name.toString().isEmpty())
                return name.toString();
            return std::nullopt;
        }
    return std::nullopt;
}

// Gives one chip or none. Group targets use id 0, a property or person its own id, and that id is
// what toggleRecipientExclusion expects. With role "tenant" and user 12 not among the options, the
// chip reads "tenant: 12"; excluding 12 empties the list. An unfinished choice gives an empty list
// too.
QList<BroadcastController::Chip> BroadcastController::buildRecipientList() const
{
    std::optional<Chip> chip;
    if (_target == QLatin1String("allTenants"))
        chip = Chip{0, QStringLiteral("All Tenants")};
    else if (_target == QLatin1String("allStaff"))
        chip = Chip{0, QStringLiteral("All Staff")};
    else if (_target == QLatin1String("allLandlords"))
        chip = Chip{0, QStringLiteral("All Landlords")};
    else if (_target == QLatin1String("propertyTenants") && _propertyId != -1)
        chip = Chip{_propertyId, QStringLiteral("Property: ")
                                     + nameIn(_propertyOptions, _propertyId).value_or(QString::number(_propertyId))};
    else if (_target == QLatin1String("specific") && _userId != -1)
        chip = Chip{_userId, _role + QStringLiteral(": ") + nameIn(_userOptions, _userId).value_or(QString::number(_userId))};
    if (!chip || _excluded.contains(chip->id))
        return {};
    return {*chip};
}

QString BroadcastController::channelsText() const
{
    QStringList names;
    for (const QString& code : _channels)
        names.append(valueInWords(code));
    return names.join(QStringLiteral(", "));
}

// Unlike the chips, this ignores exclusions and words an unfinished choice as a prompt. If the
// options hold no name for the id, it is shown instead, as in "Property 5".
QString BroadcastController::recipientSummary() const
{
    if (_target.isEmpty())
        return QStringLiteral("No recipient selected");
    if (_target == QLatin1String("allTenants"))
        return QStringLiteral("All Tenants");
    if (_target == QLatin1String("allStaff"))
        return QStringLiteral("All Staff Members");
    if (_target == QLatin1String("allLandlords"))
        return QStringLiteral("All Landlords");
    if (_target == QLatin1String("propertyTenants")) {
        if (_propertyId == -1)
            return QStringLiteral("Choose a property");
        return nameIn(_propertyOptions, _propertyId).value_or(QStringLiteral("Property ") + QString::number(_propertyId));
    }
    if (_target == QLatin1String("specific")) {
        if (_role.isEmpty())
            return QStringLiteral("Choose a user role");
        if (_userId == -1)
            return QStringLiteral("Choose a ") + _role;
        return nameIn(_userOptions, _userId).value_or(QStringLiteral("User ") + QString::number(_userId));
    }
    return _target;
}

// The recipients object carries an id only for a property or a specific person. Exclusions are not
// part of the body: with a single chip they mean all or nothing, which submitBroadcast checks
// before calling this.
FormBody::Body BroadcastController::broadcastBody() const
{
    QJsonObject recipients{{QStringLiteral("type"), _target}};
    if (_target == QLatin1String("propertyTenants"))
        recipients.insert(QStringLiteral("propertyId"), _propertyId);
    else if (_target == QLatin1String("specific"))
        recipients.insert(QStringLiteral("specificUser"),
                          QJsonObject{{QStringLiteral("id"), _userId}, {QStringLiteral("role"), _role}});
    return {{QStringLiteral("message"), _message},
            {QStringLiteral("broadcastVia"), QJsonArray::fromStringList(_channels)},
            {QStringLiteral("recipients"), recipients}};
}

QCoro::Task<void> BroadcastController::submitBroadcast()
{
    if (_submitting)
        co_return;
    // Empty when the only chip was excluded or the choice is incomplete, so neither case reaches
    // the server.
    if (buildRecipientList().isEmpty()) {
        showError(QStringLiteral("No active recipients to send to"));
        co_return;
    }
    ChangeOperation op(this, broadcast_detail::kTag);
    // The guard works on the same flag that the early return at the top tests, which is how a
    // second submit is turned away while one is running.
    op.guard = ChangeGuard::flag(&_submitting, [this] { Q_EMIT isSubmittingChanged(); });
    BroadcastApiService* api = _api;
    // The body is fixed here and captured by value together with the service pointer. Edits made
    // during the request do not change it, and the request itself never reads the controller.
    const FormBody::Body body = broadcastBody();
    op.request = [api, body] { return sendBroadcastOnce(api, body); };
    op.refusedText = QStringLiteral("Failed to send broadcast");
    op.successText = QStringLiteral("Broadcast dispatched successfully");
    op.successFromServer = false;
    // Only the message and exclusions are emptied; channels, target and picks stay for another
    // broadcast to the same recipients.
    op.thenSuccess(false).then([this] {
        setMessage(QString());
        clearRecipientExclusions();
    });
    co_await op.run();
}

void BroadcastController::clear()
{
    // Comes first so that a load still running cannot refill the lists emptied below. That load
    // will not lower the loading flag any more, which is why it is reset by hand.
    _optionsLoad.invalidate();
    _message.clear();
    _messageError.clear();
    _channels = QStringList{QStringLiteral("fcm")};
    _target.clear();
    _role.clear();
    _propertyId = -1;
    _userId = -1;
    _propertyOptions.clear();
    _userOptions.clear();
    _excluded.clear();
    _loadingOptions = false;
    // Signals go out only after every field is reset, so a listener that reads several of them
    // never sees a mix of old and new values.
    Q_EMIT messageChanged();
    Q_EMIT messageErrorChanged();
    Q_EMIT selectedChannelsChanged();
    Q_EMIT recipientsChanged();
    Q_EMIT optionsChanged();
    Q_EMIT exclusionsChanged();
    Q_EMIT isLoadingOptionsChanged();
}
