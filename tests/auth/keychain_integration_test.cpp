#include "auth/services/auth_storage_service.h"
#include "auth/services/secret_store.h"
#include "foundation/storage/local_store.h"
#include "support/test_app.h"

#include <QFile>
#include <gtest/gtest.h>

// Runs against the real Secret Service only under tests/auth/run_with_keychain.sh,
// which starts a private session bus and an unlocked keyring.
TEST(KeychainIntegrationTest, RealKeychainKeepsTokensForTheNextStart)
{
    if (qEnvironmentVariable("QUORVEL_REAL_KEYCHAIN") != QLatin1String("1"))
        GTEST_SKIP() << "needs the keychain wrapper (run_with_keychain.sh)";

    const QString service = QStringLiteral("QuorvelKeychainTest");
    auto first = std::make_shared<KeychainSecretStore>(service);
    runTask(first->write(QStringLiteral("access_token"), QStringLiteral("it-access-token")));
    if (first->isMemoryOnly())
        GTEST_SKIP() << "no usable keychain could be started here";
    SecretStore::install(first);
    AuthStorageService storage;
    runTask(storage.saveRefreshToken(QStringLiteral("it-refresh-token")));

    // A fresh store (as at the next start) reads what the keychain kept.
    auto second = std::make_shared<KeychainSecretStore>(service);
    SecretStore::install(second);
    EXPECT_EQ(runTask(storage.getAccessToken()), QStringLiteral("it-access-token"));
    EXPECT_EQ(runTask(storage.getRefreshToken()), QStringLiteral("it-refresh-token"));
    EXPECT_FALSE(second->isMemoryOnly());

    // Nothing secret in the settings file.
    LocalStore::instance().sync();
    QFile ini(LocalStore::instance().fileName());
    if (ini.open(QIODevice::ReadOnly))
        EXPECT_FALSE(ini.readAll().contains("it-access-token"));

    runTask(storage.clearAuthData());
    auto third = std::make_shared<KeychainSecretStore>(service);
    SecretStore::install(third);
    EXPECT_FALSE(runTask(storage.getAccessToken()).has_value());
    EXPECT_FALSE(runTask(storage.getRefreshToken()).has_value());
    SecretStore::install(nullptr);
}
