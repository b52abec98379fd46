#pragma once

#include <QString>

// Push-messaging options per platform. This desktop build has none.
struct FirebaseOptions {
    QString apiKey;
    QString appId;
    QString projectId;
};

class DefaultFirebaseOptions {
public:
    // Raises UnsupportedError on this platform.
    static FirebaseOptions currentPlatform();
};

// The cloud app set-up. Never reached on this desktop build, because the
// options getter raises first.
namespace Firebase {
void initializeApp(const FirebaseOptions& options);
}
