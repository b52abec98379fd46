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
    // Changes in memory only; sync() or the checked forms below write the file.
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    bool contains(const QString& key) const;
    // Writes what changed to the file; false when it could not be written.
    // The values stay in memory for this run either way.
    bool sync();

    // Set or remove, then write the file at once; a file that cannot be
    // written raises an AppException with writeFailureText().
    void write(const QString& key, const QVariant& value);
    void erase(const QString& key);
    static QString writeFailureText();

    // Tests: use this file instead of the user's settings.
    static void useFileForTesting(const QString& path);
    QString fileName() const;

private:
    LocalStore();
    void syncOrThrow();
    std::unique_ptr<QSettings> _settings;
};
