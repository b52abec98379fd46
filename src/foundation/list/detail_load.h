#pragma once

#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/dialogs/ui_bridge.h"
#include "foundation/http/request_scope.h"
#include "foundation/list/detail_state.h"

#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// What one detail request answered: the record, or the refusal's text (the
// server's message, else the controller's fallback).
template <class Record>
struct DetailAnswer {
    std::optional<Record> record;
    QString refusal;

    static DetailAnswer of(Record r) { return DetailAnswer{std::move(r), QString()}; }
    static DetailAnswer refused(QString text) { return DetailAnswer{std::nullopt, std::move(text)}; }
    // A record family's answer (envelope::Single): its record when it
    // succeeded, else its message (`fallback` when it sent none).
    template <class Answer>
    static DetailAnswer from(const Answer& answer, const QString& fallback)
    {
        if (!answer.succeeded())
            return refused(answer.message.value_or(fallback));
        return of(*answer.data);
    }
};

// The parts of one detail load that differ between controllers.
template <class Record>
struct DetailLoadSteps {
    std::function<QCoro::Task<DetailAnswer<Record>>()> request;
    // The record's id as the route writes it.
    std::function<QString(const Record&)> idOf;
    // A new route id: what was held for the old one goes (optional).
    std::function<void()> dropShown;
    // The answer of the latest load: the record when its id is the route's id,
    // none when another record came back.
    std::function<void(const std::optional<Record>&)> take;
    // Reports; the state has been marked already (optional each).
    std::function<void(std::exception_ptr)> failed;
    std::function<void(const QString&)> refused;

    // Both reports in the shared error dialog, not awaited: a failure as
    // `prefix` and its text (an aborted request says nothing), a refusal as its text.
    void reportFailures(QString prefix, QString tag)
    {
        failed = [prefix, tag](std::exception_ptr failure) {
            if (!isRequestAborted(failure))
                fireAndForget(DialogBridge::showErrorDialog(prefix + ErrorUtils::getErrorMessage(failure), QStringLiteral("Error")), tag);
        };
        refused = [tag](const QString& text) { fireAndForget(DialogBridge::showErrorDialog(text, QStringLiteral("Error")), tag); };
    }
};

// Loads the record of `id` on `state`, the way every detail controller does:
// a new id drops what was shown first; nothing is sent for an id the state
// refuses; an answer is read only while its load is the latest and `owner`
// lives; a failure or a refusal marks the state only when no record of this
// id is on screen yet (a failed refresh keeps the page), and is reported.
// The request is the owner's: it ends when the owner goes.
// Answers true when a request went out.
template <class Record>
QCoro::Task<bool> loadDetail(QPointer<QObject> owner, DetailState* state, QString id, DetailLoadSteps<Record> steps)
{
    if (id != state->routeId()) {
        state->setRouteId(id);
        if (steps.dropShown)
            steps.dropShown();
    }
    const std::optional<DetailState::Load> load = state->begin();
    if (!load)
        co_return false;
    std::exception_ptr failure;
    DetailAnswer<Record> answer;
    try {
        QCoro::Task<DetailAnswer<Record>> pending = RequestScope::startFor(owner.data(), steps.request);
        answer = co_await std::move(pending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!owner || !load->isCurrent())
        co_return true;
    if (failure) {
        if (!state->isShowing())
            state->fail(*load, ErrorUtils::getErrorMessage(failure));
        if (steps.failed)
            steps.failed(failure);
        co_return true;
    }
    if (!answer.record) {
        if (!state->isShowing())
            state->showNotFound(*load);
        if (steps.refused)
            steps.refused(answer.refusal);
        co_return true;
    }
    // show() also answers true when it marked a record of another id as not found.
    const bool shown = state->show(*load, steps.idOf(*answer.record)) && state->isShowing();
    steps.take(shown ? answer.record : std::nullopt);
    co_return true;
}
