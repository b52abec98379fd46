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
    // Sessions and tokens change no figure.
    if (path.contains(QLatin1String("/api/auth/")))
        return;
    ++_count;
    Q_EMIT written();
}

void BackEndWrites::follow(QObject* context, std::function<void()> reloadIfStale)
{
    QObject::connect(&instance(), &BackEndWrites::written, context, reloadIfStale);
    reloadIfStale();
}
