/*
 * Reads the app version policy from JSON, with the caller supplying the current version. Scalar
 * fields are lenient: a missing, null or unreadable value leaves a default or an empty optional.
 * The nested "policy" and "latestVersion" are strict and throw if present as something other than
 * an object.
 */
#include "records/app_version/app_version_policy.h"

#include "foundation/app_exception.h"
#include "foundation/json_readers.h"

namespace {
bool present(const QJsonValue& v) { return !v.isUndefined() && !v.isNull(); }

QString textForm(const QJsonValue& v)
{
    if (v.isString())
        return v.toString();
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return json::str(v);
}

// A missing or null key gives an empty object, from which VersionPolicy::fromJson then produces
// its defaults.
QJsonObject objectOrEmpty(const QJsonObject& json, const QString& key)
{
    const QJsonValue v = json.value(key);
    if (!present(v))
        return {};
    if (!v.isObject())
        throw AppException(QStringLiteral("type error: \"%1\" is not an object").arg(key));
    return v.toObject();
}
}

CurrentAppVersion CurrentAppVersion::fromJson(const QJsonObject& json)
{
    CurrentAppVersion v;
    const QJsonValue version = json.value(QStringLiteral("version"));
    v.version = present(version) ? textForm(version) : QString();
    bool ok = false;
    const QJsonValue build = json.value(QStringLiteral("build"));
    // Going through text lets the build arrive as a number or a string: "42" gives 42, while "4a"
    // fails to convert and gives 0.
    const int b = present(build) ? textForm(build).toInt(&ok) : 0;
    v.build = ok ? b : 0;
    return v;
}

VersionPolicy VersionPolicy::fromJson(const QJsonObject& json)
{
    VersionPolicy p;
    const QJsonValue status = json.value(QStringLiteral("status"));
    p.status = present(status) ? textForm(status) : QStringLiteral("ok");
    // Comparing with an exact boolean keeps the default for anything else. The string "true"
    // leaves forceUpdate off, and only a JSON false turns allowLogin off.
    p.forceUpdate = json.value(QStringLiteral("forceUpdate")) == QJsonValue(true);
    p.allowLogin = json.value(QStringLiteral("allowLogin")) != QJsonValue(false);
    p.showDialog = json.value(QStringLiteral("showDialog")) == QJsonValue(true);
    const QJsonValue days = json.value(QStringLiteral("daysToExpiry"));
    if (present(days)) {
        bool ok = false;
        const int d = textForm(days).toInt(&ok);
        // Text that is not an int leaves the field empty, which stays distinct from 0 days.
        if (ok)
            p.daysToExpiry = d;
    }
    const QJsonValue expires = json.value(QStringLiteral("supportExpiresAt"));
    if (present(expires))
        p.supportExpiresAt = textForm(expires);
    const QJsonValue message = json.value(QStringLiteral("message"));
    p.message = present(message) ? textForm(message) : QString();
    return p;
}

AppVersionPolicy AppVersionPolicy::fromJson(const QJsonObject& data, CurrentAppVersion current)
{
    AppVersionPolicy p;
    p.current = std::move(current);
    const QJsonValue latest = data.value(QStringLiteral("latestVersion"));
    if (present(latest)) {
        if (!latest.isObject())
            throw AppException(QStringLiteral("type error: \"latestVersion\" is not an object"));
        p.latestVersion = CurrentAppVersion::fromJson(latest.toObject());
    }
    p.policy = VersionPolicy::fromJson(objectOrEmpty(data, QStringLiteral("policy")));
    const QJsonValue url = data.value(QStringLiteral("downloadUrl"));
    if (present(url))
        p.downloadUrl = textForm(url);
    return p;
}
