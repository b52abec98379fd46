/*
 * Sends the public listing and vacancy-alert requests and unpacks their answers. Each operation
 * builds its path from one base, awaits the HTTP helper and passes the response through the shared
 * handler before reading any data. The POST operations go through one helper that turns the form
 * body into JSON. The static builders make those bodies separately, so a caller builds a body
 * first and then hands it to the matching operation. The unsubscribe bodies grow by step: contact,
 * then code, then the chosen ids.
 */
#include "guest/api/public_api_service.h"

#include "foundation/http/api_response_handler.h"
#include "foundation/strict_json.h"

#include <QJsonArray>

namespace {

// The tail must bring its own leading slash, as nothing is put between the two parts.
QString publicPath(const char* tail) { return QLatin1String(PublicApiService::kBase) + QLatin1String(tail); }

} // namespace

PublicApiService::PublicApiService(HttpHelper helper) : _http(std::move(helper)) {}

// Absent data gives an empty map, so a caller cannot tell it from an empty object. A list or text
// under the key throws instead of passing for empty.
QVariantMap PublicApiService::dataMap(const QJsonObject& answer)
{
    const QJsonValue data = answer.value(QStringLiteral("data"));
    if (data.isUndefined() || data.isNull())
        return {};
    if (!data.isObject())
        throw JsonTypeError("type error: \"data\" is not an object");
    return data.toObject().toVariantMap();
}

// The query is taken by value so that it lives in the coroutine's frame while the request is
// pending. The service itself is not copied there, so it must outlive the task.
QCoro::Task<QVariantMap> PublicApiService::getAvailableListings(QueryParams query)
{
    const QString path = QLatin1String(kBase);
    const HttpResponse response = co_await _http.get(path, query);
    co_return dataMap(ApiResponseHandler::handleApiResponse(response));
}

QCoro::Task<QVariantMap> PublicApiService::getAvailableListingFilterOptions()
{
    const QString path = publicPath("/filter-options");
    const HttpResponse response = co_await _http.get(path);
    co_return dataMap(ApiResponseHandler::handleApiResponse(response));
}

QCoro::Task<QVariantMap> PublicApiService::getPropertiesLookup()
{
    const QString path = publicPath("/properties-lookup");
    const HttpResponse response = co_await _http.get(path);
    co_return dataMap(ApiResponseHandler::handleApiResponse(response));
}

// Returns the whole answer and not just its data, because callers differ in what they read from
// it. Path and body are by value for the same lifetime reason as the query above.
QCoro::Task<QJsonObject> PublicApiService::postBody(QString path, FormBody::Body body)
{
    const std::optional<QJsonValue> json = QJsonValue(FormBody::toObject(body));
    const HttpResponse response = co_await _http.post(path, json);
    co_return ApiResponseHandler::handleApiResponse(response);
}

QCoro::Task<void> PublicApiService::subscribeToVacancy(FormBody::Body body)
{
    const QString path = publicPath("/vacancy-subscriptions");
    // The answer is dropped, but awaiting it still matters: a failed request raises here and
    // reaches the caller.
    co_await postBody(path, std::move(body));
}

QCoro::Task<QVariantMap> PublicApiService::requestUnsubscribe(FormBody::Body body)
{
    const QString path = publicPath("/vacancy-subscriptions/request-unsubscribe");
    const QJsonObject answer = co_await postBody(path, std::move(body));
    co_return dataMap(answer);
}

// Missing data and a missing list both give no rows, while a wrong kind at either level throws.
// Single rows are treated more leniently: a list of [{"id": 4}, 7] gives one row.
QCoro::Task<QList<QVariantMap>> PublicApiService::confirmUnsubscribe(FormBody::Body body)
{
    const QString path = publicPath("/vacancy-subscriptions/confirm-unsubscribe");
    const QJsonObject answer = co_await postBody(path, std::move(body));
    const QJsonValue data = answer.value(QStringLiteral("data"));
    QList<QVariantMap> rows;
    if (data.isUndefined() || data.isNull())
        co_return rows;
    if (!data.isObject())
        throw JsonTypeError("type error: \"data\" is not an object");
    const QJsonValue list = data.toObject().value(QStringLiteral("subscriptions"));
    if (list.isUndefined() || list.isNull())
        co_return rows;
    if (!list.isArray())
        throw JsonTypeError("type error: \"subscriptions\" is not a list");
    for (const QJsonValue& row : list.toArray())
        if (row.isObject())
            rows.append(row.toObject().toVariantMap());
    co_return rows;
}

QCoro::Task<void> PublicApiService::executeUnsubscribe(FormBody::Body body)
{
    const QString path = publicPath("/vacancy-subscriptions/execute-unsubscribe");
    co_await postBody(path, std::move(body));
}

// An "@" anywhere decides the key, with no further check of the form: " 0700 " goes out as phone
// "0700". Blank input becomes an empty phone.
FormBody::Body PublicApiService::contactBody(const QString& contact)
{
    const QString trimmed = contact.trimmed();
    return {{trimmed.contains(QLatin1Char('@')) ? QStringLiteral("email") : QStringLiteral("phone"), trimmed}};
}

FormBody::Body PublicApiService::requestUnsubscribeBody(const QString& contact, bool isResend)
{
    FormBody::Body body = contactBody(contact);
    // The key is sent only for a resend; a first request leaves it out and does not send false.
    if (isResend)
        body.append({QStringLiteral("isResend"), true});
    return body;
}

FormBody::Body PublicApiService::confirmUnsubscribeBody(const QString& contact, const QString& code)
{
    FormBody::Body body = contactBody(contact);
    body.append({QStringLiteral("code"), code.trimmed()});
    return body;
}

FormBody::Body PublicApiService::executeUnsubscribeBody(const QString& contact, const QString& code,
                                                        const QList<qint64>& subscriptionIds)
{
    // Reuses the confirm body, so both steps send the contact and code trimmed in the same way. An
    // empty id list is still sent, as an empty array.
    FormBody::Body body = confirmUnsubscribeBody(contact, code);
    QJsonArray ids;
    for (qint64 id : subscriptionIds)
        ids.append(id);
    body.append({QStringLiteral("subscriptionIds"), ids});
    return body;
}

FormBody::Body PublicApiService::subscriptionBody(const VacancySubscriptionRequest& r)
{
    const auto text = [](const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); };
    const auto id = [](const std::optional<qint64>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); };
    const QString channel = r.notificationChannel;
    // "both" sets both flags. The match is exact, so any other channel text leaves email and phone
    // null yet is itself sent unchanged.
    const bool byEmail = channel == QLatin1String("email") || channel == QLatin1String("both");
    const bool bySms = channel == QLatin1String("sms") || channel == QLatin1String("both");
    // The channel decides which contact goes out, not which one is filled in: with "sms", a filled
    // email is still sent as null. A chosen contact that is blank goes out as an empty text, not
    // null.
    return {
        {QStringLiteral("propertyId"), id(r.propertyId)},
        {QStringLiteral("unitId"), id(r.unitId)},
        {QStringLiteral("county"), text(r.county)},
        {QStringLiteral("city"), text(r.city)},
        {QStringLiteral("unitType"), text(r.unitType)},
        {QStringLiteral("minBedrooms"), r.minBedrooms ? QJsonValue(*r.minBedrooms) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("subscriberName"), r.subscriberName.trimmed()},
        {QStringLiteral("email"), byEmail ? QJsonValue(r.email.trimmed()) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("phone"), bySms ? QJsonValue(r.phone.trimmed()) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("notificationChannel"), channel},
    };
}
