#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <optional>

class PlainLabel;

// A short notice at the bottom of the window that hides itself after a
// while. Plain text; one at a time per window (a new one replaces the old).
// It covers nothing but itself: the page and any dialog stay usable.
class SnackBar : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Info, Success, Warning, Error };

    // Shows `text` at the bottom of the window of `parent` for `duration`
    // (none: Durations' snack-bar time); null when there is no window.
    // `leadingDot` puts a small white filled circle before the text.
    static SnackBar* show(QWidget* parent, const QString& text, Kind kind = Kind::Info,
                          std::optional<std::chrono::milliseconds> duration = std::nullopt, bool leadingDot = false);
    using QWidget::show;
    // The notice showing in the window of `widget`, if any.
    static SnackBar* current(const QWidget* widget);

    QString text() const;
    Kind kind() const { return _kind; }
    // Hides it now (it deletes itself).
    void dismiss();

Q_SIGNALS:
    void dismissed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SnackBar(QWidget* window, const QString& text, Kind kind, std::chrono::milliseconds duration, bool leadingDot);
    void place();

    QPointer<QWidget> _window;
    PlainLabel* _text;
    Kind _kind;
    QTimer _timer;
    bool _gone = false;
};
