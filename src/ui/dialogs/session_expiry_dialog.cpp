/*
 * Counts down a session's last seconds beside two buttons and runs at most one of the two
 * callbacks it was given. The count begins with the first show, not with construction, and each
 * tick takes off a second, rewrites the message and emits a signal. Both buttons and the end of
 * the count go through end(), which stops the timer, asks the host to close the dialog and then
 * runs the chosen callback.
 */
#include "ui/dialogs/session_expiry_dialog.h"

#include "ui/dialogs/dialog_timings.h"
#include "ui/theme/material_colors.h"
#include "ui/theme/theme_controller.h"
#include "ui/widgets/plain_label.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace std::chrono;

SessionExpiryDialog::SessionExpiryDialog(milliseconds remaining, Callback logout, Callback stay, QWidget* parent)
    : Card(parent), _given(remaining), _logout(std::move(logout)), _stay(std::move(stay))
{
    const AppTheme theme = ThemeController::current();
    setObjectName(QStringLiteral("SessionExpiryDialog"));
    setFill(theme.dialogBackground);
    setRadius(theme.dialogRadius);
    setShadow(Material::withOpacity(Material::black, 0.2), QPointF(0, 4), 12);
    setFixedWidth(420);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(16);
    auto* title = new PlainLabel(QStringLiteral("Session Expiring Soon"), this);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->styled(20, 600, theme.textPrimary);
    column->addWidget(title);
    _content = new PlainLabel(QString(), this);
    _content->setObjectName(QStringLiteral("dialogMessage"));
    _content->styled(15, 400, theme.textPrimary);
    _content->setWordWrap(true);
    column->addWidget(_content);

    auto* row = new QHBoxLayout();
    row->addStretch(1);
    auto* logoutButton = new QPushButton(QStringLiteral("Logout"), this);
    auto* stayButton = new QPushButton(QStringLiteral("Stay Logged In"), this);
    for (QPushButton* b : {logoutButton, stayButton}) {
        b->setProperty("variant", QStringLiteral("text"));
        row->addWidget(b);
    }
    logoutButton->setObjectName(QStringLiteral("logoutButton"));
    stayButton->setObjectName(QStringLiteral("stayButton"));
    column->addLayout(row);

    connect(logoutButton, &QPushButton::clicked, this, [this] { end(_logout); });
    connect(stayButton, &QPushButton::clicked, this, [this] { end(_stay); });
    connect(&_timer, &QTimer::timeout, this, &SessionExpiryDialog::tick);
    // Lets timeRemaining() and contentText() answer before the dialog is first shown.
    _timeRemaining = _given;
    refreshText();
}

QString SessionExpiryDialog::formatTime(milliseconds d)
{
    // Parts of a second are cut off, and minutes are not carried into hours: 3,725,000 ms reads
    // "62m 5s".
    const auto minutes = duration_cast<std::chrono::minutes>(d).count();
    const auto seconds = duration_cast<std::chrono::seconds>(d).count() % 60;
    if (minutes >= 1)
        return QStringLiteral("%1m %2s").arg(minutes).arg(seconds);
    return QStringLiteral("%1s").arg(seconds);
}

QString SessionExpiryDialog::contentText() const { return _content->text(); }

void SessionExpiryDialog::showEvent(QShowEvent* event)
{
    Card::showEvent(event);
    // Showing the dialog again must not put the full time back.
    if (_started)
        return;
    _started = true;
    _timeRemaining = _given;
    refreshText();
    // The interval only sets the pace: a tick takes off one second whatever its length.
    _timer.start(int(DialogTimings::get().countdownTick.count()));
}

void SessionExpiryDialog::refreshText()
{
    _content->setText(QStringLiteral("Your session will expire in ") + formatTime(_timeRemaining)
                      + QStringLiteral(". Would you like to stay logged in?"));
}

void SessionExpiryDialog::tick()
{
    // Leaves before the subtraction, so a tick while the dialog is hidden cannot reach the log-out
    // below.
    if (!isVisible() || _ended) {
        _timer.stop();
        return;
    }
    // Cuts to whole seconds before subtracting: 5400 ms becomes 4 s on the first tick and 0 on the
    // fifth, which ends the count.
    _timeRemaining = seconds(duration_cast<seconds>(_timeRemaining).count() - 1);
    refreshText();
    Q_EMIT timeRemainingChanged();
    if (_timeRemaining < seconds(1))
        end(_logout);
}

void SessionExpiryDialog::end(const Callback& action)
{
    if (_ended)
        return;
    // Set before the signal and the callback, so a click or a nested call arriving during either
    // finds the dialog ended and cannot run a second action.
    _ended = true;
    _timer.stop();
    // `action` refers to a member of this dialog, so a slot on this signal may close the dialog
    // but must leave its deletion for later.
    Q_EMIT closeRequested();
    if (action)
        action();
}
