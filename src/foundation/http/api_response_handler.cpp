/*
 * Turns a raw HTTP answer into a JSON object, or into an exception whose wording can be shown to
 * the user. handleApiResponse runs the whole path: bodyText decodes the bytes, markup is refused,
 * validateStatusCode judges the status, and parseJsonText accepts only a JSON object. Failures
 * from the last two steps pass through handleNetworkError, which rewords those it recognises and
 * rethrows the rest. extractErrorMessage is the far end, reducing whatever was thrown to a text or
 * the caller's fallback. The code keeps no state of its own, but a 401 can start a logout through
 * the gateway found in Registry.
 */
#include "foundation/http/api_response_handler.h"

#include "foundation/app_exception.h"
#include "foundation/async.h"
#include "foundation/auth_gateway.h"
#include "foundation/http/api_response.h"
#include "foundation/registry.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringDecoder>

namespace ApiResponseHandler {

namespace {

// Used by validateStatusCode only when the body gave no text of its own. A status without a case
// keeps its number, so 418 reads "Request failed with status 418."
QString statusText(int status)
{
    switch (status) {
    case 400: return QStringLiteral("Bad request. Please check your input and try again.");
    case 401: return QStringLiteral("Authentication required. Please log in again.");
    case 403: return QStringLiteral("Access forbidden. You do not have permission for this action.");
    case 404: return QStringLiteral("Requested resource not found.");
    case 422: return QStringLiteral("Validation error. Please review your input.");
    case 429: return QStringLiteral("Too many requests. Please wait and try again.");
    case 500: return QStringLiteral("Server error. Please try again later.");
    case 502:
    case 503:
    case 504: return QStringLiteral("Server temporarily unavailable. Please try again later.");
    default: return QStringLiteral("Request failed with status %1.").arg(status);
    }
}

// Gives the first charset parameter in lower case, because bodyText compares against lower-case
// names: `application/json; charset="UTF-8"` gives `utf-8`. Without the parameter the result is
// empty and bodyText takes its Latin-1 path.
QString charsetOf(const QByteArray& contentType)
{
    for (QByteArray part : contentType.split(';')) {
        part = part.trimmed();
        if (part.toLower().startsWith("charset=")) {
            QByteArray value = part.mid(8).trimmed();
            // The size test keeps a lone quote mark from counting as both the opening and the
            // closing one.
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
                value = value.mid(1, value.size() - 2);
            return QString::fromLatin1(value).toLower();
        }
    }
    return {};
}

// Builds one text from "message" and "error": {"message":"Invalid","error":{"message":"Email
// taken"}} gives "Invalid: Email taken". None means the body is no JSON object or holds no usable
// text, and the caller then words the status itself.
std::optional<QString> serverTextOf(const QString& body)
{
    std::optional<QString> text;
    if (body.isEmpty())
        return text;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return text;
    const QJsonObject json = doc.object();
    std::optional<QString> message;
    const QJsonValue m = json.value(QStringLiteral("message"));
    if (!m.isUndefined() && !m.isNull()) {
        if (!m.isString())
            return text; // not text: the step fails before anything was read
        message = m.toString();
    }
    // Set before "error" is looked at, so the message stands alone when no detail is found.
    text = message;

    std::optional<QString> detail;
    const QJsonValue e = json.value(QStringLiteral("error"));
    // "error" may be a plain text or an object with its own "message". A nested message that is an
    // object or array is kept as compact JSON rather than dropped.
    if (e.isString() && !e.toString().isEmpty()) {
        detail = e.toString();
    } else if (e.isObject()) {
        const QJsonValue em = e.toObject().value(QStringLiteral("message"));
        if (!em.isUndefined() && !em.isNull()) {
            if (em.isString())
                detail = em.toString();
            else if (em.isObject())
                detail = QString::fromUtf8(QJsonDocument(em.toObject()).toJson(QJsonDocument::Compact));
            else if (em.isArray())
                detail = QString::fromUtf8(QJsonDocument(em.toArray()).toJson(QJsonDocument::Compact));
            else
                detail = json::str(em);
        }
    }
    if (detail && !detail->isEmpty())
        text = (message && !message->isEmpty()) ? *message + QStringLiteral(": ") + *detail : *detail;
    return text;
}

// The first character after leading blanks is '<' (the way trimmed() reads
// blanks, without copying a large body).
bool startsWithMarkup(const QString& body)
{
    for (const QChar c : body)
        if (!c.isSpace())
            return c == QLatin1Char('<');
    return false;
}

QJsonObject parseJsonText(const QString& body)
{
    // Each kind of bad body gets its own wording, so the order matters: empty and markup bodies
    // would also fail to parse, and would then be reported as an invalid format.
    if (body.isEmpty())
        throw AppException(QStringLiteral("Server returned an empty response. Please try again."));
    if (startsWithMarkup(body))
        throw AppException(QStringLiteral("Server appears offline or unreachable. Please check your connection and try again."));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        // QJsonDocument takes only objects and arrays; a bare scalar is valid JSON.
        const QJsonDocument wrapped = QJsonDocument::fromJson("[" + body.toUtf8() + "]", &error);
        // A body of 42 fails alone but parses as [42], so it is reported as unexpected rather than
        // invalid. The size test excludes texts that become valid only through the added brackets:
        // "1,2" gives two elements and a blank body gives none.
        if (error.error == QJsonParseError::NoError && wrapped.array().size() == 1)
            throw AppException(QStringLiteral("Server returned an unexpected response format."));
        throw AppException(QStringLiteral("Server returned invalid response format. Please try again later."));
    }
    if (!doc.isObject())
        throw AppException(QStringLiteral("Server returned an unexpected response format."));
    return doc.object();
}

} // namespace

