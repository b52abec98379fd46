#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QWidget;

// A click outside a form layer or Esc closes it, but never while its request
// runs, and typed input is only dropped after the user confirms. The layer is
// shown with barrierDismissible false; this filter takes over its barrier.
class DismissGuard : public QObject {
    Q_OBJECT
public:
    struct Checks {
        std::function<bool()> busy;       // ignore the dismissal while true
        std::function<bool()> hasChanges; // ask before dropping the input
        QString discardMessage;
        // False: a click outside does nothing (Esc still asks).
        bool outsideCloses = true;
        // Set: runs in place of closing or asking (the layer asks its own question).
        std::function<void()> instead{};
    };

    // Call once `content` sits on its layer; the guard lives as long as the layer.
    static DismissGuard* install(QWidget* content, Checks checks);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DismissGuard(QWidget* host, QWidget* content, Checks checks);
    void request();

    QPointer<QWidget> _host;
    QPointer<QWidget> _content;
    Checks _checks;
    bool _asking = false;
};
