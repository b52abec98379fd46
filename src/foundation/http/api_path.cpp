/*
 * Appends segments to a path and remembers whether any id was unusable. Once _valid is false no
 * later call restores it, so a chain can run to its end and be checked once through path().
 */
#include "foundation/http/api_path.h"

#include <QUrl>

ApiPath::ApiPath(QString base) : _path(std::move(base)) {}

ApiPath& ApiPath::lit(const QString& part)
{
    _path += QLatin1Char('/') + part;
    return *this;
}

ApiPath& ApiPath::id(const QString& id)
{
    // These would name another resource (the list itself, or a parent).
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String(".."))
        _valid = false;
    else
        _path += QLatin1Char('/') + segment(id);
    return *this;
}

ApiPath& ApiPath::id(qint64 id)
{
    _path += QLatin1Char('/') + QString::number(id);
    return *this;
}

ApiPath& ApiPath::intId(const QString& text)
{
    // The parsed number is appended, not the text: "007" becomes "/7".
    if (const auto value = strictInteger(text))
        return id(*value);
    _valid = false;
    return *this;
}

std::optional<QString> ApiPath::path() const
{
    if (!_valid)
        return std::nullopt;
    return _path;
}

QString ApiPath::segment(const QString& id) { return QString::fromLatin1(QUrl::toPercentEncoding(id)); }

std::optional<qint64> ApiPath::strictInteger(const QString& text)
{
    const qsizetype start = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (text.size() == start)
        return std::nullopt;
    // toLongLong alone would also accept a "+" and surrounding blanks, so the characters are
    // checked first.
    for (qsizetype i = start; i < text.size(); ++i)
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    // Digits alone can still overflow: "9223372036854775808" is one past the largest value and
    // gives none.
    if (!ok)
        return std::nullopt;
    return value;
}
