#pragma once

#include "foundation/registry.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>

class SocketService;

// Hands every server event of the real-time channel to whoever handles it,
// through SocketService's listeners (kept across reconnections): chat events
// to the chat feature's dispatch, new notifications to the inbox, and
// support-ticket replies to a toast and to the support controller of the
// user's portal while that ticket's page is open. Payloads that are not JSON
// objects are dropped; a handler's failure never reaches the next event.
class RealtimeEventRouter : public QObject, public Lifecycle {
    Q_OBJECT
public:
    // Finds the registered SocketService and listens to every event of events().
    explicit RealtimeEventRouter(QObject* parent = nullptr);
    ~RealtimeEventRouter() override;
    void onClose() override;

    // The events listened to, in the order the listeners are added.
    static const QStringList& events();

    // The support-ticket detail controller of one portal ("tenant",
    // "landlord", "agent_staff"): takes a reply for the open ticket. The
    // support features install theirs; an empty entry logs that nothing took it.
    using SupportDispatch = std::function<void(const QJsonObject& payload)>;
    static void setSupportDispatch(const QString& userType, SupportDispatch dispatch);

    // The chat feature's handler of every chat event (all of events() but the
    // heartbeat, notifications and support replies); none set drops them.
    using ChatDispatch = std::function<void(const QString& event, const QJsonObject& payload)>;
    static void setChatDispatch(ChatDispatch dispatch);

    // The toast a support reply raises: its de-duplication key, texts and ticket.
    struct SupportToast {
        QString key;
        QString title;
        QString body;
        QString ticketId;
    };
    // None when the payload is no support reply or names no ticket.
    static std::optional<SupportToast> supportToastFor(const QJsonObject& payload, qint64 nowMs);
    // ticketId, requestId or id at the top level, then inside `data`; as text.
    static std::optional<QString> ticketIdOf(const QJsonObject& payload);
    // The ticket's detail route for the user type: only for a whole positive
    // id (one leading "/" dropped) and a portal type; none otherwise.
    static std::optional<QString> supportDetailRoute(const std::optional<QString>& userType, const QString& ticketId);
    // Where a click on the toast leads: the ticket's detail route, else "/notifications".
    static QString toastTarget(const std::optional<QString>& userType, const QString& ticketId);
    // A text longer than `max` becomes its first max - 3 characters and "...".
    static QString shorten(const QString& text, int max);

    // The keys of the support replies toasted within the last few seconds.
    QStringList shownToastKeys() const { return _shownToasts.keys(); }
    // Sign-out: the next user's replies toast afresh.
    void clearShownToasts();

private:
    void route(const QString& event, const QJsonValue& payload);
    void onNotification(const QJsonObject& payload);
    void onSupportMessage(const QJsonObject& payload);
    void showSupportToast(const QJsonObject& payload);
    void dispatchSupport(const QJsonObject& payload);

    QPointer<SocketService> _socket;
    QList<int> _listeners;
    QHash<QString, QPointer<QTimer>> _shownToasts;
};
