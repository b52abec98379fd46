/*
 * Sends the sign-in, MFA, password, refresh and logout requests and turns the answers into
 * AuthResponse or JSON objects. Login, MFA verification and refresh read the record from the
 * answer, build the response and then save its refresh token through AuthStorageService; a later
 * refresh reads that token back. The simpler calls share _postForObject. Failures reach the caller
 * as exceptions, reworded for login and refresh and logged unchanged for the others, except in
 * logout, which logs them and still reports true.
 */
#include "auth/api/auth_api_service.h"

#include "auth/services/auth_storage_service.h"
#include "foundation/app_exception.h"
#include "foundation/http/api_response_handler.h"
#include "foundation/http/envelope.h"
#include "foundation/http/http_helper.h"
#include "foundation/log.h"

#include <QJsonValue>

namespace {

// Both ends count: 200 and 299 are successes, 199 and 300 are not.
bool authIsSuccess(int status) { return status >= 200 && status <= 299; }

// The answer's object: "data" when it is an object, else the whole answer.
QJsonObject authRecordObject(const QJsonObject& answer) { return envelope::dataObjectIfAny(answer).value_or(answer); }

// What escaped: the system's failures pass unchanged, anything else is worded.
[[noreturn]] void rethrowAuthWorded(std::exception_ptr failure, const QString& prefix)
{
    // Rethrowing is how the type inside an exception_ptr is found out. The bare throw passes on
    // the same exception, while the other handlers make a new AppException, such as "Login error:
    // " followed by the what() text.
    try {
        std::rethrow_exception(failure);
    } catch (const AppException&) {
        throw;
    } catch (const std::exception& e) {
        throw AppException(prefix + QString::fromUtf8(e.what()));
    } catch (...) {
        throw AppException(prefix + QStringLiteral("unknown error"));
    }
}

QString authFailureText(std::exception_ptr failure)
{
    // This text is for log lines only; callers that pass a failure on rethrow the original, not
    // this wording.
    return stripUrls(ApiResponseHandler::extractErrorMessage(failure, QStringLiteral("unknown error")));
}

} // namespace

AuthApiService::AuthApiService(HttpHelper helper) : _http(std::move(helper)) {}

QCoro::Task<void> AuthApiService::_storeRefreshToken(const QJsonObject& answer)
{
    // A missing, non-string or empty token is skipped, so an answer without one leaves the stored
    // token as it was instead of overwriting it with nothing.
    const QJsonValue token = answer.value(QStringLiteral("refreshToken"));
    if (token.isString() && !token.toString().isEmpty())
        co_await AuthStorageService().saveRefreshToken(token.toString());
}

