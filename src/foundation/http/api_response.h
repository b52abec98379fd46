/*
 * Reads the server's response envelope into optionals and defines the exception that carries a
 * failed envelope's message. fromJson picks the known keys one by one and passes "data" and each
 * element of "items" to the caller's reader, so the envelope knows nothing about T. The first
 * value of a wrong type throws, and no partly filled envelope comes back. objectEnvelope is the
 * ready-made form for payloads that must be JSON objects.
 */
#pragma once

#include "foundation/app_exception.h"
#include "foundation/json_readers.h"
#include "foundation/strict_json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// The response envelope {success, message, data, error, items, total, page, limit, hasMore, meta}.
template <class T>
struct ApiResponse {
    // None when the reader finds no usable flag, so test for true explicitly: an empty optional is
    // neither success nor a stated failure.
    std::optional<bool> success;
    std::optional<QString> message;
    std::optional<T> data;
    // Kept as raw JSON of whatever type was sent; undefined means the key was absent, which stays
    // distinct from an explicit null.
    QJsonValue error = QJsonValue::Undefined;
    std::optional<QList<T>> items;
    std::optional<qint64> total;
    std::optional<qint64> page;
    std::optional<qint64> limit;
    std::optional<bool> hasMore;
    std::optional<QJsonObject> meta;

    // Wrong JSON types in message, total, page, limit, hasMore or meta raise a type failure.
    static ApiResponse fromJson(const QJsonObject& json, const std::function<T(const QJsonValue&)>& itemReader)
    {
        ApiResponse r;
        r.success = boolFromJson(json.value(QStringLiteral("success")));
        const QJsonValue message = json.value(QStringLiteral("message"));
        if (!message.isUndefined() && !message.isNull()) {
            if (!message.isString())
                typeFailure("message");
            r.message = message.toString();
        }
        const QJsonValue data = json.value(QStringLiteral("data"));
        // The reader is not called for a missing or null "data", so it need not handle either.
        // Whatever it throws leaves fromJson.
        if (!data.isUndefined() && !data.isNull())
            r.data = itemReader(data);
        r.error = json.value(QStringLiteral("error"));
        const QJsonValue items = json.value(QStringLiteral("items"));
        // An empty array gives an engaged, empty list, while a missing or null key gives none;
        // callers can tell "no results" from "no list".
        if (!items.isUndefined() && !items.isNull()) {
            if (!items.isArray())
                typeFailure("items");
            QList<T> list;
            // Null elements do reach the reader, unlike a null "items" itself, and one that throws
            // fails the whole answer.
            for (const QJsonValue& v : items.toArray())
                list.append(itemReader(v));
            r.items = list;
        }
        r.total = readInt(json, "total");
        r.page = readInt(json, "page");
        r.limit = readInt(json, "limit");
        const QJsonValue hasMore = json.value(QStringLiteral("hasMore"));
        if (!hasMore.isUndefined() && !hasMore.isNull()) {
            if (!hasMore.isBool())
                typeFailure("hasMore");
            r.hasMore = hasMore.toBool();
        }
        const QJsonValue meta = json.value(QStringLiteral("meta"));
        if (!meta.isUndefined() && !meta.isNull()) {
            if (!meta.isObject())
                typeFailure("meta");
            r.meta = meta.toObject();
        }
        return r;
    }

private:
    // Marked noreturn because the callers go straight on to use the value as if its type had been
    // proven.
    [[noreturn]] static void typeFailure(const char* key)
    {
        throw AppException(QStringLiteral("Unexpected type for \"%1\" in the server's answer.").arg(QLatin1String(key)));
    }
    static std::optional<qint64> readInt(const QJsonObject& json, const char* key)
    {
        const QJsonValue v = json.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        // JSON numbers are doubles in Qt, so this accepts any number; a quoted "12" fails.
        if (!v.isDouble())
            typeFailure(key);
        return intFromJson(v);
    }
};

// An envelope raised as the failure itself (an answer whose success is not true).
class ApiEnvelopeError : public AppException {
public:
    // The base class is built first and copies the text, and only then is the optional moved into
    // the member. The base holds "" for a missing message, while message() still tells missing
    // from empty.
    explicit ApiEnvelopeError(std::optional<QString> message)
        : AppException(message.value_or(QString())), _message(std::move(message)) {}
    // Takes an envelope of any T, since only its message is used.
    template <class T>
    explicit ApiEnvelopeError(const ApiResponse<T>& response) : ApiEnvelopeError(response.message) {}
    const std::optional<QString>& message() const { return _message; }
    QString printed() const override { return QStringLiteral("ApiResponse: ") + text(); }

private:
    std::optional<QString> _message;
};

// The envelope of an answer whose "data" and every element of "items" must be
// objects; any other kind fails the whole answer with JsonTypeError.
inline ApiResponse<QJsonObject> objectEnvelope(const QJsonObject& answer)
{
    return ApiResponse<QJsonObject>::fromJson(answer, [](const QJsonValue& v) {
        // Runs for "data" and for each element of "items", so a bad element is reported under the
        // name "data" too: {"items": [{}, 5]} fails at the 5. A null "data" never gets here and
        // stays none.
        if (!v.isObject())
            throw JsonTypeError("type error: \"data\" is not an object");
        return v.toObject();
    });
}
