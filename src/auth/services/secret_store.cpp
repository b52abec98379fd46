/*
 * Holds one process-wide secret store and implements it twice, in plain memory and on the system
 * keychain. Callers go through SecretStore::current(), which creates the keychain store at first
 * use unless another was installed. The keychain store keeps a cache beside the keychain and asks
 * it about a key at most until the answer is known. A keychain error other than a missing entry
 * switches it to the cache alone, and callers see no exception for it.
 */
#include "auth/services/secret_store.h"
#include "foundation/signal_wait.h"

#include "foundation/log.h"

#include <qt6keychain/keychain.h>

namespace {
// A function-local static is built at first use, so the slot does not depend on the start-up order
// of other globals.
std::shared_ptr<SecretStore>& secretStoreSlot()
{
    static std::shared_ptr<SecretStore> store;
    return store;
}
}

SecretStore& SecretStore::current()
{
    // Installing a null pointer empties the slot, and the next call here makes a fresh keychain
    // store.
    auto& s = secretStoreSlot();
    if (!s)
        s = std::make_shared<KeychainSecretStore>();
    return *s;
}

void SecretStore::install(std::shared_ptr<SecretStore> store) { secretStoreSlot() = std::move(store); }

QCoro::Task<std::optional<QString>> MemorySecretStore::read(QString key)
{
    // Tells a stored empty string from a key that is not there.
    if (!values.contains(key))
        co_return std::nullopt;
    co_return values.value(key);
}

QCoro::Task<void> MemorySecretStore::write(QString key, QString value)
{
    if (failWritesWith)
        throw std::runtime_error(failWritesWith->toStdString());
    values.insert(key, value);
    co_return;
}

QCoro::Task<void> MemorySecretStore::remove(QString key)
{
    values.remove(key);
    co_return;
}

KeychainSecretStore::KeychainSecretStore(QString service) : _service(std::move(service)) {}

void KeychainSecretStore::_fallBackToMemory(const QString& reason)
{
    if (_memoryOnly)
        return;
    _memoryOnly = true;
    // The reason is the keychain's own error text; it never carries a secret.
    logLine(QStringLiteral("[AuthStorage] No usable keychain (%1); the session is kept in memory only "
                           "and sign-in is needed again at the next start")
                .arg(reason));
}

namespace {
template <class Job>
QCoro::Task<void> runKeychainJob(Job* job)
{
    // By default a QtKeychain job deletes itself once finished. The callers own it through a
    // unique_ptr and still read its error and text after the wait.
    job->setAutoDelete(false);
    job->start();
    auto wait = nextSignal(job, &QKeychain::Job::finished);
    co_await wait;
}
}

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString key)
{
    // A key that is known but not in the cache is known to be absent, so the keychain is not asked
    // again.
    if (_memoryOnly || _known.value(key))
        co_return _cache.contains(key) ? std::optional<QString>(_cache.value(key)) : std::nullopt;
    std::unique_ptr<QKeychain::ReadPasswordJob> job(new QKeychain::ReadPasswordJob(_service));
    job->setKey(key);
    co_await runKeychainJob(job.get());
    if (job->error() == QKeychain::NoError) {
        _known.insert(key, true);
        _cache.insert(key, job->textData());
        co_return job->textData();
    }
    // A missing entry is a normal answer and does not trigger the fallback.
    if (job->error() == QKeychain::EntryNotFound) {
        _known.insert(key, true);
        _cache.remove(key);
        co_return std::nullopt;
    }
    _fallBackToMemory(job->errorString());
    // A write() that ran while the job was waiting may have filled the cache.
    co_return _cache.contains(key) ? std::optional<QString>(_cache.value(key)) : std::nullopt;
}

QCoro::Task<void> KeychainSecretStore::write(QString key, QString value)
{
    // The cache is filled before the job starts, so the value can be read meanwhile and survives a
    // keychain failure.
    _known.insert(key, true);
    _cache.insert(key, value);
    if (_memoryOnly)
        co_return;
    std::unique_ptr<QKeychain::WritePasswordJob> job(new QKeychain::WritePasswordJob(_service));
    job->setKey(key);
    job->setTextData(value);
    co_await runKeychainJob(job.get());
    if (job->error() != QKeychain::NoError)
        _fallBackToMemory(job->errorString());
}

QCoro::Task<void> KeychainSecretStore::remove(QString key)
{
    _known.insert(key, true);
    _cache.remove(key);
    if (_memoryOnly)
        co_return;
    std::unique_ptr<QKeychain::DeletePasswordJob> job(new QKeychain::DeletePasswordJob(_service));
    job->setKey(key);
    co_await runKeychainJob(job.get());
    // Deleting an entry that does not exist has reached its goal and is not counted as a failure.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        _fallBackToMemory(job->errorString());
}
