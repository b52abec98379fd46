#pragma once

#include "ui/widgets/card.h"

#include <QTimer>
#include <chrono>
#include <functional>

class PlainLabel;
class QPushButton;

// The warning before the session ends, counting down once a second; at zero
// it closes and runs the log-out action.
class SessionExpiryDialog : public Card {
    Q_OBJECT
public:
    using Callback = std::function<void()>;
    SessionExpiryDialog(std::chrono::milliseconds remaining, Callback logout, Callback stay, QWidget* parent = nullptr);

    // "1m 5s", "45s".
    static QString formatTime(std::chrono::milliseconds duration);
    std::chrono::milliseconds timeRemaining() const { return _timeRemaining; }
    QString contentText() const;
    bool isCounting() const { return _timer.isActive(); }

Q_SIGNALS:
    // The dialog wants to close (button or zero); the host closes it.
    void closeRequested();
    // One second less is shown.
    void timeRemainingChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void tick();
    void refreshText();
    void end(const Callback& action);

    std::chrono::milliseconds _given;
    std::chrono::milliseconds _timeRemaining{0};
    Callback _logout, _stay;
    QTimer _timer;
    PlainLabel* _content;
    bool _started = false;
    bool _ended = false;
};
