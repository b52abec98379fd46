/*
 * Sends REST requests to the back end and turns each outcome into an HttpResponse or an exception.
 * The verb methods build the URL and headers first and hand them to send(), which runs one request
 * per redirect hop under a single deadline. An answer with an HTTP status is returned whatever the
 * status is, and a 401 also signs the user out. Without a status the failure goes through
 * _handleRequestError(), which may use the shared Reachability probe to choose a clearer message.
 * The network manager, the probe and the base URL overrides are static, so all helpers share them.
 */
#include "foundation/http/http_helper.h"
#include "foundation/signal_wait.h"

#include "build_config.h"
#include "foundation/app_exception.h"
#include "foundation/auth_gateway.h"
#include "foundation/http/back_end_writes.h"
#include "foundation/http/reachability.h"
#include "foundation/http/request_scope.h"
#include "foundation/registry.h"
#include "foundation/router/router_delegate.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrlQuery>

namespace {

const QString kTimeoutText = QStringLiteral("Request timed out after 30 seconds");

// Holds the one probe shared by all helpers. It stays empty until _internetConnection() fills it
// or a test installs its own.
std::shared_ptr<Reachability>& probeSlot()
{
    static std::shared_ptr<Reachability> probe;
    return probe;
}

// The type decides the text: a double 3 is written "3.0", while an integer 3 falls to toString()
// and is written "3".
QString queryValueText(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (d == static_cast<double>(static_cast<qint64>(d)) && qAbs(d) < 1e15)
            return QString::number(static_cast<qint64>(d)) + QStringLiteral(".0");
        // Seventeen significant digits are enough to read the same double back, at the price of
        // texts such as 0.10000000000000001 for 0.1.
        return QString::number(d, 'g', 17);
    }
    default:
        return v.toString();
    }
}

// none -> skipped; a list -> its non-none items joined with ","; otherwise its text.
std::optional<QString> queryValue(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    if (v.typeId() == QMetaType::QStringList || v.typeId() == QMetaType::QVariantList) {
        QStringList parts;
        for (const QVariant& item : v.toList())
            if (item.isValid() && !item.isNull())
                parts << queryValueText(item);
        // An empty list, or one holding only nulls, counts as none, so its key is skipped instead
        // of being sent without a value.
        if (parts.isEmpty())
            return std::nullopt;
        return parts.join(QLatin1Char(','));
    }
    return queryValueText(v);
}

// QJsonDocument holds only an object or an array at its top level, so other values need the detour
// at the end. An undefined value has no JSON form and raises.
QByteArray encodeJsonBody(const QJsonValue& value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    if (value.isUndefined())
        throw AppException(QStringLiteral("Converting object to an encodable object failed"));
    // A scalar: encode it inside an array and take the brackets off.
    QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // The string "a" is serialized as ["a"], and dropping the first and last byte leaves "a" with
    // its quotes; a null leaves the text null.
    return wrapped.mid(1, wrapped.size() - 2);
}

// Decides which transport errors become a SocketException, the one type for which
// _handleRequestError() probes the network. Codes left out, such as a failed TLS handshake, reach
// the caller as they were raised.
bool isSocketError(QNetworkReply::NetworkError e)
{
    switch (e) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return true;
    default:
        return false;
    }
}

[[noreturn]] void raiseTransportFailure(QNetworkReply* reply)
{
    const auto code = reply->error();
    QString message = stripUrls(reply->errorString());
    // Taken before the message is reworded, so the tests below look at Qt's own text, not at a
    // replacement.
    const QString lower = message.toLower();
    if (code == QNetworkReply::HostNotFoundError)
        message = QStringLiteral("Failed host lookup: '%1'").arg(reply->url().host());
    else if (code == QNetworkReply::ConnectionRefusedError)
        message = QStringLiteral("Connection refused");
    else if (lower.contains(QLatin1String("network unreachable")))
        message = QStringLiteral("Network is unreachable");
    if (isSocketError(code))
        throw SocketException(message);
    if (code == QNetworkReply::SslHandshakeFailedError && !lower.contains(QLatin1String("handshake")))
        message = QStringLiteral("Handshake error: ") + message;
    throw HttpClientException(message);
}

