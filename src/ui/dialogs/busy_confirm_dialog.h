#pragma once

#include <QColor>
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
    QString title;
    QString message;
    QString confirmText = QStringLiteral("Confirm");
    QString cancelText = QStringLiteral("Cancel");
    QColor confirmColour{};  // invalid: the theme's primary colour
    QString objectName = QStringLiteral("busyConfirmDialog");
};

// Answers the action's answer, or none when the dialog closed without it.
QCoro::Task<std::optional<bool>> ask(QWidget* context, Options options, std::function<QCoro::Task<bool>()> action);

} // namespace BusyConfirm