QString bodyText(const HttpResponse& response)
{
    const QString charset = charsetOf(response.header("Content-Type"));
    if (charset == QLatin1String("utf-8") || charset == QLatin1String("utf8")) {
        // Stateless makes a sequence cut off at the end of the body count as an error instead of
        // being held back for a next chunk.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // decode() returns a proxy that does its work when converted to QString, so hasError()
        // means something only after this assignment.
        QString text = decoder.decode(response.body);
        if (decoder.hasError())
            throw AppException(QStringLiteral("The server's answer is not valid UTF-8."));
        return text;
    }
    if (charset == QLatin1String("us-ascii") || charset == QLatin1String("ascii")) {
        // The cast is needed where char is signed: byte 0xE9 would be negative there and pass as
        // ASCII.
        for (const char c : response.body)
            if (static_cast<unsigned char>(c) > 0x7F)
                throw AppException(QStringLiteral("The server's answer is not valid ASCII."));
        return QString::fromLatin1(response.body);
    }
    // Also takes charsets that have no branch above. Latin-1 maps every byte to a character, so
    // this path cannot fail.
    return QString::fromLatin1(response.body);
}

// Returns for a 2xx status and throws AppException otherwise, preferring the server's text. A 401
// during a logged-in session is the exception: it starts the logout and returns normally, so
// handleApiResponse goes on to parse that body.
void validateStatusCode(const HttpResponse& response, const std::optional<QString>& serverText)
{
    const int status = response.statusCode;
    if (status >= 200 && status <= 299)
        return;
    if (status == 401) {
        // A failure while finding the gateway or starting the logout is swallowed, and the 401 is
        // then thrown below like other failing statuses.
        try {
            if (auto* auth = Registry::instance().tryFind<AuthGateway>(); auth && auth->isLoggedIn()) {
                fireAndForget(auth->logout(), QStringLiteral("ApiResponseHandler"));
                return;
            }
        } catch (...) {
        }
    }
    throw AppException(serverText ? *serverText : statusText(status));
}

// Decodes and parses without looking at the status, and its failures do not pass through
// handleNetworkError.
QJsonObject parseJsonResponse(const HttpResponse& response)
{
    return parseJsonText(bodyText(response));
}

// Ask this before handleApiResponse, which raises the empty-response error for a 204 without a
// body.
bool isNoContent(const HttpResponse& response) { return response.statusCode == 204 && response.body.isEmpty(); }

