#pragma once

#include "foundation/formatting/contact_rules.h"
#include "foundation/http/http_helper.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

// What a vacancy alert asks for; none is "any".
struct VacancySubscriptionRequest {
    std::optional<qint64> propertyId{};
    std::optional<qint64> unitId{};
    std::optional<QString> county{};
    std::optional<QString> city{};
    std::optional<QString> unitType{};
    std::optional<int> minBedrooms{};
    QString subscriberName{};
    QString email{};
    QString phone{};
    QString notificationChannel = QStringLiteral("email"); // "email", "sms" or "both"
};

// The back end's public listing area: no account needed. Every operation
// hands back copies of the answer's "data" (a missing or null one empty);
// every failure reaches the caller as HttpHelper and ApiResponseHandler raise it.
class PublicApiService {
public:
    static constexpr const char* kBase = "/api/public/available-houses";

    explicit PublicApiService(HttpHelper helper = HttpHelper(HttpHelper::defaultBaseUrl()));

    QCoro::Task<QVariantMap> getAvailableListings(QueryParams query);
    QCoro::Task<QVariantMap> getAvailableListingFilterOptions();
    QCoro::Task<QVariantMap> getPropertiesLookup();
    QCoro::Task<void> subscribeToVacancy(FormBody::Body body);
    QCoro::Task<QVariantMap> requestUnsubscribe(FormBody::Body body);
    QCoro::Task<QList<QVariantMap>> confirmUnsubscribe(FormBody::Body body);
    QCoro::Task<void> executeUnsubscribe(FormBody::Body body);

    // The contact under "email" when it holds "@", else under "phone" (trimmed).
    static FormBody::Body contactBody(const QString& contact);
    // All ten keys, in the order the back end documents them, unset ones null.
    static FormBody::Body subscriptionBody(const VacancySubscriptionRequest& request);
    static FormBody::Body requestUnsubscribeBody(const QString& contact, bool isResend);
    static FormBody::Body confirmUnsubscribeBody(const QString& contact, const QString& code);
    static FormBody::Body executeUnsubscribeBody(const QString& contact, const QString& code,
                                                 const QList<qint64>& subscriptionIds);

    // "data" of an answer as a map: missing or null empty, another kind a JsonTypeError.
    static QVariantMap dataMap(const QJsonObject& answer);

    HttpHelper& http() { return _http; }

private:
    QCoro::Task<QJsonObject> postBody(QString path, FormBody::Body body);

    HttpHelper _http;
};
