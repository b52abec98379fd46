#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QNetworkReply;

// The requests of one owner (a page, a controller). An HttpHelper given the
// scope (HttpHelper::setScope) registers each reply with it; when the scope
// is destroyed, or abortAll() is called, every reply still running is
// aborted and its awaiting call ends with RequestAborted, which nobody
// reports. A helper whose scope is already gone sends nothing and raises
// RequestAborted at once.
//
// The awaiting coroutines resume on a later turn of the event loop, never
// inside the destructor, so an owner that dies with its scope is fully gone
// (its QPointers are null) by the time they see the failure.
class RequestScope : public QObject {
    Q_OBJECT
public:
    explicit RequestScope(QObject* parent = nullptr);
    ~RequestScope() override;

    // Aborts every request registered so far; the scope stays usable.
    void abortAll();
    // Requests registered and not finished yet.
    int activeCount() const;

    // Registers a reply (HttpHelper does this).
    void track(QNetworkReply* reply);
    // True when the scope aborted this reply.
    static bool wasAborted(const QNetworkReply* reply);

private:
    QList<QPointer<QNetworkReply>> _replies;
};
