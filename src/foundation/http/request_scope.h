#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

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
//
// Every controller (and page) has one by default: `of(owner)` is the owner's
// own scope, made on first use as its child. The kit's reads (a PagedList's
// fetch, a detail load through loadDetail) start their requests `Within` it,
// so a controller disposed with its route, or a page that goes, ends its
// loads without a line of its own. Changes (ChangeOperation) are not scoped:
// they run to their end and their outcome is still told.
class RequestScope : public QObject {
    Q_OBJECT
public:
    explicit RequestScope(QObject* parent = nullptr);
    ~RequestScope() override;

    // The owner's own scope (none for no owner).
    static RequestScope* of(QObject* owner);

    // While one lives, requests sent by a helper without a scope of its own
    // register with `scope` (requests start at once, up to their first wait,
    // so this covers the start of a request task).
    class Within {
    public:
        explicit Within(RequestScope* scope);
        ~Within();
        Within(const Within&) = delete;
        Within& operator=(const Within&) = delete;

    private:
        QPointer<RequestScope> _previous;
    };
    // The scope of the innermost Within, or none.
    static RequestScope* current();
    // Starts `start` within the owner's scope and hands back the running task.
    template <class Task>
    static Task startFor(QObject* owner, const std::function<Task()>& start)
    {
        const Within within(of(owner));
        return start();
    }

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
