#include "realtime/services/fcm_service.h"

#include "foundation/app_exception.h"
#include "foundation/log.h"
#include "foundation/registry.h"
#include "realtime/api/notification_api_service.h"

bool FcmService::isPushAppInitialized()
{
    // No cloud push app can be set up on the desktop (its options getter raises).
    return false;
}

FcmService* FcmService::create()
{
    if (!isPushAppInitialized())
        throw UnsupportedError(
            QStringLiteral("[core/no-app] No Firebase App '[DEFAULT]' has been created - call Firebase.initializeApp()"));
    return new FcmService();
}

QCoro::Task<void> FcmService::registerToken()
{
    logLine(QStringLiteral("[FCM] registerToken called"));
    if (!isPushAppInitialized()) {
        logLine(QStringLiteral("[FCM] Firebase app is not initialized. Skipping token registration."));
        co_return;
    }
    // No registration endpoint exists for a desktop device token.
    co_return;
}

QCoro::Task<void> FcmService::deactivateToken()
{
    if (!_deviceToken || _deviceToken->isEmpty())
        co_return;
    auto* api = Registry::instance().tryFind<NotificationApiService>();
    if (!api)
        co_return;
    co_await api->deactivateDeviceToken(*_deviceToken);
}
