#pragma once

#include <qcoro/qcorotask.h>

// The process-wide owner of notification sounds. The desktop build plays none;
// the inbox initialises it.
class NotificationSoundService {
public:
    static NotificationSoundService& instance();

    QCoro::Task<void> initialize();
    bool isInitialized() const { return _initialized; }

private:
    NotificationSoundService() = default;
    bool _initialized = false;
};