// A query written into the path, read as a form reads it: "+" is a blank,
// then percent-decoding; a later copy of a key replaces the earlier one.
QList<QPair<QString, QString>> formDecodeQuery(const QString& query)
{
    // The plus signs must go first: "a%2Bb+c" becomes "a+b c". Decoding first would turn the
    // escaped plus into a blank as well.
    auto decode = [](QString part) {
        part.replace(QLatin1Char('+'), QLatin1Char(' '));
        return QUrl::fromPercentEncoding(part.toUtf8());
    };
    QList<QPair<QString, QString>> items;
    for (const QString& pair : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        // Only the first "=" splits, so "a=b=c" gives key "a" and value "b=c". A pair without one
        // gets an empty value. Repeated keys stay in this list; _buildUri() merges them.
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        const QString key = decode(eq < 0 ? pair : pair.left(eq));
        const QString value = eq < 0 ? QString() : decode(pair.mid(eq + 1));
        items.append({key, value});
    }
    return items;
}

bool isRedirectStatus(int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

int defaultPortOf(const QUrl& url) { return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80; }

// The bearer token may follow a redirect only where it was sent to begin with.
bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(defaultPortOf(a)) == b.port(defaultPortOf(b));
}

// Hops 0 to 9 may follow a redirect, which allows eleven requests in all. A redirect answering the
// eleventh is returned to the caller.
constexpr int kMaxRedirects = 10;

} // namespace

// Works on UTF-8 bytes, not characters, so "é" (bytes C3 A9) becomes "%C3%A9". Apart from letters
// and digits only "-", ".", "_", "~" and "*" stay as they are.
QString formEncode(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    QString out;
    // The worst case is three output characters for each byte.
    out.reserve(utf8.size() * 3);
    static const char hex[] = "0123456789ABCDEF";
    for (const char ch : utf8) {
        // char may be signed; without the cast a byte above 0x7F could be negative and would index
        // outside the hex table below.
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
            || c == '_' || c == '~' || c == '*') {
            out += QLatin1Char(static_cast<char>(c));
        } else if (c == ' ') {
            out += QLatin1Char('+');
        } else {
            out += QLatin1Char('%');
            // The high half of the byte comes first: "&" is 0x26 and gives "%26".
            out += QLatin1Char(hex[c >> 4]);
            out += QLatin1Char(hex[c & 0xF]);
        }
    }
    return out;
}

HttpHelper::HttpHelper(QString baseUrl) : _baseUrl(std::move(baseUrl)) {}

namespace {
QString& baseUrlOverride()
{
    static QString url;
    return url;
}

// The fallback behind baseUrlOverride(). It starts as the build's address and can be changed
// separately, so clearing the override returns to this value, not necessarily to the build's.
QString& unsetBaseUrl()
{
    static QString url = QString::fromUtf8(buildconfig::apiBaseUrl);
    return url;
}
}

// An empty override means none is set, so passing an empty string to setDefaultBaseUrlForTesting()
// clears it.
QString HttpHelper::defaultBaseUrl() { return baseUrlOverride().isEmpty() ? unsetBaseUrl() : baseUrlOverride(); }

void HttpHelper::setDefaultBaseUrlForTesting(const QString& baseUrl) { baseUrlOverride() = baseUrl; }

void HttpHelper::setUnsetBaseUrlForTesting(const QString& baseUrl)
{
    unsetBaseUrl() = baseUrl.isEmpty() ? QString::fromUtf8(buildconfig::apiBaseUrl) : baseUrl;
}

