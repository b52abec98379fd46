/*
 * Stands in for Google sign-in on the desktop: initialize() can succeed, while authenticate()
 * always throws.
 */
#include "foundation/outside/google_sign_in.h"

#include "foundation/app_exception.h"

GoogleSignIn& GoogleSignIn::instance()
{
    static GoogleSignIn client;
    return client;
}

QCoro::Task<void> GoogleSignIn::initialize()
{
    if (!_failText.isEmpty()) {
        // Emptied before throwing, so one stored failure fails one call.
        const QString text = std::exchange(_failText, QString());
        throw AppException(text);
    }
    _initialized = true;
    co_return;
}

QCoro::Task<QString> GoogleSignIn::authenticate()
{
    throw UnsupportedError(QStringLiteral("Google sign-in is not available on this desktop build."));
    // Never reached, but it makes this a coroutine, so the error travels through the task to the
    // awaiter.
    co_return QString();
}
