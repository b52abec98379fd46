#pragma once

#include "foundation/list/latest_request.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// The state of one detail page: the route's id, what is shown for it and what
// runs. A record is shown, and may be acted on, only while its id is the
// route's id; answers for an older id or an older load are dropped. An id the
// endpoint cannot take (a non-integer where an integer is expected) sends
// nothing and reads as not found at once.
class DetailState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString routeId READ routeId NOTIFY routeIdChanged)
    Q_PROPERTY(QString shownId READ shownId NOTIFY changed)
    Q_PROPERTY(bool loading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool notFound READ isNotFound NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
public:
    // True when `id` may go into a request path; the endpoint's own rule
    // (the API path helper's strict-integer test for integer ids).
    using IdRule = std::function<bool(const QString& id)>;

    class Load {
    public:
        Load() = default;
        const QString& id() const { return _id; }
        bool isCurrent() const { return _ticket.isCurrent(); }

    private:
        friend class DetailState;
        struct Flag;
        QString _id;
        LatestRequest::Ticket _ticket;
        std::shared_ptr<Flag> _flag;
    };

    // Ids that must be integers (ApiPath::isIntegerId).
    static IdRule integerIds();
    // Without a rule: any id that fits one path segment (not empty, ".", "..").
    explicit DetailState(QString routeId = {}, IdRule rule = {}, QObject* parent = nullptr);
    ~DetailState() override;

    const QString& routeId() const { return _routeId; }
    const QString& shownId() const { return _shownId; }
    bool isLoading() const { return _running > 0; }
    bool isNotFound() const { return _notFound; }
    const QString& error() const { return _error; }
    // A record for the route's id is on screen.
    bool isShowing() const { return !_shownId.isEmpty() && _shownId == _routeId; }
    // An action on the record with `recordId` may go ahead.
    bool matches(const QString& recordId) const { return isShowing() && recordId == _routeId; }

    // A new route id: what was shown goes, answers in flight are dropped.
    void setRouteId(const QString& id);
    void setIdRule(IdRule rule) { _rule = std::move(rule); }

    // Starts a load of the route's id; none (nothing to send, not found) when
    // the id is empty or breaks the id rule.
    std::optional<Load> begin();
    // The answer's record, when the load is current and the record's id is
    // the route's id (else not shown; a record of another id reads as not
    // found). True when shown.
    bool show(const Load& load, const QString& recordId);
    bool showNotFound(const Load& load);
    bool fail(const Load& load, const QString& error);
    // Nothing shown, nothing in flight (sign-out).
    void clear();

Q_SIGNALS:
    void routeIdChanged();
    void changed();

private:
    void finished(quint64 generation);

    LatestRequest _latest;
    QString _routeId;
    IdRule _rule;
    QString _shownId;
    QString _error;
    bool _notFound = false;
    int _running = 0;
    quint64 _generation = 0;
};