namespace {
// A QPointer, because the application object owns the manager: once that is deleted the pointer
// reads null and network() can make a new one instead of using a dangling one.
QPointer<QNetworkAccessManager>& sharedNetwork()
{
    static QPointer<QNetworkAccessManager> manager;
    return manager;
}

// The manager's worker thread must not outlive the application: left running,
// a reply still in flight wakes it while the process tears Qt down. Deleting
// the manager first thing in the application's destructor stops and joins the
// thread; a request still waiting is dropped with its reply and never resumes.
void dropSharedNetwork() { delete sharedNetwork().data(); }
}

QNetworkAccessManager& HttpHelper::network()
{
    auto& manager = sharedNetwork();
    if (!manager) {
        manager = new QNetworkAccessManager(QCoreApplication::instance());
        // send() overrides this for each of its requests with a manual policy, so it matters only
        // to other users of network().
        manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        qAddPostRoutine(dropSharedNetwork);
    }
    return *manager;
}

void HttpHelper::setReachabilityForTesting(std::shared_ptr<Reachability> probe) { probeSlot() = std::move(probe); }

// baseUrl is read only while no probe exists. The first call fixes host and port, and later calls
// get that same probe whatever URL they pass.
std::shared_ptr<Reachability> HttpHelper::_internetConnection(const QString& baseUrl)
{
    auto& probe = probeSlot();
    if (!probe) {
        const QUrl url(baseUrl);
        const quint16 port = static_cast<quint16>(url.port(url.scheme() == QLatin1String("https") ? 443 : 80));
        probe = std::make_shared<Reachability>(url.host(), port);
    }
    return probe;
}

QUrl HttpHelper::_buildUri(const QString& path, const QueryParams& query) const
{
    QUrl url(_baseUrl + path);
    // Without parameters the path's own query is left exactly as written; the decoding and
    // re-encoding below happens only when there is something to merge.
    if (query.isEmpty())
        return url;

    // The path's own query first (one value a key), then the given keys in order;
    // a given key replaces the path's value in place.
    QList<QPair<QString, QString>> merged;
    // Keeps one value per key and the position of its first appearance. For the path "/a?x=1&y=2"
    // with x=3 and z=[4,5] the result is "x=3&y=2&z=4%2C5".
    auto setKey = [&merged](const QString& key, const QString& value) {
        for (auto& kv : merged)
            if (kv.first == key) {
                kv.second = value;
                return;
            }
        merged.append({key, value});
    };
    // Read still encoded, so that an escaped "&" or "=" inside a value is not taken for a
    // separator when the query is split.
    for (const auto& [key, value] : formDecodeQuery(url.query(QUrl::FullyEncoded)))
        setKey(key, value);
    for (const auto& [key, value] : query) {
        const auto text = queryValue(value);
        if (!text) {
            // A skipped key still drops nothing the path had.
            continue;
        }
        setKey(key, *text);
    }

    QStringList parts;
    // A key with an empty value is written without "=", so "a=" in the path comes out as "a" after
    // a merge.
    for (const auto& [key, value] : merged)
        parts << (value.isEmpty() ? formEncode(key) : formEncode(key) + QLatin1Char('=') + formEncode(value));
    // The parts are already percent-encoded; this mode takes them as such, where the decoded mode
    // would escape the percent signs a second time.
    url.setQuery(parts.join(QLatin1Char('&')), QUrl::StrictMode);
    return url;
}

void HttpHelper::setScope(RequestScope* scope)
{
    // _scoped remembers that a scope was given even after the QPointer has gone null. That is how
    // send() tells a scope that has died, which must abort, from one that was never set.
    _scope = scope;
    _scoped = scope != nullptr;
}

RequestScope* HttpHelper::scope() const { return _scope.data(); }