QCoro::Task<AuthResponse> AuthApiService::login(QString identifier, QString password)
{
    // Whatever is thrown in the try, including the AppExceptions made there, is sorted once after
    // it: those keep their text and others gain the "Login error: " prefix.
    std::exception_ptr failure;
    try {
        QJsonObject body;
        body.insert(QStringLiteral("identifier"), identifier.trimmed());
        body.insert(QStringLiteral("password"), password); // as typed: passwords are never trimmed
        const HttpResponse response = co_await _http.post(QStringLiteral("/api/auth/login"), QJsonValue(body));
        QJsonObject answer;
        // No failed status gets past this block. If handleApiResponse returns instead of throwing,
        // a non-empty string "message" becomes the error text, otherwise the fixed sentence does.
        if (!authIsSuccess(response.statusCode)) {
            const QJsonObject passed = ApiResponseHandler::handleApiResponse(response);
            const QJsonValue m = passed.value(QStringLiteral("message"));
            throw AppException(m.isString() && !m.toString().isEmpty() ? m.toString()
                                                                       : QStringLiteral("Login request failed."));
        }
        // Replaces whatever the parser throws with one readable text; being an AppException, it
        // reaches the caller without the prefix.
        try {
            answer = ApiResponseHandler::parseJsonResponse(response);
        } catch (...) {
            throw AppException(QStringLiteral("Invalid response format from server"));
        }
        const QJsonObject record = authRecordObject(answer);
        // Built before the token is saved, so a record that fromJson rejects by throwing leaves
        // the stored token untouched.
        AuthResponse result = AuthResponse::fromJson(record);
        // Awaited before returning, so the caller gets the response only once the token is saved,
        // and a failed save makes the login fail.
        co_await _storeRefreshToken(record);
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    rethrowAuthWorded(failure, QStringLiteral("Login error: "));
}

QCoro::Task<AuthResponse> AuthApiService::verifyMfa(qint64 userId, QString userType, QString code)
{
    std::exception_ptr failure;
    try {
        QJsonObject body;
        body.insert(QStringLiteral("userId"), userId);
        body.insert(QStringLiteral("userType"), userType);
        body.insert(QStringLiteral("code"), code);
        const HttpResponse response = co_await _http.post(QStringLiteral("/api/auth/verify-mfa"), QJsonValue(body));
        const QJsonObject record = authRecordObject(ApiResponseHandler::handleApiResponse(response));
        AuthResponse result = AuthResponse::fromJson(record);
        co_await _storeRefreshToken(record);
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    // Unlike login, the failure is only logged here and then rethrown with its original type and
    // text.
    logLine(QStringLiteral("[AuthApiService] verify-mfa failed: ") + authFailureText(failure));
    std::rethrow_exception(failure);
}

// The arguments are taken by value so the coroutine keeps its own copies while it waits for the
// answer; references to a caller's temporaries could dangle by then. logTag appears only in the
// failure log line.
QCoro::Task<QJsonObject> AuthApiService::_postForObject(QString path, QJsonObject body, QString logTag)
{
    std::exception_ptr failure;
    try {
        const HttpResponse response = co_await _http.post(path, QJsonValue(body));
        const QJsonObject answer = ApiResponseHandler::handleApiResponse(response);
        // "data" when not null, else the whole answer; it must be an object.
        co_return envelope::requireDataObject(answer, answer);
    } catch (...) {
        failure = std::current_exception();
    }
    logLine(QStringLiteral("[AuthApiService] %1 failed: ").arg(logTag) + authFailureText(failure));
    std::rethrow_exception(failure);
}

QCoro::Task<QJsonObject> AuthApiService::resendMfa(qint64 userId, QString userType)
{
    QJsonObject body;
    body.insert(QStringLiteral("userId"), userId);
    body.insert(QStringLiteral("userType"), userType);
    co_return co_await _postForObject(QStringLiteral("/api/auth/resend-mfa"), body, QStringLiteral("resend-mfa"));
}

QCoro::Task<QJsonObject> AuthApiService::forgotPassword(QString email)
{
    // The address is sent as given; unlike the login identifier it is not trimmed here.
    QJsonObject body;
    body.insert(QStringLiteral("email"), email);
    co_return co_await _postForObject(QStringLiteral("/api/auth/forgot-password"), body,
                                      QStringLiteral("forgot-password"));
}

QCoro::Task<QJsonObject> AuthApiService::resetPassword(QString code, QString newPassword, qint64 userId,
                                                       QString userType)
{
    QJsonObject body;
    body.insert(QStringLiteral("userId"), userId);
    body.insert(QStringLiteral("userType"), userType);
    body.insert(QStringLiteral("code"), code);
    body.insert(QStringLiteral("newPassword"), newPassword);
    co_return co_await _postForObject(QStringLiteral("/api/auth/reset-password"), body,
                                      QStringLiteral("reset-password"));
}

QCoro::Task<QJsonObject> AuthApiService::changePassword(QString currentPassword, QString newPassword)
{
    QJsonObject body;
    // The request names this field "oldPassword", although the parameter is currentPassword.
    body.insert(QStringLiteral("oldPassword"), currentPassword);
    body.insert(QStringLiteral("newPassword"), newPassword);
    co_return co_await _postForObject(QStringLiteral("/api/auth/change-password"), body,
                                      QStringLiteral("change-password"));
}

QCoro::Task<QJsonObject> AuthApiService::verifyMfaChangePassword(QString code)
{
    // Only the code is sent, without the userId and userType that verifyMfa adds.
    QJsonObject body;
    body.insert(QStringLiteral("code"), code);
    co_return co_await _postForObject(QStringLiteral("/api/auth/verify-mfa-change-password"), body,
                                      QStringLiteral("verify-mfa-change-password"));
}

QCoro::Task<AuthResponse> AuthApiService::refreshToken(std::function<bool()> sessionStillCurrent)
{
    std::exception_ptr failure;
    try {
        const auto stored = co_await AuthStorageService().getRefreshToken();
        // Thrown before any request is sent, and as an AppException it keeps this text without the
        // refresh prefix.
        if (!stored || stored->isEmpty())
            throw AppException(QStringLiteral("No refresh token available. Please log in again."));
        QJsonObject body;
        body.insert(QStringLiteral("refreshToken"), *stored);
        HeaderMap headers;
        headers.insert(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
        const HttpResponse response = co_await _http.post(QStringLiteral("/api/auth/refresh"), QJsonValue(body), headers);
        QJsonObject answer;
        // Parsed before the status is looked at, because the message of a failed answer is read
        // from the same object below.
        try {
            answer = ApiResponseHandler::parseJsonResponse(response);
        } catch (...) {
            throw AppException(QStringLiteral("Invalid response format from server"));
        }
        const QJsonObject record = authRecordObject(answer);
        AuthResponse result = AuthResponse::fromJson(record);
        if (authIsSuccess(response.statusCode)) {
            // Asked after the wait for the server, since the session may have ended or changed
            // meanwhile and its storage must then not receive this token. An empty function counts
            // as still current. The result is returned either way, so the caller has to make its
            // own check before using it.
            if (!sessionStillCurrent || sessionStillCurrent())
                co_await _storeRefreshToken(record);
            co_return result;
        }
        std::optional<QString> message;
        // The outer answer is searched before the record inside "data", and the first string found
        // wins.
        for (const QJsonObject& o : {answer, record}) {
            const QJsonValue m = o.value(QStringLiteral("message"));
            if (m.isString()) {
                message = m.toString();
                break;
            }
        }
        // Decided before the server's message is considered, so a 401 gives this text whatever the
        // answer says.
        if (response.statusCode == 401)
            throw AppException(QStringLiteral("Session expired. Please login again."));
        if (message) {
            // Messages with technical wording are withheld from the user. "Request failed" with
            // status 500 contains "failed" and becomes "Token refresh request failed (500)", while
            // "Account locked" is passed on as it is. The comparison is case-sensitive.
            bool technical = false;
            for (const char* word : {"statusCode", "401", "403", "500", "failed"})
                technical = technical || message->contains(QLatin1String(word));
            if (!technical)
                throw AppException(*message);
        }
        throw AppException(QStringLiteral("Token refresh request failed (%1)").arg(response.statusCode));
    } catch (...) {
        failure = std::current_exception();
    }
    rethrowAuthWorded(failure, QStringLiteral("Token refresh error: "));
}

// Each outcome gives true: no stored token, a refused request or an exception. Callers cannot tell
// from the result whether the server took the logout, and nothing is removed from
// AuthStorageService here.
QCoro::Task<bool> AuthApiService::logout()
{
    try {
        const auto token = co_await AuthStorageService().getAccessToken();
        // With no access token there is nothing to authorise the request with, so none is sent.
        if (!token || token->isEmpty())
            co_return true;
        HeaderMap headers;
        headers.insert(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
        headers.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *token);
        const HttpResponse response = co_await _http.post(QStringLiteral("/api/auth/logout"), std::nullopt, headers);
        if (!authIsSuccess(response.statusCode))
            logLine(QStringLiteral("[AuthApiService] Backend logout answered status %1").arg(response.statusCode));
    } catch (...) {
        logLine(QStringLiteral("[AuthApiService] Backend logout request failed: ")
                + authFailureText(std::current_exception()));
    }
    co_return true;
}
