#include "foundation/http/request_scope.h"

#include <QNetworkReply>

namespace {
constexpr char kAbortedMark[] = "quorvelScopeAborted";
}

RequestScope::RequestScope(QObject* parent) : QObject(parent) {}

RequestScope::~RequestScope() { abortAll(); }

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
    _replies.removeIf([](const QPointer<QNetworkReply>& r) { return !r || r->isFinished(); });
    _replies.append(reply);
}

bool RequestScope::wasAborted(const QNetworkReply* reply) { return reply && reply->property(kAbortedMark).toBool(); }
