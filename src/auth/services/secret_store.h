#pragma once

#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// Where the session's tokens live. The application uses the system keychain;
// tests install an in-memory store. Only AuthStorageService talks to it.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    virtual QCoro::Task<void> remove(QString key) = 0;

    // The installed store; the keychain store until something else is installed.
    static SecretStore& current();
    static void install(std::shared_ptr<SecretStore> store);
};

// Secrets kept for this run only.
class MemorySecretStore : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    QHash<QString, QString> values;
    // Tests: make every write fail with this text.
    std::optional<QString> failWritesWith;
};

// The system keychain (Secret Service on Linux) through QtKeychain. When the
// keychain cannot be used at all, the store falls back to memory for the rest
// of the run and says so once; the user then signs in again at the next start.
class KeychainSecretStore : public SecretStore {
public:
    explicit KeychainSecretStore(QString service = QStringLiteral("Quorvel"));
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    bool isMemoryOnly() const { return _memoryOnly; }

private:
    void _fallBackToMemory(const QString& reason);

    QString _service;
    bool _memoryOnly = false;
    QHash<QString, QString> _cache;
    QHash<QString, bool> _known; // key read or written this run (cache is authoritative)
};
