#pragma once

#include "foundation/http/api_response.h"
#include "foundation/list/latest_request.h"
#include "foundation/log.h"
#include "foundation/registry.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// The ticket a desk's details page has open, as every support controller
// holds it (the agency's desk and both portals): the record, its thread, the
// mark of a visible load, and which answers may land.
//
// Only the open ticket is written: an answer (visible or silent) lands when
// its id is the page's (the one it opened, else the route's) and it answers
// the newest request for that id (one LatestRequest per ticket). A thread
// replacement keeps the local rows still "sending" or "failed".
class OpenSupportTicket : public QObject {
    Q_OBJECT
public:
    // What tells the desks apart.
    struct Options {
        QString tag;                // fireAndForget's tag
        QString logPrefix;          // "[AgentSupport] "
        QString noun;               // "request" / "ticket": the word of the push log lines
        QString routePrefix;        // "/agent/tenant-support/": the ticket page's route before the id
        QString senderType;         // the local rows' sender
        bool markLocalRows = false; // local rows also carry "is_local"
        // A ticket whose answer carries no thread empties the one shown
        // (else the thread shown stays).
        bool emptyThreadWithoutList = false;
        QString failurePrefix;   // the dialog of a failed visible load, before the failure
        QString refusedFallback; // the dialog of a refused visible load without a message
    };
    using Request = std::function<QCoro::Task<ApiResponse<QJsonObject>>(QString id)>;

    // Where a pushed message for a ticket goes.
    struct Push {
        enum class Kind { Ignored, Shown, RouteOnly };
        Kind kind = Kind::Ignored;
        QString id; // the ticket's id as a whole number
    };

    OpenSupportTicket(Options options, Request request, QObject* parent);

    const Options& options() const { return _options; }
    const std::optional<QJsonObject>& selected() const { return _selected; }
    const QList<QJsonObject>& messages() const { return _messages; }
    bool isLoading() const { return _loading; }
    // The id the details page opened (empty: none).
    const QString& openId() const { return _openId; }
    // The ticket the details page shows: the one it opened, else the route's.
    QString shownId() const;
    // A ticket page (with an id) is the current route.
    bool isDetailRoute() const;
    bool isDetailRouteFor(const QString& id) const;

    // Visible (`showLoading`: clears the ticket and its thread first, marks
    // isLoading, reports failures in a dialog) or silent (neither).
    QCoro::Task<void> fetch(QString id, bool showLoading);
    // The ticket page went: its ticket is no longer written.
    void close(const QString& id);

    // Appends the local row of a reply being sent; its client id.
    QString addLocalReply(const QString& text);
    // Marks the local row of `clientId`; false when it is no longer in the thread.
    bool markLocalReply(const QString& clientId, const QString& status);

    // Logs a pushed message (its ticket and keys only) and says where it goes:
    // the ticket shown, the route's ticket not loaded yet, or nowhere.
    Push routePush(const QJsonObject& payload) const;

    // Changed in place without a signal; the caller emits (a merged push).
    std::optional<QJsonObject>& selectedInPlace() { return _selected; }
    QList<QJsonObject>& messagesInPlace() { return _messages; }

    // Sign-out: ticket, thread, ids and requests.
    void clear();

Q_SIGNALS:
    void selectedChanged();
    void messagesChanged();
    void loadingChanged();

private:
    void setLoading(bool loading);
    void setSelected(std::optional<QJsonObject> ticket);
    void replaceThread(const QList<QJsonObject>& arrived);
    LatestRequest& requestsFor(const QString& id);
    void log(const QString& text) const;

    Options _options;
    Request _request;
    std::optional<QJsonObject> _selected;
    QList<QJsonObject> _messages;
    bool _loading = false;
    QString _openId;
    QString _visibleId;
    std::map<QString, std::unique_ptr<LatestRequest>> _requests;
};

// A pushed support message to the open ticket page's controller (`active`),
// else to the registered one once made, else only a log line.
template <class Registered, class Controller>
void dispatchSupportPush(Controller* active, const QString& logPrefix, const QJsonObject& payload)
{
    Controller* target = active;
    if (!target) {
        Registry& registry = Registry::instance();
        if (!registry.isMade<Registered>()) {
            logLine(logPrefix + QStringLiteral("Realtime ignored: no initialized detail controller"));
            return;
        }
        target = &registry.find<Registered>();
    }
    target->onRealtimeSupportMessage(payload);
}
