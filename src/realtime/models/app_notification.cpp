/*
 * Turns a notification's JSON into a record and back. Reading starts from the struct's defaults
 * and overwrites a field only when its key holds a value, so a sparse payload still gives a usable
 * record, while a wrongly shaped one raises before any record is returned.
 */
#include "realtime/models/app_notification.h"

#include "foundation/app_exception.h"
#include "foundation/json_readers.h"

#include <QJsonDocument>

AppNotification AppNotification::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        throw AppException(QStringLiteral("Notification is not a JSON object"));
    const QJsonObject o = json.toObject();
    // A missing key and an explicit null count the same: both leave the field's default in place.
    const auto present = [&](const char* key) {
        const QJsonValue v = o.value(QLatin1String(key));
        return !v.isUndefined() && !v.isNull();
    };
    AppNotification n;
    if (present("dispatchDetailId")) {
        const QJsonValue id = o.value(QStringLiteral("dispatchDetailId"));
        if (!id.isDouble())
            throw AppException(QStringLiteral("dispatchDetailId is not a number"));
        // The cast drops any fraction, so 12.9 becomes 12.
        n.dispatchDetailId = static_cast<qint64>(id.toDouble());
    }
    if (present("eventType"))
        n.eventType = json::str(o.value(QStringLiteral("eventType")));
    if (present("notification")) {
        const QJsonValue inner = o.value(QStringLiteral("notification"));
        if (!inner.isObject())
            throw AppException(QStringLiteral("notification is not an object"));
        const QJsonObject note = inner.toObject();
        // Without a title here, the record keeps the default "Notification".
        if (note.contains(QStringLiteral("title")) && !note.value(QStringLiteral("title")).isNull())
            n.title = json::str(note.value(QStringLiteral("title")));
        if (note.contains(QStringLiteral("body")) && !note.value(QStringLiteral("body")).isNull())
            n.body = json::str(note.value(QStringLiteral("body")));
    }
    if (present("data")) {
        const QJsonValue data = o.value(QStringLiteral("data"));
        if (!data.isObject())
            throw AppException(QStringLiteral("data is not an object"));
        n.data = data.toObject();
    }
    // Set first as the fallback for a missing or unparsable date. Since equality compares
    // createdAt, parsing one undated payload twice can give unequal records.
    n.createdAt = QDateTime::currentDateTime();
    if (present("createdAt")) {
        const QDateTime parsed = QDateTime::fromString(json::str(o.value(QStringLiteral("createdAt"))), Qt::ISODateWithMs);
        if (parsed.isValid())
            n.createdAt = parsed;
    }
    // Only a JSON true marks the row read; 1, "true", null or no key leave it unread without
    // raising.
    n.isRead = o.value(QStringLiteral("isRead")) == QJsonValue(true);
    return n;
}

QJsonObject AppNotification::toJson() const
{
    QJsonObject o{
        {QStringLiteral("dispatchDetailId"), dispatchDetailId},
        {QStringLiteral("eventType"), eventType},
        {QStringLiteral("notification"), QJsonObject{{QStringLiteral("title"), title}, {QStringLiteral("body"), body}}},
        {QStringLiteral("createdAt"), createdAt.toString(Qt::ISODateWithMs)},
        {QStringLiteral("isRead"), isRead},
    };
    // An empty object is still written; the key is left out only when no data was set.
    if (data)
        o.insert(QStringLiteral("data"), *data);
    return o;
}

AppNotification AppNotification::markedRead() const
{
    AppNotification copy = *this;
    copy.isRead = true;
    return copy;
}
