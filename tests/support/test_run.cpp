#include "support/test_run.h"

#include "foundation/registry.h"
#include "foundation/storage/local_store.h"
#include "support/test_app.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {
// Every test starts with an empty registry.
class RegistryReset : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        Registry::instance().reset();
        // Controllers go by deleteLater: delete them now, before a reply of this
        // test can resume one of their loads in the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};
}

namespace TestRun {

void prepare() { QStandardPaths::setTestModeEnabled(true); }

int runAll(int& argc, char** argv)
{
    LocalStore::useFileForTesting(testDataDir() + QStringLiteral("/settings.ini"));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new RegistryReset());
    return RUN_ALL_TESTS();
}

} // namespace TestRun
