#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

// A confirmation that runs its action while it stays open: "Confirm" is
// disabled and shows a small ring while the action runs, and the dialog
// closes once the action has answered, whatever the answer. "Cancel" and a
// tap outside close it without running anything.
namespace BusyConfirm {

struct Options {
    QString title{};
    QString message{};
    QString confirmText = QStringLiteral("Confirm");
    QString cancelText = QStringLiteral("Cancel");
    QColor confirmColour{};  // invalid: the theme's primary colour
    QString objectName = QStringLiteral("busyConfirmDialog");
    // The caller's own busy flag (the same operation may already run, started
    // elsewhere): while it holds, "Confirm" is disabled and shows its ring.
    // `watchBusy` connects a change of the flag to `changed` for `receiver`'s life.
    std::function<bool()> busy;
    std::function<void(QObject* receiver, std::function<void()> changed)> watchBusy;
};

// Lets "Confirm" follow `source`'s flag `isBusy`, announced by `changed`.
template <class Source, class Signal>
void followBusy(Options& options, Source* source, bool (Source::*isBusy)() const, Signal changed)
{
    QPointer<Source> guard(source);
    options.busy = [guard, isBusy] { return guard && ((*guard).*isBusy)(); };
    options.watchBusy = [guard, changed](QObject* receiver, std::function<void()> f) {
        if (guard)
            QObject::connect(guard.data(), changed, receiver, [f] { f(); });
    };
}

// Answers the action's answer, or none when the dialog closed without it.
QCoro::Task<std::optional<bool>> ask(QWidget* context, Options options, std::function<QCoro::Task<bool>()> action);

} // namespace BusyConfirm
