/*
 * Asks the back end for the version policy of this installation and turns the answer into a policy
 * record. The installed version and build go out as query parameters, and the same version record
 * is handed to the policy reader together with the answer's data. A bad status, unreadable JSON or
 * an answer that is no object ends in an exception.
 */
#include "services/app_version/app_version_service.h"

#include "foundation/app_exception.h"
#include "foundation/config/app_info.h"
#include "foundation/http/envelope.h"
#include "foundation/http/http_helper.h"

#include <QJsonDocument>
#include <QJsonParseError>

AppVersionService::AppVersionService(HttpHelper helper) : _http(std::move(helper)) {}

CurrentAppVersion AppVersionService::installedVersion()
{
    CurrentAppVersion v;
    v.version = AppInfo::version();
    bool ok = false;
    const int build = AppInfo::buildNumber().toInt(&ok);
    // Text that is no whole number, such as "12a", becomes 0 here, while fetchVersionPolicy sends
    // the text itself.
    v.build = ok ? build : 0;
    return v;
}

QCoro::Task<AppVersionPolicy> AppVersionService::fetchVersionPolicy()
{
    const CurrentAppVersion current = installedVersion();
    QString build = AppInfo::buildNumber();
    if (build.isNull())
        build = QStringLiteral(""); // sent even when empty
    QueryParams query;
    query.append({QStringLiteral("platform"), QStringLiteral("windows")});
    query.append({QStringLiteral("version"), current.version});
    query.append({QStringLiteral("build"), build});
    const HttpResponse response = co_await _http.get(QStringLiteral("/api/public/app-version"), query);
    // Tested before parsing, so an error page that is no JSON still gives this message.
    if (response.statusCode < 200 || response.statusCode > 299)
        throw AppException(QStringLiteral("Unable to fetch app version policy."));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(response.body, &error);
    if (error.error != QJsonParseError::NoError)
        throw AppException(QStringLiteral("FormatException: ") + error.errorString());
    if (!doc.isObject())
        throw AppException(QStringLiteral("type error: the answer is not an object"));
    co_return AppVersionPolicy::fromJson(envelope::requireDataObject(doc.object()), current);
}
