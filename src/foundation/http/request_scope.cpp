/*
 * Ties running network replies to the lifetime of an owner. HttpHelper registers each reply
 * through track(), and destroying the scope or calling abortAll() marks the unfinished ones and
 * queues their abort; the mark is what wasAborted() reads later. A per-thread pointer, set and
 * restored by Within, supplies the scope to helpers that have none of their own.
 */
#include "foundation/http/request_scope.h"

#include <QNetworkReply>

namespace {
constexpr char kAbortedMark[] = "quorvelScopeAborted";
constexpr char kOwnScope[] = "quorvelOwnScope";

QPointer<RequestScope>& innermost()
{
    thread_local QPointer<RequestScope> scope;
    return scope;
}
}

RequestScope::RequestScope(QObject* parent) : QObject(parent) {}

RequestScope::~RequestScope() { abortAll(); }

RequestScope* RequestScope::of(QObject* owner)
{
    if (!owner)
        return nullptr;
    // Only a child carrying the mark set below is reused; a scope created separately under the
    // same owner is passed over.
    for (QObject* child : owner->children())
        if (auto* scope = qobject_cast<RequestScope*>(child); scope && scope->property(kOwnScope).toBool())
            return scope;
    auto* scope = new RequestScope(owner);
    scope->setProperty(kOwnScope, true);
    return scope;
}

// Saving the previous scope lets these nest, provided they end in reverse order.
RequestScope::Within::Within(RequestScope* scope) : _previous(innermost()) { innermost() = scope; }

RequestScope::Within::~Within() { innermost() = _previous; }

RequestScope* RequestScope::current() { return innermost().data(); }

void RequestScope::abortAll()
{
    const auto replies = std::exchange(_replies, {});
    for (const QPointer<QNetworkReply>& reply : replies) {
        if (!reply || reply->isFinished())
            continue;
        // Marked now, so an answer that still arrives before the abort runs
        // is dropped too; aborted on the next turn, away from the owner's
        // destructor.
        reply->setProperty(kAbortedMark, true);
        QMetaObject::invokeMethod(reply.data(), &QNetworkReply::abort, Qt::QueuedConnection);
    }
}

int RequestScope::activeCount() const
{
    int n = 0;
    for (const auto& reply : _replies)
        if (reply && !reply->isFinished())
            ++n;
    return n;
}

void RequestScope::track(QNetworkReply* reply)
{
    // Drops finished and deleted replies on each registration, so a long-lived scope does not grow
    // without end.
    _replies.removeIf([](const QPointer<QNetworkReply>& r) { return !r || r->isFinished(); });
    _replies.append(reply);
}

bool RequestScope::wasAborted(const QNetworkReply* reply) { return reply && reply->property(kAbortedMark).toBool(); }
