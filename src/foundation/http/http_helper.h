#pragma once

#include "foundation/http/http_response.h"

#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;
class Reachability;

// Query parameters in the caller's order. A null QVariant is "none" (the key
// is skipped); a QVariantList / QStringList is joined with ",".
using QueryParams = QList<QPair<QString, QVariant>>;
using HeaderMap = QMap<QString, QString>;

// The one road to the back end's REST service. Each API service owns one.
class HttpHelper {
public:
    explicit HttpHelper(QString baseUrl);
    // The base URL of this build (end-to-end tests point it at a sandbox on a free port).
    static QString defaultBaseUrl();
    static void setDefaultBaseUrlForTesting(const QString& baseUrl);

    const QString& baseUrl() const { return _baseUrl; }

    QCoro::Task<HttpResponse> get(const QString& path, const QueryParams& query = {});
    QCoro::Task<HttpResponse> post(const QString& path, std::optional<QJsonValue> body = std::nullopt,
                                   const HeaderMap& headers = {});
    QCoro::Task<HttpResponse> put(const QString& path, std::optional<QJsonValue> body = std::nullopt);
    QCoro::Task<HttpResponse> patch(const QString& path, std::optional<QJsonValue> body = std::nullopt);
    QCoro::Task<HttpResponse> deleteRequest(const QString& path, const QueryParams& query = {});

    QUrl _buildUri(const QString& path, const QueryParams& query) const;
    HeaderMap _buildHeaders(const HeaderMap& headers) const;

    // Tests only: a shorter wait than the 30 seconds of every real request.
    void setTimeoutForTesting(std::chrono::milliseconds timeout) { _timeout = timeout; }

    // The network manager for the back end (one for the whole run).
    static QNetworkAccessManager& network();
    // Tests only: replaces the shared reachability probe.
    static void setReachabilityForTesting(std::shared_ptr<Reachability> probe);

private:
    QCoro::Task<HttpResponse> send(QByteArray verb, QUrl url, HeaderMap headers,
                                   std::optional<QJsonValue> body);
    static QCoro::Task<void> _handleRequestError(std::exception_ptr error, QString baseUrl);
    static std::shared_ptr<Reachability> _internetConnection(const QString& baseUrl);

    QString _baseUrl;
    std::chrono::milliseconds _timeout{30000};
};

// Form-encodes one query component (blank as "+", reserved characters percent-encoded).
QString formEncode(const QString& text);
