#pragma once

#include <QPointer>
#include <QWidget>

class AppVersionController;
class Card;
class PlainLabel;
class QPushButton;

// The whole window while this version may not be used: why, the latest
// version, and a way to update or check again.
class AppVersionBlockScreen : public QWidget {
    Q_OBJECT
public:
    explicit AppVersionBlockScreen(AppVersionController* controller, QWidget* parent = nullptr);

private:
    void refresh();
    // The theme's colours (a switch keeps the screen and redoes only these).
    void restyle();

    QPointer<AppVersionController> _controller;
    Card* _card;
    PlainLabel* _title;
    PlainLabel* _message;
    PlainLabel* _latest;
    QPushButton* _update;
    QPushButton* _retry;
};

// The soft notice: an update is available or support ends soon.
class AppVersionNoticeDialog : public QWidget {
    Q_OBJECT
public:
    AppVersionNoticeDialog(AppVersionController* controller, const QString& title, const QString& message,
                           bool offersUpdate, QWidget* parent = nullptr);

Q_SIGNALS:
    void closeRequested();
};
