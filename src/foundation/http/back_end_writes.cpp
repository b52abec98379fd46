#include "foundation/http/back_end_writes.h"

BackEndWrites& BackEndWrites::instance()
{
    static BackEndWrites writes;
    return writes;
}

void BackEndWrites::answered(const QByteArray& verb, const QString& path, int status)
{
    if (status < 200 || status >= 300)
        return;
    if (verb != "POST" && verb != "PUT" && verb != "PATCH" && verb != "DELETE")
        return;
    // Sessions, messages, notices, tickets, settings and upload addresses change no figure: a
    // notification marked read over a dashboard does not reload it.
    static const char* const kNoFigures[] = {"/api/auth/",    "/api/public/",  "/notifications", "/chat",
                                             "/communications", "/support",    "/agent-settings", "/settings",
                                             "/staff",          "/system-logs", "upload-url",     "confirm-upload"};
    for (const char* part : kNoFigures)
        if (path.contains(QLatin1String(part)))
            return;
    ++_count;
    Q_EMIT written();
}

void BackEndWrites::follow(QObject* context, std::function<void()> reloadIfStale)
{
    QObject::connect(&instance(), &BackEndWrites::written, context, reloadIfStale);
    reloadIfStale();
}
