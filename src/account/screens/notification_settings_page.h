#pragma once

#include <QWidget>

class NotificationPreferencesController;
class QGridLayout;

// The notification preferences matrix: categories by channel. Each switch
// saves its channel's whole map; a channel that failed to load shows an error
// with a retry instead of its switches.
class NotificationSettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit NotificationSettingsPage(QWidget* parent = nullptr);
    NotificationPreferencesController* controller() const { return _controller; }

private:
    void rebuild();

    NotificationPreferencesController* _controller;
    QGridLayout* _grid;
};
