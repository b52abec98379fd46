/*
 * Reduces a phone text to its digits and brings them to one international form, matches e-mail
 * texts against a pattern, and turns an ordered list of body entries into a JSON object or a list
 * of its keys.
 */
#include "foundation/formatting/contact_rules.h"

#include <QRegularExpression>

namespace ContactRules {

std::optional<QString> kenyanPhone(const QString& text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    QString digits;
    // Signs, spaces and letters drop out here: "0712-345 678" becomes ten digits and ends as
    // 254712345678, while "+254 0712 345 678" keeps thirteen and gives none.
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    if (digits.isEmpty())
        return std::nullopt;
    if (digits.startsWith(QLatin1String("254")))
        return digits.size() == 12 ? std::optional<QString>(digits) : std::nullopt;
    if (digits.startsWith(QLatin1Char('0')))
        return digits.size() == 10 ? std::optional<QString>(QStringLiteral("254") + digits.mid(1)) : std::nullopt;
    if (digits.startsWith(QLatin1Char('7')) || digits.startsWith(QLatin1Char('1')))
        return digits.size() == 9 ? std::optional<QString>(QStringLiteral("254") + digits) : std::nullopt;
    return std::nullopt;
}

bool isValidEmail(const QString& text)
{
    // The domain is four bracketed numbers or dotted labels ending in two or more letters, so
    // "a@b" fails.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(([^<>()\[\]\\.,;:\s@"]+(\.[^<>()\[\]\\.,;:\s@"]+)*)|(".+"))@((\[[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\])|(([a-zA-Z\-0-9]+\.)+[a-zA-Z]{2,}))$)"));
    return pattern.match(text.trimmed()).hasMatch();
}

} // namespace ContactRules

namespace FormBody {

QJsonObject toObject(const Body& body)
{
    QJsonObject o;
    // insert replaces an equal key, so the last duplicate wins here; keysOf lists both.
    for (const auto& [key, value] : body)
        o.insert(key, value);
    return o;
}

QStringList keysOf(const Body& body)
{
    QStringList keys;
    for (const auto& entry : body)
        keys << entry.first;
    return keys;
}

} // namespace FormBody
