#pragma once

#include <QObject>

// The figures of the bell in the app bar: how many notifications are unread
// and by how many the count last rose. The notification inbox provides them;
// the shell finds them through the registry, so it includes no feature.
class UnreadBadge : public QObject {
    Q_OBJECT
    Q_PROPERTY(int unreadCount READ unreadCount NOTIFY unreadCountChanged)
    Q_PROPERTY(int recentIncrease READ recentIncrease NOTIFY recentIncreaseChanged)
public:
    using QObject::QObject;

    virtual int unreadCount() const = 0;
    virtual int recentIncrease() const = 0;

Q_SIGNALS:
    void unreadCountChanged(int count);
    void recentIncreaseChanged(int increase);
};
