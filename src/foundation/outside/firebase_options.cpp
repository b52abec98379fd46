/*
 * Both functions throw UnsupportedError unconditionally, so callers must treat push messaging as
 * absent here.
 */
#include "foundation/outside/firebase_options.h"

#include "foundation/app_exception.h"

FirebaseOptions DefaultFirebaseOptions::currentPlatform()
{
    throw UnsupportedError(QStringLiteral("DefaultFirebaseOptions are not configured for this platform yet."));
}

namespace Firebase {
void initializeApp(const FirebaseOptions&)
{
    throw UnsupportedError(QStringLiteral("Cloud messaging is not available on this platform."));
}
}
