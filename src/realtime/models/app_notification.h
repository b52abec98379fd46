#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// One notification of the signed-in user's inbox, from a list row or from a
// "notification:new" payload. Immutable: marking read makes a copy.
struct AppNotification {
    qint64 dispatchDetailId = 0;
    QString eventType;
    QString title = QStringLiteral("Notification");
    QString body;
    std::optional<QJsonObject> data;
    QDateTime createdAt;
    bool isRead = false;

    // Raises AppException when `notification` or `data` is not an object or
    // `dispatchDetailId` is not a number.
    static AppNotification fromJson(const QJsonValue& json);
    QJsonObject toJson() const;
    AppNotification markedRead() const;

    bool operator==(const AppNotification&) const = default;
};
