/*
 * Sorts the payloads that SocketService delivers by event name and passes them to the inbox, the
 * support handlers or the chat handler. The constructor adds one listener per event name and keeps
 * the ids, which onClose uses to take them off again. The installed handlers live in
 * function-local statics, so they can be set before a router exists and outlast it. A support
 * reply can arrive under two event names; both run the same toast check, whose keys expire by
 * timer, and the same dispatch to the open ticket page.
 */
#include "realtime/services/realtime_event_router.h"

#include "foundation/dialogs/ui_bridge.h"
#include "foundation/http/api_path.h"
#include "foundation/log.h"
#include "foundation/navigation/navigation_controller.h"
#include "foundation/router/router_delegate.h"
#include "foundation/router/routes.h"
#include "foundation/session_ports.h"
#include "realtime/controllers/notification_controller.h"
#include "realtime/realtime_timings.h"
#include "realtime/services/socket_service.h"

#include <QDateTime>
#include <QMap>
#include <cmath>

namespace {

const QString kNotificationNew = QStringLiteral("notification:new");
const QString kSupportMessageNew = QStringLiteral("support_ticket_message:new");
const QString kSupportReply = QStringLiteral("support_ticket_reply");

// Built on first use, so a feature can install its handler at any point of start-up without
// depending on the order of static initialisation.
QMap<QString, RealtimeEventRouter::SupportDispatch>& supportTable()
{
    static QMap<QString, RealtimeEventRouter::SupportDispatch> table;
    return table;
}

RealtimeEventRouter::ChatDispatch& chatDispatch()
{
    static RealtimeEventRouter::ChatDispatch dispatch;
    return dispatch;
}

QString supportLogTag(const QString& userType)
{
    if (userType == QLatin1String("tenant"))
        return QStringLiteral("[TenantSupport]");
    if (userType == QLatin1String("landlord"))
        return QStringLiteral("[LandlordSupport]");
    // dispatchSupport asks for a tag only after supportDetailRoute has accepted the user type, so
    // what is left here is "agent_staff".
    return QStringLiteral("[AgentSupport]");
}

// The root router's location wins over the navigation controller's; with neither there the result
// is an empty string.
QString routerLocationNow()
{
    if (auto* router = RouterDelegate::root())
        return router->currentLocation();
    if (auto* nav = Registry::instance().tryFind<NavigationController>())
        return nav->activeRoute();
    return {};
}

std::optional<QString> signedInUserType()
{
    if (auto* users = Registry::instance().tryFind<UserTypeProvider>())
        return users->currentUserType();
    return std::nullopt;
}

// Undefined is a missing key and Null an explicit JSON null; both count as absent. An empty
// string, 0 or false counts as present.
bool presentValue(const QJsonValue& v) { return !v.isUndefined() && !v.isNull(); }

// A value as text: texts as they are, whole numbers without a fraction.
QString eventText(const QJsonValue& v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Below 9.0e15, just under 2^53, a double holds whole numbers exactly, so the cast loses
        // nothing: 42.0 becomes "42", while 1.5 goes on to the next line and becomes "1.5".
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Objects and arrays give an empty string, which firstText still returns as a hit instead of
    // trying the next place.
    return {};
}

QJsonObject objectAt(const QJsonObject& payload, const char* key)
{
    // A missing key or a value of another type gives an empty object, so callers can look up
    // fields in the result without a check.
    const QJsonValue v = payload.value(QLatin1String(key));
    return v.isObject() ? v.toObject() : QJsonObject();
}

// The first of the places that holds something, as text; none when none does.
std::optional<QString> firstText(std::initializer_list<QJsonValue> values)
{
    // The order of the list is the order of preference.
    for (const QJsonValue& v : values)
        if (presentValue(v))
            return eventText(v);
    return std::nullopt;
}

} // namespace

RealtimeEventRouter::RealtimeEventRouter(QObject* parent) : QObject(parent)
{
    _socket = &Registry::instance().find<SocketService>();
    // The listeners capture this, so they must be gone before the router is; the destructor runs
    // onClose for that.
    for (const QString& event : events())
        _listeners << _socket->addEventListener(event, [this, event](const QJsonValue& payload) { route(event, payload); });
}

RealtimeEventRouter::~RealtimeEventRouter() { onClose(); }

void RealtimeEventRouter::onClose()
{
    // The pointer is null when the service was destroyed first, and there is then nothing to take
    // off. A second call finds the id list empty, so closing and then destroying the router does
    // no harm.
    if (_socket)
        for (int id : std::as_const(_listeners))
            _socket->removeEventListener(id);
    _listeners.clear();
    clearShownToasts();
}

