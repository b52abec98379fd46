#pragma once

#include "foundation/http/api_response.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// What a change's request answered when it did not raise.
struct ChangeReply {
    bool accepted = true;           // false: the server answered without success
    std::optional<QString> message; // the server's own text, if it sent one
    std::optional<QString> warning; // shown inside the success dialog
    std::optional<QString> title;   // a refusal's own title instead of errorTitle

    template <class T>
    static ChangeReply of(const ApiResponse<T>& answer)
    {
        ChangeReply reply;
        reply.accepted = answer.success == true;
        reply.message = answer.message;
        return reply;
    }
};

// The busy mark of one change. While it is held a second press of the same
// change answers false at once and sends nothing. Given back once; the owner
// must still exist when it is touched (the operation checks that).
class ChangeGuard {
public:
    // No mark: every press runs.
    ChangeGuard() = default;
    // A flag of the owner; `changed` runs after each change of its value.
    static ChangeGuard flag(bool* flag, std::function<void()> changed = {});
    // A key in the owner's set of running changes ("bank-4"); an empty key is no mark.
    static ChangeGuard key(QSet<QString>* running, QString key, std::function<void()> changed = {});

    bool isHeld() const;
    void hold();
    void release();

private:
    std::function<bool()> _isHeld;
    std::function<void(bool)> _set;
    bool _holding = false;
};

// The one shape of a change (create, update, delete, toggle) of a controller:
//   mark busy -> optional loading overlay -> the request -> overlay hidden ->
//   a raise or a refusal: mark given back, error dialog (not awaited unless
//   asked), false;
//   success: the steps in the order they were added (calls started now,
//   awaited reloads, the success dialog), mark given back, true.
// The owner is checked after every wait: once it is gone nothing of it is
// touched, and the operation ends (false after the request, true after a
// step) unless `reportWhenOwnerGone` keeps the dialogs going.
//
// Build it as a named object and run it (GCC 12: no braced or lambda
// temporaries inside the awaited call):
//   ChangeOperation op(this, kTag);
//   op.guard = ChangeGuard::flag(&_isCreating, [this] { Q_EMIT busyChanged(); });
//   op.request = ChangeOperation::envelope<QJsonObject>([api, body] { return api->create(body); });
//   op.failurePrefix = "An error occurred while creating landlord: ";
//   op.refusedText = "Failed to create landlord";
//   op.successText = "Landlord created successfully";
//   op.then([this] { fireAndForget(reload(), kTag); }).thenSuccess();
//   co_return co_await op.run();
class ChangeOperation {
public:
    using Request = std::function<QCoro::Task<ChangeReply>()>;
    using Call = std::function<void()>;
    using Step = std::function<QCoro::Task<void>()>;

    ChangeOperation(QObject* owner, QString tag);

    ChangeGuard guard;
    Request request;

    // An overlay with this text while the request runs; empty: none.
    QString loadingText;
    // A raised failure: prefix + its text; without a prefix its text alone
    // (the fallback when it has none). An aborted request shows nothing.
    QString failurePrefix;
    QString failureFallback = QStringLiteral("An unexpected error occurred.");
    // The raised failure as it prints (describeFailure) after the prefix, not its cleaned text.
    bool rawFailureText = false;
    // A refusal: the server's message, else this.
    QString refusedText;
    QString errorTitle = QStringLiteral("Error");
    // The success dialog: the server's message, else this.
    QString successText;
    QString successTitle = QStringLiteral("Success");
    // False: the success dialog says successText whatever the server sent.
    bool successFromServer = true;
    // The success dialog closes by itself after the dialogs' auto-close time.
    bool successClosesItself = false;
    // A raised failure is shown, then raised on to the caller (who keeps its input).
    bool raiseAfterFailure = false;
    // The error dialog is awaited, and the mark given back only after it.
    bool awaitFailureDialog = false;
    // The mark is given back as soon as the request returns (before any dialog or step).
    bool releaseAfterRequest = false;
    // After the owner went: the outcome is still shown, the steps that touch
    // the owner are skipped, and success still answers true.
    bool reportWhenOwnerGone = false;

    // Steps after success, in this order.
    ChangeOperation& then(Call call);             // started now, not awaited
    ChangeOperation& thenAwait(Step step);        // awaited
    ChangeOperation& thenSuccess(bool awaited = true); // the success dialog

    // A request that answers the envelope: `op.request = ChangeOperation::envelope<QJsonObject>([api, id] {
    // return api->archive(id); });` (success and message read from the answer).
    template <class T>
    static Request envelope(std::function<QCoro::Task<ApiResponse<T>>()> call)
    {
        return [call]() -> QCoro::Task<ChangeReply> {
            const ApiResponse<T> answer = co_await call();
            co_return ChangeReply::of(answer);
        };
    }

    // Runs a copy of the operation. A step that raises gives the mark back
    // and the raise reaches the caller.
    QCoro::Task<bool> run() const;

    // The server's text when it sent a non-empty one, else `fallback`.
    static QString messageOr(const std::optional<QString>& message, const QString& fallback);

private:
    struct After {
        enum class Kind { Call, Await, Success } kind;
        Call call;
        Step step;
        bool awaited = true;
    };
    static QCoro::Task<bool> runCopy(ChangeOperation op);
    QCoro::Task<void> showFailure(std::exception_ptr failure, const ChangeReply& reply) const;

    QPointer<QObject> _owner;
    QString _tag;
    QList<After> _after;
};
