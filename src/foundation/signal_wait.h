#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>
#include <tuple>
#include <type_traits>
#include <utility>

// Awaits the next emission of a signal, with an optional time limit:
//
//     const auto answer = co_await nextSignal(dialog, &QDialog::finished);
//     if (!answer) ... // the time ran out, or the sender went first
//
// The wait settles exactly once, into a promise that the wait shares with its
// connections: a second emission, one after the time limit, or one already on
// its way when the waiting coroutine has gone reaches the promise, never the
// coroutine's frame. (QCoro's own signal awaiter queues a call into the frame
// that no disconnect takes back, so a signal emitted twice in one turn, or
// just after its time-out, resumes a coroutine that has moved on or is gone.)
// The coroutine resumes from the event loop, never inside the emitter's call.
namespace signal_wait_detail {

template <class... Args>
struct Value {
    using type = std::tuple<std::decay_t<Args>...>;
};
template <class Arg>
struct Value<Arg> {
    using type = std::decay_t<Arg>;
};

template <class Signal>
struct SignalValue;
template <class C, class R, class... Args>
struct SignalValue<R (C::*)(Args...)> {
    using type = typename Value<Args...>::type;
};

template <class V>
struct State {
    QPromise<std::optional<V>> promise;
    bool done = false;
    QMetaObject::Connection emitted;
    QMetaObject::Connection gone;
    QMetaObject::Connection timedOut;
    std::unique_ptr<QTimer> timer;

    // Every connection holds the state: cut them all, or the state holds itself.
    void cut()
    {
        QObject::disconnect(emitted);
        QObject::disconnect(gone);
        QObject::disconnect(timedOut);
        if (timer)
            timer->stop();
    }
    void settle(std::optional<V> value)
    {
        if (done)
            return;
        done = true;
        cut();
        promise.addResult(std::move(value));
        promise.finish();
    }
};

template <class V>
std::shared_ptr<State<V>> armed(QObject* sender, std::chrono::milliseconds timeout)
{
    auto state = std::make_shared<State<V>>();
    state->promise.start();
    if (!sender) {
        state->settle(std::nullopt);
        return state;
    }
    state->gone = QObject::connect(sender, &QObject::destroyed, QCoreApplication::instance(),
                                   [state] { state->settle(std::nullopt); });
    if (timeout.count() >= 0) {
        state->timer = std::make_unique<QTimer>();
        state->timer->setSingleShot(true);
        state->timer->setInterval(timeout);
        state->timedOut = QObject::connect(state->timer.get(), &QTimer::timeout, QCoreApplication::instance(),
                                           [state] { state->settle(std::nullopt); });
        state->timer->start();
    }
    return state;
}

template <class V>
QCoro::Task<std::optional<V>> settled(std::shared_ptr<State<V>> state)
{
    QFuture<std::optional<V>> future = state->promise.future();
    std::optional<V> value = co_await future;
    co_return value;
}

} // namespace signal_wait_detail

// The next emission of `signal` from `sender`: its arguments (one argument as
// itself, none or several as a tuple), or none when `timeout` passed first
// (a negative one never passes) or the sender was destroyed. The wait begins
// at the call, so an emission before the co_await is not missed.
template <class T, class Signal>
QCoro::Task<std::optional<typename signal_wait_detail::SignalValue<Signal>::type>>
nextSignal(T* sender, Signal signal, std::chrono::milliseconds timeout = std::chrono::milliseconds(-1))
{
    using V = typename signal_wait_detail::SignalValue<Signal>::type;
    auto state = signal_wait_detail::armed<V>(sender, timeout);
    if (sender && !state->done)
        state->emitted = QObject::connect(
            sender, signal, sender, [state](auto&&... args) { state->settle(V(std::forward<decltype(args)>(args)...)); },
            Qt::DirectConnection);
    return signal_wait_detail::settled<V>(state);
}

// The next time-out of `timer`, running or not (a signal with a private tag,
// which is never read): an empty tuple, or none when `limit` passed first or
// the timer was destroyed.
inline QCoro::Task<std::optional<std::tuple<>>> nextTimeout(QTimer* timer,
                                                           std::chrono::milliseconds limit = std::chrono::milliseconds(-1))
{
    auto state = signal_wait_detail::armed<std::tuple<>>(timer, limit);
    if (timer && !state->done)
        state->emitted = QObject::connect(timer, &QTimer::timeout, timer, [state] { state->settle(std::tuple<>()); },
                                          Qt::DirectConnection);
    return signal_wait_detail::settled<std::tuple<>>(state);
}