// Later inserts win: caller headers replace the default content type, and the session token
// replaces an "Authorization" entry from the caller.
HeaderMap HttpHelper::_buildHeaders(const HeaderMap& headers) const
{
    HeaderMap result;
    if (!headers.contains(QStringLiteral("Content-Type")))
        result.insert(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        result.insert(it.key(), it.value());
    try {
        if (auto* auth = Registry::instance().tryFind<AuthGateway>()) {
            const auto token = auth->getAccessToken();
            if (token && !token->isEmpty())
                result.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *token);
        }
    } catch (...) {
        // No session yet: the request goes without a token.
    }
    return result;
}

// The URL and headers are built before the first wait, so the referenced path and query are not
// read after the caller may have dropped them. The other verbs rely on the same order.
QCoro::Task<HttpResponse> HttpHelper::get(const QString& path, const QueryParams& query)
{
    co_return co_await send("GET", _buildUri(path, query), _buildHeaders({}), std::nullopt);
}

QCoro::Task<HttpResponse> HttpHelper::post(const QString& path, std::optional<QJsonValue> body, const HeaderMap& headers)
{
    co_return co_await send("POST", _buildUri(path, {}), _buildHeaders(headers), std::move(body));
}

QCoro::Task<HttpResponse> HttpHelper::put(const QString& path, std::optional<QJsonValue> body)
{
    co_return co_await send("PUT", _buildUri(path, {}), _buildHeaders({}), std::move(body));
}

QCoro::Task<HttpResponse> HttpHelper::patch(const QString& path, std::optional<QJsonValue> body)
{
    co_return co_await send("PATCH", _buildUri(path, {}), _buildHeaders({}), std::move(body));
}

QCoro::Task<HttpResponse> HttpHelper::deleteRequest(const QString& path, const QueryParams& query)
{
    co_return co_await send("DELETE", _buildUri(path, query), _buildHeaders({}), std::nullopt);
}