const QStringList& RealtimeEventRouter::events()
{
    static const QStringList list{QStringLiteral("heartbeat_ack"),
                                  kNotificationNew,
                                  kSupportMessageNew,
                                  QStringLiteral("new_chat_message"),
                                  QStringLiteral("typing_status"),
                                  QStringLiteral("user_presence"),
                                  QStringLiteral("chat_read_receipt"),
                                  QStringLiteral("group_added"),
                                  QStringLiteral("group_member_added"),
                                  QStringLiteral("group_member_removed"),
                                  QStringLiteral("group_membership_revoked")};
    return list;
}

void RealtimeEventRouter::setSupportDispatch(const QString& userType, SupportDispatch dispatch)
{
    // Installing a handler again for the same user type replaces the earlier one.
    supportTable().insert(userType, std::move(dispatch));
}

void RealtimeEventRouter::setChatDispatch(ChatDispatch dispatch) { chatDispatch() = std::move(dispatch); }

void RealtimeEventRouter::route(const QString& event, const QJsonValue& value)
{
    if (!value.isObject())
        return;
    const QJsonObject payload = value.toObject();
    try {
        if (event == kNotificationNew)
            onNotification(payload);
        else if (event == kSupportMessageNew)
            onSupportMessage(payload);
        else if (event != QLatin1String("heartbeat_ack") && chatDispatch())
            chatDispatch()(event, payload);
        // heartbeat_ack: nothing to do.
    } catch (...) {
        // One event's failure never reaches the next one.
    }
}

void RealtimeEventRouter::onNotification(const QJsonObject& payload)
{
    // Three independent steps: a row the inbox cannot read still gets its
    // toast and its support refresh.
    try {
        auto& registry = Registry::instance();
        if (registry.isRegistered<NotificationController>())
            registry.find<NotificationController>().onSocketNotification(payload);
    } catch (...) {
    }
    try {
        showSupportToast(payload);
    } catch (...) {
    }
    try {
        // Other notifications stop at the inbox step and, if they carry a message object, the
        // toast; only a support reply is passed to the open ticket page.
        if (payload.value(QStringLiteral("eventType")).toString() == kSupportReply)
            dispatchSupport(payload);
    } catch (...) {
    }
}

void RealtimeEventRouter::onSupportMessage(const QJsonObject& payload)
{
    try {
        showSupportToast(payload);
    } catch (...) {
    }
    // Has no guard of its own: an exception from the support handler ends in route's catch.
    dispatchSupport(payload);
}

std::optional<QString> RealtimeEventRouter::ticketIdOf(const QJsonObject& payload)
{
    const QJsonObject data = objectAt(payload, "data");
    // All top-level places come before those in data: {"id": 7, "data": {"ticketId": 42}} gives
    // "7".
    return firstText({payload.value(QStringLiteral("ticketId")), payload.value(QStringLiteral("requestId")),
                      payload.value(QStringLiteral("id")), data.value(QStringLiteral("ticketId")),
                      data.value(QStringLiteral("requestId")), data.value(QStringLiteral("id"))});
}

std::optional<QString> RealtimeEventRouter::supportDetailRoute(const std::optional<QString>& userType,
                                                               const QString& ticketId)
{
    const QString id = ticketId.startsWith(QLatin1Char('/')) ? ticketId.mid(1) : ticketId;
    const auto number = ApiPath::strictInteger(id);
    // The type test belongs here because dispatchSupport dereferences the user type once it has a
    // route. An id of 0, a negative one or text that is no whole number gives no route.
    if (!number || *number <= 0 || !userType)
        return std::nullopt;
    if (*userType == QLatin1String("tenant"))
        return Routes::tenantSupportTicketDetailPath(id);
    if (*userType == QLatin1String("landlord"))
        return Routes::landlordSupportTicketDetailPath(id);
    if (*userType == QLatin1String("agent_staff"))
        return Routes::agentTenantSupportTicketDetailPath(id);
    return std::nullopt;
}

QString RealtimeEventRouter::toastTarget(const std::optional<QString>& userType, const QString& ticketId)
{
    return supportDetailRoute(userType, ticketId).value_or(QStringLiteral("/notifications"));
}

QString RealtimeEventRouter::shorten(const QString& text, int max)
{
    // With a max of 56, a text of 60 characters keeps its first 53 and ends at exactly 56 with the
    // dots.
    return text.size() > max ? text.left(max - 3) + QStringLiteral("...") : text;
}

