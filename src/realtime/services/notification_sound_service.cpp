/*
 * Hands out one shared object whose initialisation only sets a flag, so repeating it changes
 * nothing.
 */
#include "realtime/services/notification_sound_service.h"

NotificationSoundService& NotificationSoundService::instance()
{
    static NotificationSoundService service;
    return service;
}

QCoro::Task<void> NotificationSoundService::initialize()
{
    if (!_initialized)
        _initialized = true;
    co_return;
}
