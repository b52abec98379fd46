/*
 * Holds one settings object for the process and routes every read and change through it. The
 * shared accessor opens it on first use, on the override file if one is set and otherwise on the
 * user's own INI file. The checked forms change the value first, then flush, and turn a failed
 * flush into an exception.
 */
#include "foundation/storage/local_store.h"

#include "foundation/app_exception.h"

#include <QSettings>
#include <QStandardPaths>

namespace {
QString& localStoreOverridePath()
{
    static QString path;
    return path;
}

std::unique_ptr<QSettings> openLocalSettings()
{
    // sync() reopens through here too, so a replacement object follows the same choice of file as
    // the first one.
    if (!localStoreOverridePath().isEmpty())
        return std::make_unique<QSettings>(localStoreOverridePath(), QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quorvel"),
                                       QStringLiteral("quorvel"));
}
}

LocalStore::LocalStore() : _settings(openLocalSettings()) {}

LocalStore& LocalStore::instance()
{
    static LocalStore* store = new LocalStore();
    // A changed override path is noticed here, at the next call, and not when it is set. Deleting
    // the old store lets QSettings flush its pending changes to the old file, and ends references
    // handed out earlier, so fetch the store afresh after a switch. An empty override leaves the
    // present store in place.
    if (!localStoreOverridePath().isEmpty() && store->fileName() != localStoreOverridePath()) {
        delete store;
        store = new LocalStore();
    }
    return *store;
}

void LocalStore::useFileForTesting(const QString& path) { localStoreOverridePath() = path; }
QString LocalStore::fileName() const { return _settings->fileName(); }
QVariant LocalStore::value(const QString& key, const QVariant& fallback) const { return _settings->value(key, fallback); }
QString LocalStore::string(const QString& key) const { return _settings->value(key).toString(); }
void LocalStore::setValue(const QString& key, const QVariant& value) { _settings->setValue(key, value); }
void LocalStore::remove(const QString& key) { _settings->remove(key); }
bool LocalStore::contains(const QString& key) const { return _settings->contains(key); }

bool LocalStore::sync()
{
    // QSettings keeps its first error for good. A fresh object on the same
    // file (Qt shares the values between such objects, unwritten ones
    // included) lets this write report its own outcome.
    if (_settings->status() != QSettings::NoError)
        _settings = openLocalSettings();
    // QSettings::sync() returns nothing, so the outcome has to be read from the status afterwards.
    _settings->sync();
    return _settings->status() == QSettings::NoError;
}

QString LocalStore::writeFailureText() { return QStringLiteral("The settings file could not be written."); }

void LocalStore::syncOrThrow()
{
    if (!sync())
        throw AppException(writeFailureText());
}

void LocalStore::write(const QString& key, const QVariant& value)
{
    _settings->setValue(key, value);
    syncOrThrow();
}

void LocalStore::erase(const QString& key)
{
    _settings->remove(key);
    syncOrThrow();
}