std::optional<RealtimeEventRouter::SupportToast> RealtimeEventRouter::supportToastFor(const QJsonObject& payload,
                                                                                    qint64 nowMs)
{
    // onNotification passes every notification through here, so a payload must prove to be a
    // support reply: by its eventType, or by carrying a message object.
    if (payload.value(QStringLiteral("eventType")).toString() != kSupportReply
        && !payload.value(QStringLiteral("message")).isObject())
        return std::nullopt;
    const auto ticket = ticketIdOf(payload);
    // ticketIdOf can return an empty text, for an empty string or an id that is an object, and no
    // key or route can be built from that.
    if (!ticket || ticket->isEmpty())
        return std::nullopt;
    const QJsonObject message = objectAt(payload, "message");
    const QJsonObject data = objectAt(payload, "data");
    const QJsonObject notification = objectAt(payload, "notification");
    // Names the single reply within its ticket, from the most specific id down to the creation
    // time. With none of them the current time stands in, so replies that cannot be told apart are
    // still shown unless they fall in the same millisecond.
    const QString part = firstText({message.value(QStringLiteral("id")), payload.value(QStringLiteral("dispatchDetailId")),
                                    payload.value(QStringLiteral("dispatchId")), data.value(QStringLiteral("message")),
                                    payload.value(QStringLiteral("createdAt"))})
                             .value_or(QString::number(nowMs));
    const QString sender = firstText({message.value(QStringLiteral("sender_name")), data.value(QStringLiteral("senderName"))})
                               .value_or(QString())
                               .trimmed();
    const QString senderType =
        firstText({message.value(QStringLiteral("sender_type")), data.value(QStringLiteral("senderType"))})
            .value_or(QString())
            .trimmed();
    const QString text = firstText({message.value(QStringLiteral("message")), data.value(QStringLiteral("message")),
                                    notification.value(QStringLiteral("body"))})
                             .value_or(QStringLiteral("Support ticket #%1 has a new reply.").arg(*ticket));
    SupportToast toast;
    // Ticket 12 with message id 90 gives "12_90"; the same reply under the other event name gets
    // the same key if it carries the same ids.
    toast.key = *ticket + QLatin1Char('_') + part;
    toast.ticketId = *ticket;
    // Shortened after the prefix is joined on, so the limit covers the whole title; the body below
    // is treated the same way.
    toast.title = shorten(sender.isEmpty() ? QStringLiteral("New support ticket reply")
                                           : QStringLiteral("New support reply from ") + sender,
                          56);
    toast.body = shorten((senderType.isEmpty() ? QString() : senderType + QStringLiteral(": ")) + text, 120);
    return toast;
}

void RealtimeEventRouter::showSupportToast(const QJsonObject& payload)
{
    const auto toast = supportToastFor(payload, QDateTime::currentMSecsSinceEpoch());
    // A key still in the table means this reply was handled a moment ago, perhaps under the other
    // event name.
    if (!toast || _shownToasts.contains(toast->key))
        return;
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    const QString key = toast->key;
    connect(timer, &QTimer::timeout, this, [this, key, timer] {
        // After clearShownToasts the same key may have been entered again with a newer timer; an
        // old timer must not remove that entry.
        if (_shownToasts.value(key) == timer)
            _shownToasts.remove(key);
        timer->deleteLater();
    });
    // Recorded before the look for a UI, so a reply that arrives while there is none still counts
    // as shown until its key expires.
    _shownToasts.insert(key, timer);
    timer->start(RealtimeEventTimings::current().toastKeyLifetime);
    UiBridge* ui = UiBridge::current();
    if (!ui)
        return;
    const QString ticket = toast->ticketId;
    // The user type is read at the click, not at arrival, so the target fits whoever is signed in
    // then.
    ui->showCustomNotification(
        toast->title, toast->body,
        [ticket] {
            if (auto* router = RouterDelegate::root())
                router->toNamed(toastTarget(signedInUserType(), ticket));
        },
        {QStringLiteral("#00897B"), QStringLiteral("#43A047")}, QStringLiteral("messages"));
}

void RealtimeEventRouter::dispatchSupport(const QJsonObject& payload)
{
    const auto ticket = ticketIdOf(payload);
    if (!ticket)
        return;
    const std::optional<QString> userType = signedInUserType();
    const auto route = supportDetailRoute(userType, *ticket);
    // The location must equal the ticket's route exactly, so a reply to another ticket never
    // reaches the open page's controller.
    if (!route || routerLocationNow() != *route)
        return;
    // A copy, so a handler may replace or clear its own table entry while it runs. A type without
    // an entry gives an empty function.
    const SupportDispatch dispatch = supportTable().value(*userType);
    if (!dispatch) {
        logLine(supportLogTag(*userType) + QStringLiteral(" Realtime ignored: no initialized detail controller"));
        return;
    }
    dispatch(payload);
}

void RealtimeEventRouter::clearShownToasts()
{
    for (const QPointer<QTimer>& timer : std::as_const(_shownToasts))
        if (timer) {
            // Stopping first keeps a timer from firing between here and its deferred deletion.
            timer->stop();
            timer->deleteLater();
        }
    _shownToasts.clear();
}