// Takes its arguments by value because they must survive the waits inside the coroutine. The loop
// produces either a response or a stored failure, and the steps that may wait again come after it.
QCoro::Task<HttpResponse> HttpHelper::send(QByteArray verb, QUrl url, HeaderMap headers, std::optional<QJsonValue> body)
{
    // The helper may be gone when the reply arrives (its service went with a
    // page): nothing below the first wait touches `this`.
    const QString baseUrl = _baseUrl;
    const std::chrono::milliseconds timeout = _timeout;
    // A helper without a scope of its own takes the one its caller started it within.
    const QPointer<RequestScope> scope = _scoped ? _scope : QPointer<RequestScope>(RequestScope::current());
    // Also true when the scope came from the caller's Within, so its death between two redirect
    // hops is noticed at the top of the loop.
    const bool scoped = _scoped || scope;
    // C++ forbids co_await inside a catch block, so the exception is kept here and handled after
    // the try.
    std::exception_ptr failure;
    HttpResponse response;
    try {
        QByteArray bytes;
        if (body)
            bytes = encodeJsonBody(*body);

        // Redirects are followed here, and only to the same scheme, host and
        // port: Qt would carry the Authorization header anywhere.
        const QDeadlineTimer deadline(timeout);
        for (int hop = 0;; ++hop) {
            // Checked before every hop, the first included, so nothing is sent for an owner that
            // is already gone.
            if (scoped && !scope)
                throw RequestAborted();
            QNetworkRequest request(url);
            for (auto it = headers.cbegin(); it != headers.cend(); ++it)
                request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
            // The wait below gives up first; the transfer limit only keeps a
            // never-answering request from living for ever.
            request.setTransferTimeout(static_cast<int>(timeout.count()) + 30000);

            QNetworkReply* reply = body ? network().sendCustomRequest(request, verb, bytes)
                                        : network().sendCustomRequest(request, verb);
            // Must come before the wait, since a scope can abort only the replies it has been told
            // of.
            if (scope)
                scope->track(reply);
            bool finished = reply->isFinished();
            if (!finished) {
                // A deadline that has already run out still gives a wait of 1 ms, never zero.
                const auto left = std::chrono::milliseconds(qMax<qint64>(1, deadline.remainingTime()));
                auto wait = nextSignal(reply, &QNetworkReply::finished, left);
                finished = (co_await wait).has_value();
            }
            if (!finished) {
                // The reply is still running and is not aborted here, so it deletes itself when it
                // finishes. The transfer limit set above makes sure that it does.
                QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
                if (RequestScope::wasAborted(reply))
                    throw RequestAborted();
                throw TimeoutException(kTimeoutText);
            }
            // From here on every way out, by throw, continue or break, releases the reply.
            // deleteLater() is used because this code may be running inside the reply's own
            // finished signal.
            std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> guard(reply, [](QNetworkReply* r) { r->deleteLater(); });
            // Whatever arrived, the owner is gone.
            if (RequestScope::wasAborted(reply))
                throw RequestAborted();
            // No status means that no HTTP answer came, which is a transport failure. A 404 or 500
            // has one and is returned as a normal response.
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (!status.isValid())
                raiseTransportFailure(reply);

            if (isRedirectStatus(status.toInt()) && hop < kMaxRedirects && reply->hasRawHeader("Location")) {
                // Location may be relative: "/v2/items" keeps the scheme, host and port of the
                // current URL.
                const QUrl next = url.resolved(QUrl::fromEncoded(reply->rawHeader("Location")));
                if (next.isValid() && sameOrigin(url, next)) {
                    // As browsers do: 307 and 308 keep the method and body, the others turn into a GET.
                    if (status.toInt() != 307 && status.toInt() != 308 && verb != "HEAD") {
                        verb = "GET";
                        body.reset();
                        bytes.clear();
                    }
                    url = next;
                    continue;
                }
            }
            // Any other redirect is answered as it stands.
            response.statusCode = status.toInt();
            response.headers = reply->rawHeaderPairs();
            response.body = reply->readAll();
            break;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Timeouts, aborts and encoding errors pass through here too; the handler rethrows them unless
    // they are socket failures.
    if (failure) {
        co_await _handleRequestError(failure, baseUrl);
        std::rethrow_exception(failure); // not reached: the handler always raises
    }
    // Runs for any HTTP status, not only for success. Requests that failed without an answer have
    // already left by the throw above.
    BackEndWrites::instance().answered(verb, url.path(), response.statusCode);

    // The caller still gets the 401 response. Going to "/" here is the fallback for when no
    // gateway is registered or its logout raised.
    if (response.statusCode == 401) {
        bool signedOut = false;
        try {
            if (auto* auth = Registry::instance().tryFind<AuthGateway>()) {
                co_await auth->logout();
                signedOut = true;
            }
        } catch (...) {
            signedOut = false;
        }
        if (!signedOut)
            if (auto* router = RouterDelegate::root())
                router->offAllNamed(QStringLiteral("/"));
    }
    co_return response;
}

// Static and given copies, because the helper may have been destroyed by now. It never returns
// normally: it raises either a worded AppException or the original error.
QCoro::Task<void> HttpHelper::_handleRequestError(std::exception_ptr error, QString baseUrl)
{
    bool socketFailure = false;
    try {
        std::rethrow_exception(error);
    } catch (const SocketException&) {
        socketFailure = true;
    } catch (...) {
    }
    if (socketFailure) {
        // The probe makes a fresh connection attempt, so this can add a short wait before the
        // caller sees the failure.
        switch (co_await _internetConnection(baseUrl)->check()) {
        case Reachability::Answer::NoNetwork:
            throw AppException(QStringLiteral("No internet connection. Please check your network and try again."));
        case Reachability::Answer::ServiceUnreachable:
            throw AppException(QStringLiteral("The service cannot be reached. Please try again later."));
        case Reachability::Answer::Reachable:
            break; // it answers now: the failure stands as it came
        }
    }
    std::rethrow_exception(error);
}
