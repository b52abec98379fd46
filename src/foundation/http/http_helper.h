#pragma once

#include "foundation/http/http_response.h"
#include "foundation/http/http_types.h"

#include <QJsonValue>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;
class Reachability;
class RequestScope;

// The one road to the back end's REST service. Each API service owns one.
// Redirects are followed only to the same scheme, host and port (the bearer
// token never leaves its origin); any other redirect is returned as it came.
class HttpHelper {
public:
    explicit HttpHelper(QString baseUrl);
    // The base URL of this build (end-to-end tests point it at a sandbox on a free port).
    static QString defaultBaseUrl();
    static void setDefaultBaseUrlForTesting(const QString& baseUrl);
    // Tests only: what the default base URL is while no test has set one, so
    // that no test reaches the build's real back end by accident.
    static void setUnsetBaseUrlForTesting(const QString& baseUrl);

    const QString& baseUrl() const { return _baseUrl; }

    QCoro::Task<HttpResponse> get(const QString& path, const QueryParams& query = {});
    QCoro::Task<HttpResponse> post(const QString& path, std::optional<QJsonValue> body = std::nullopt,
                                   const HeaderMap& headers = {});
    QCoro::Task<HttpResponse> put(const QString& path, std::optional<QJsonValue> body = std::nullopt);
    QCoro::Task<HttpResponse> patch(const QString& path, std::optional<QJsonValue> body = std::nullopt);
    QCoro::Task<HttpResponse> deleteRequest(const QString& path, const QueryParams& query = {});

    QUrl _buildUri(const QString& path, const QueryParams& query) const;
    HeaderMap _buildHeaders(const HeaderMap& headers) const;

    // Registers every later request with `scope` (not owned): when the scope
    // goes, they are aborted and end with RequestAborted. nullptr unscopes.
    void setScope(RequestScope* scope);
    RequestScope* scope() const;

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
    QPointer<RequestScope> _scope;
    bool _scoped = false;
};

// Form-encodes one query component (blank as "+", reserved characters percent-encoded).
QString formEncode(const QString& text);
