#pragma once

#include <QJsonValue>
#include <QString>
#include <optional>

// Lenient readers for the loose types the back end sends.
std::optional<bool> boolFromJson(const QJsonValue& value);
std::optional<qint64> intFromJson(const QJsonValue& value);

namespace TypeHelpers {
std::optional<qint64> parseInt(const QJsonValue& value);
}

// Conveniences for record readers: a missing or odd field becomes empty.
namespace json {
QString str(const QJsonValue& value);                 // text, number as written, else ""
std::optional<double> number(const QJsonValue& value); // number or numeric text
}