QJsonObject handleApiResponse(const HttpResponse& response)
{
    const QString body = bodyText(response);
    // Comes before the status check, so a 502 with an HTML page is reported as an offline server
    // and not with the text for 502. It also lies outside the try, as decoding does, so these
    // failures leave with their wording untouched.
    if (startsWithMarkup(body))
        throw AppException(QStringLiteral("Server appears offline or unreachable (HTML response received)."));
    try {
        // Only a failure's text is read from the body; a success is parsed once, below.
        const bool success = response.statusCode >= 200 && response.statusCode <= 299;
        validateStatusCode(response, success ? std::nullopt : serverTextOf(body));
        return parseJsonText(body);
    } catch (...) {
        // This call never returns, which is why no return follows the catch.
        handleNetworkError(std::current_exception());
    }
}

// Needs a non-null error, since rethrowing a null pointer is undefined. Clauses are tried from the
// top, so a derived type must stand above its base. Reworded failures leave as AppException, while
// a bare `throw;` keeps the original object and type, and a type with no clause here passes
// through unchanged.
void handleNetworkError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TimeoutException&) {
        throw AppException(QStringLiteral("The request timed out while waiting for the server. Please try again."));
    } catch (const SocketException& e) {
        // Matching is done on lower-cased text, so each phrase searched for must be written in
        // lower case.
        const QString lower = e.text().toLower();
        if (lower.contains(QLatin1String("failed host lookup")))
            throw AppException(QStringLiteral("The server address could not be reached. Please confirm the server is available and try again."));
        if (lower.contains(QLatin1String("connection refused")))
            throw AppException(QStringLiteral("The server refused the connection. It may be down or not accepting requests right now."));
        if (lower.contains(QLatin1String("network is unreachable")) || lower.contains(QLatin1String("no route to host")))
            throw AppException(QStringLiteral("The server is unreachable from this network. Please check your connection and try again."));
        throw AppException(QStringLiteral("Unable to reach the server: ") + e.text());
    } catch (const AppException& e) {
        const QString lower = e.printed().toLower();
        if (lower.contains(QLatin1String("no internet connection")))
            throw AppException(QStringLiteral("No internet connection. Please check your network and try again."));
        if (lower.contains(QLatin1String("handshake")))
            throw AppException(QStringLiteral("A secure connection to the server could not be established. Please try again."));
        throw;
    } catch (const std::exception& e) {
        const QString lower = QString::fromUtf8(e.what()).toLower();
        if (lower.contains(QLatin1String("no internet connection")))
            throw AppException(QStringLiteral("No internet connection. Please check your network and try again."));
        if (lower.contains(QLatin1String("handshake")))
            throw AppException(QStringLiteral("A secure connection to the server could not be established. Please try again."));
        throw;
    }
}

// Never throws the given error on: a null pointer, a blank text or an unknown type gives the
// fallback.
QString extractErrorMessage(std::exception_ptr error, const QString& fallback)
{
    if (!error)
        return fallback;
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const ApiEnvelopeError& e) {
        const QString m = e.message().value_or(QString()).trimmed();
        return m.isEmpty() ? fallback : m;
    } catch (const AppException& e) {
        text = e.text().trimmed();
        return text.isEmpty() ? fallback : text;
    } catch (const std::exception& e) {
        text = QString::fromUtf8(e.what()).trimmed();
        return text.isEmpty() ? fallback : text;
    } catch (const QString& s) {
        text = s.trimmed();
    } catch (const char* s) {
        text = QString::fromUtf8(s).trimmed();
    } catch (...) {
        text = QString();
    }
    if (text.isEmpty())
        return fallback;
    // Only thrown QString and C strings get this far, as the other clauses return. The first
    // "Exception: " (11 characters) is cut wherever it stands: "Exception: No route" becomes "No
    // route". The text was trimmed before, so something always follows the prefix and the result
    // is not empty.
    const qsizetype at = text.indexOf(QLatin1String("Exception: "));
    if (at >= 0)
        text.remove(at, 11);
    return text;
}

} // namespace ApiResponseHandler
