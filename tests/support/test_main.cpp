#include "foundation/registry.h"
#include "foundation/storage/local_store.h"
#include "support/test_app.h"

#include <QApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {
// Every test starts with an empty registry.
class RegistryReset : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { Registry::instance().reset(); }
};
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    LocalStore::useFileForTesting(testDataDir() + QStringLiteral("/settings.ini"));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new RegistryReset());
    return RUN_ALL_TESTS();
}
