#include "foundation/storage/local_store.h"

#include <QSettings>
#include <QStandardPaths>

namespace {
QString& overridePath()
{
    static QString path;
    return path;
}
}

LocalStore::LocalStore()
{
    if (!overridePath().isEmpty())
        _settings = std::make_unique<QSettings>(overridePath(), QSettings::IniFormat);
    else
        _settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                QStringLiteral("Quorvel"), QStringLiteral("quorvel"));
}

LocalStore& LocalStore::instance()
{
    static LocalStore* store = new LocalStore();
    if (!overridePath().isEmpty() && store->fileName() != overridePath()) {
        delete store;
        store = new LocalStore();
    }
    return *store;
}

void LocalStore::useFileForTesting(const QString& path) { overridePath() = path; }
QString LocalStore::fileName() const { return _settings->fileName(); }
QVariant LocalStore::value(const QString& key, const QVariant& fallback) const { return _settings->value(key, fallback); }
QString LocalStore::string(const QString& key) const { return _settings->value(key).toString(); }
void LocalStore::setValue(const QString& key, const QVariant& value) { _settings->setValue(key, value); }
void LocalStore::remove(const QString& key) { _settings->remove(key); }
bool LocalStore::contains(const QString& key) const { return _settings->contains(key); }
void LocalStore::sync() { _settings->sync(); }
