/*
 * Takes the claims out of a token's middle part and turns "exp" into a local time, a yes or no, or
 * a time left. The calls build on each other: decodeToken() feeds getTokenExpiry(), which feeds
 * the two functions that compare with the clock. Malformed input at any step becomes nullopt,
 * which isTokenExpired() reports as expired.
 */
#include "auth/services/jwt_utils.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringDecoder>
#include <cmath>

namespace JwtUtils {

namespace {
// 9999-12-31T23:59:59Z in seconds since 1970.
constexpr qint64 kLatestExpirySeconds = 253402300799;
}

std::optional<QJsonObject> decodeToken(const QString& token)
{
    const QStringList parts = token.split(QLatin1Char('.'));
    // Empty parts count, so "a..b" passes here and fails later, when its empty payload is parsed
    // as JSON.
    if (parts.size() != 3)
        return std::nullopt;
    QByteArray payload = parts.at(1).toLatin1();
    // Base64url payloads come without padding; one of 6 characters gets two '=' to reach 8.
    while (payload.size() % 4 != 0)
        payload.append('=');
    const auto decoded = QByteArray::fromBase64Encoding(
        payload, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    // Stateless makes a character cut off at the end an error instead of keeping it for a next
    // call. Decoding happens when the QString is built, so hasError() has to be asked after that.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(*decoded);
    if (utf8.hasError())
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

std::optional<QDateTime> getTokenExpiry(const QString& token)
{
    const auto payload = decodeToken(token);
    if (!payload)
        return std::nullopt;
    const QJsonValue exp = payload->value(QStringLiteral("exp"));
    qint64 seconds = 0;
    if (exp.isDouble()) {
        const double d = exp.toDouble();
        // Checked before any cast: converting an out-of-range double is undefined.
        if (!std::isfinite(d) || std::fabs(d) > double(kLatestExpirySeconds))
            return std::nullopt;
        if (d != std::trunc(d))
            return std::nullopt; // a fractional number is not an integer claim
        seconds = static_cast<qint64>(d);
    } else if (exp.isString()) {
        // A text claim must be a whole decimal number: "1700000000" is accepted, "soon" is not.
        bool ok = false;
        seconds = exp.toString().toLongLong(&ok, 10);
        if (!ok)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // A claim past year 9999 (or as far before 1970) is no expiry we can plan
    // around: refused, so the token counts as expired.
    if (seconds > kLatestExpirySeconds || seconds < -kLatestExpirySeconds)
        return std::nullopt;
    // The range check above also keeps this product far inside qint64: the largest is about
    // 2.5e14.
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000).toLocalTime();
}

bool isTokenExpired(const QString& token)
{
    const auto expiry = getTokenExpiry(token);
    if (!expiry)
        return true;
    return QDateTime::currentDateTime() > *expiry;
}

std::optional<std::chrono::milliseconds> getTimeUntilExpiry(const QString& token)
{
    const auto expiry = getTokenExpiry(token);
    if (!expiry)
        return std::nullopt;
    const QDateTime now = QDateTime::currentDateTime();
    // Past and unreadable expiries both give nullopt. The clock is read once, so the result cannot
    // be negative: an expiry 5 s ahead gives 5000 ms, and one at this very millisecond gives 0.
    if (now > *expiry)
        return std::nullopt;
    return std::chrono::milliseconds(now.msecsTo(*expiry));
}

} // namespace JwtUtils
