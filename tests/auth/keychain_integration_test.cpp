#include "auth/services/auth_storage_service.h"
#include "auth/services/secret_store.h"
#include "foundation/storage/local_store.h"
#include "support/test_app.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
const QString kService = QStringLiteral("QuorvelKeychainTest");

// A store as the app makes it at start-up, installed for AuthStorageService.
std::shared_ptr<KeychainSecretStore> freshStore()
{
    auto store = std::make_shared<KeychainSecretStore>(kService);
    SecretStore::install(store);
    return store;
}
}

// Runs against the real Secret Service only under tests/auth/run_with_keychain.sh,
// which starts a private session bus and an unlocked keyring; there a keychain
// that cannot be used is a failure. Each fresh store has nothing cached, so
// every value it returns came back from the keychain.
TEST(KeychainIntegrationTest, RealKeychainKeepsTokensForTheNextStart)
{
    if (qEnvironmentVariable("QUORVEL_REAL_KEYCHAIN") != QLatin1String("1"))
        GTEST_SKIP() << "needs the keychain wrapper (run_with_keychain.sh)";

    AuthStorageService storage;
    {
        auto first = freshStore();
        runTask(storage.saveAccessToken(QStringLiteral("it-access-token")));
        ASSERT_FALSE(first->isMemoryOnly()) << "writing to the keychain failed (see the [AuthStorage] line)";
        runTask(storage.saveRefreshToken(QStringLiteral("it-refresh-token")));
        ASSERT_FALSE(first->isMemoryOnly());
    }

    // The next start reads what the keychain kept; a refresh then replaces the access token.
    {
        auto second = freshStore();
        EXPECT_EQ(runTask(storage.getAccessToken()), QStringLiteral("it-access-token"));
        EXPECT_EQ(runTask(storage.getRefreshToken()), QStringLiteral("it-refresh-token"));
        runTask(storage.saveAccessToken(QStringLiteral("it-access-token-2")));
        ASSERT_FALSE(second->isMemoryOnly());
    }
    {
        auto third = freshStore();
        EXPECT_EQ(runTask(storage.getAccessToken()), QStringLiteral("it-access-token-2"));
        EXPECT_EQ(runTask(storage.getRefreshToken()), QStringLiteral("it-refresh-token"));
        ASSERT_FALSE(third->isMemoryOnly());
    }

    // Nothing secret in the settings file.
    LocalStore::instance().sync();
    QFile ini(LocalStore::instance().fileName());
    if (ini.open(QIODevice::ReadOnly)) {
        const QByteArray settings = ini.readAll();
        EXPECT_FALSE(settings.contains("it-access-token"));
        EXPECT_FALSE(settings.contains("it-refresh-token"));
    }

    // Signing out removes both from the keychain, not only from this run's cache.
    {
        auto current = freshStore();
        runTask(storage.clearAuthData());
        ASSERT_FALSE(current->isMemoryOnly()) << "removing from the keychain failed";
    }
    {
        auto afterSignOut = freshStore();
        EXPECT_FALSE(runTask(storage.getAccessToken()).has_value());
        EXPECT_FALSE(runTask(storage.getRefreshToken()).has_value());
        // An empty answer only counts when it came from the keychain, not a fallback.
        EXPECT_FALSE(afterSignOut->isMemoryOnly());
    }
    SecretStore::install(nullptr);
}
