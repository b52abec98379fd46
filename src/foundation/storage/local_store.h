#pragma once

#include <QString>
#include <QVariant>
#include <memory>

class QSettings;

// The non-secret keys of the local store: one INI file in the user's config
// folder. Secrets never go here (see the keychain store).
class LocalStore {
public:
    static LocalStore& instance();

    QVariant value(const QString& key, const QVariant& fallback = {}) const;
    QString string(const QString& key) const;
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    bool contains(const QString& key) const;
    void sync();

    // Tests: use this file instead of the user's settings.
    static void useFileForTesting(const QString& path);
    QString fileName() const;

private:
    LocalStore();
    std::unique_ptr<QSettings> _settings;
};
