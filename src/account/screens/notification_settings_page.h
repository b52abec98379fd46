#pragma once

#include <QWidget>

class NotificationPreferencesController;
class QVBoxLayout;

// The notification preferences matrix: categories by channel, as a table on
// wide windows and one card per category on narrow ones. Each switch saves
// its channel's whole map; a channel that failed to load shows an error with
// a retry instead of its switches.
class NotificationSettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit NotificationSettingsPage(QWidget* parent = nullptr);
    NotificationPreferencesController* controller() const { return _controller; }
    bool showsMobileLayout() const { return _mobile; }

private:
    void widthCrossed();
    void rebuild();
    QWidget* buildTable();
    QWidget* buildCards();
    QWidget* channelControl(const QString& channel, const QString& category);

    NotificationPreferencesController* _controller;
    QVBoxLayout* _outer;
    QWidget* _content = nullptr;
    bool _mobile = false;
};
