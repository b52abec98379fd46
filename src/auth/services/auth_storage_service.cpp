/*
 * Stores a sign-in under fixed keys and gives it back piece by piece. saveLoginData() fans out to
 * the single save methods and gathers their outcomes; clearAuthData() undoes them and drops the
 * last activity too. The methods on LocalStore finish inside the call, since a QCoro task starts
 * at once and nothing in them suspends, while the token methods may wait for the secret store.
 * Readers answer an absent value with nullopt or false.
 */
#include "auth/services/auth_storage_service.h"

#include "auth/services/secret_store.h"
#include "foundation/app_exception.h"
#include "foundation/storage/local_store.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <vector>

// The arguments are taken by value because the coroutine may suspend after the caller's own
// variables are gone. An absent refresh token or expiry writes nothing, so a value stored earlier
// under that key stays.
QCoro::Task<void> AuthStorageService::saveLoginData(QString accessToken, std::optional<QString> refreshToken,
                                                    std::optional<QDateTime> tokenExpiry, User user)
{
    // Started in order, awaited together; a failing write fails the whole save.
    std::vector<QCoro::Task<void>> writes;
    writes.push_back(saveAccessToken(accessToken));
    writes.push_back(saveUser(user));
    writes.push_back(setLoggedIn());
    if (refreshToken)
        writes.push_back(saveRefreshToken(*refreshToken));
    if (tokenExpiry)
        writes.push_back(saveTokenExpiry(*tokenExpiry));
    std::exception_ptr failure;
    // The loop goes on after a failure so that every started write is awaited. The first failure
    // in list order is kept: if the access token and the user both fail, the caller gets the
    // token's error.
    for (auto& w : writes) {
        try {
            co_await std::move(w);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> AuthStorageService::saveAccessToken(QString token)
{
    co_await SecretStore::current().write(kAccessToken, token);
}

QCoro::Task<void> AuthStorageService::saveRefreshToken(QString token)
{
    co_await SecretStore::current().write(kRefreshToken, token);
}

QCoro::Task<void> AuthStorageService::saveTokenExpiry(QDateTime expiry)
{
    LocalStore::instance().write(kTokenExpiry, toEpochMs(expiry));
    // Makes the function a coroutine although it awaits nothing; an exception from the write is
    // then kept in the task and raised where it is awaited.
    co_return;
}

QCoro::Task<void> AuthStorageService::saveUser(User user)
{
    LocalStore::instance().write(
        kUserData, QString::fromUtf8(QJsonDocument(user.toJson()).toJson(QJsonDocument::Compact)));
    co_return;
}

QCoro::Task<void> AuthStorageService::setLoggedIn()
{
    LocalStore::instance().write(kIsLoggedIn, true);
    co_return;
}

QCoro::Task<std::optional<QString>> AuthStorageService::getAccessToken()
{
    co_return co_await SecretStore::current().read(kAccessToken);
}

QCoro::Task<std::optional<QString>> AuthStorageService::getRefreshToken()
{
    co_return co_await SecretStore::current().read(kRefreshToken);
}

QCoro::Task<std::optional<User>> AuthStorageService::getUser()
{
    auto& store = LocalStore::instance();
    // A missing entry, broken JSON, JSON that is not an object and a User::fromJson() that throws
    // all look the same to the caller: no user.
    if (!store.contains(kUserData))
        co_return std::nullopt;
    const QString text = store.string(kUserData);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        co_return std::nullopt;
    try {
        co_return User::fromJson(doc.object());
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<bool> AuthStorageService::isLoggedIn()
{
    // Reads the stored flag alone; neither the tokens nor the expiry are looked at.
    co_return LocalStore::instance().value(kIsLoggedIn, false).toBool();
}

QCoro::Task<void> AuthStorageService::saveLastActivity(QDateTime time)
{
    LocalStore::instance().write(kLastActivity, toEpochMs(time));
    co_return;
}

QCoro::Task<std::optional<QDateTime>> AuthStorageService::getLastActivity()
{
    auto& store = LocalStore::instance();
    if (!store.contains(kLastActivity))
        co_return std::nullopt;
    // The flag tells a stored 0, which is a valid time, from a value that is not a number.
    bool ok = false;
    const qint64 ms = store.value(kLastActivity).toLongLong(&ok);
    if (!ok)
        co_return std::nullopt;
    co_return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
}

QCoro::Task<void> AuthStorageService::clearAuthData()
{
    // One after the other, in this order.
    co_await SecretStore::current().remove(kAccessToken);
    co_await SecretStore::current().remove(kRefreshToken);
    auto& store = LocalStore::instance();
    store.remove(kTokenExpiry);
    store.remove(kUserData);
    store.remove(kIsLoggedIn);
    store.remove(kLastActivity);
    // Gone from memory either way; a file that cannot be written is reported.
    if (!store.sync())
        throw AppException(LocalStore::writeFailureText());
}
