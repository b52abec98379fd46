#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>
#include <stdexcept>

// A JSON value of the wrong kind for a record field. Not an AppException on
// purpose: callers word it ("Login error: ...") or treat it as a missing record.
class JsonTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Strict readers shared by records that must not guess: null/absent gives none, the wrong kind throws.
namespace strictjson {
std::optional<QString> text(const QJsonObject& json, const QString& key);
std::optional<qint64> integer(const QJsonObject& json, const QString& key);
std::optional<bool> flag(const QJsonObject& json, const QString& key);
QJsonValue orNull(const std::optional<QString>& v);
QJsonValue orNull(const std::optional<qint64>& v);
QJsonValue orNull(const std::optional<bool>& v);
}
