#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

// Contact rules the agency forms share (landlords, staff).
namespace ContactRules {
// The Kenyan number in the 254 form (twelve digits), or none for a blank or
// invalid text. Non-digits are dropped first; 254 + 9, 0 + 9 or 7/1 + 8 digits.
std::optional<QString> kenyanPhone(const QString& text);
// The whole trimmed text is an e-mail address.
bool isValidEmail(const QString& text);
}

// A request body whose keys keep the form's order (a JSON object sorts them).
namespace FormBody {
using Body = QList<QPair<QString, QJsonValue>>;
QJsonObject toObject(const Body& body);
QStringList keysOf(const Body& body);
}
