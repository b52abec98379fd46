#include "support/test_run.h"

#include "foundation/registry.h"
#include "foundation/storage/local_store.h"
#include "support/test_app.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMutex>
#include <QStandardPaths>
#include <QStringList>
#include <cstdio>
#include <gtest/gtest.h>

namespace {
// A page that draws an icon the build did not embed shows a blank: the test
// that drew it fails.
QMutex iconMutex;
QStringList missingIcons;
bool anyIconMissing = false;
QtMessageHandler defaultHandler = nullptr;
const QString kMissingIcon = QStringLiteral("Icon not embedded: ");

void iconGuard(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // A name tests ask for on purpose to see the fallback.
    if (message.startsWith(kMissingIcon) && !message.endsWith(QStringLiteral("no-such-icon"))) {
        QMutexLocker lock(&iconMutex);
        missingIcons.append(message.mid(kMissingIcon.size()));
    }
    if (defaultHandler)
        defaultHandler(type, context, message);
}

class MissingIconCheck : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        QMutexLocker lock(&iconMutex);
        if (missingIcons.isEmpty())
            return;
        std::fprintf(stderr, "%s.%s drew icons that are not embedded (add them to src/ui/resources.cmake): %s\n",
                     info.test_suite_name(), info.name(), qPrintable(missingIcons.join(QStringLiteral(", "))));
        missingIcons.clear();
        anyIconMissing = true;
    }
};

// Every test starts with an empty registry and an empty local store, as it
// does when it runs alone: a theme or a session one test chose is not what the
// next one starts from.
class RegistryReset : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        Registry::instance().reset();
        // Controllers go by deleteLater: delete them now, before a reply of this
        // test can resume one of their loads in the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // An empty key removes every key; the file is written at once.
        LocalStore::instance().remove(QString());
        LocalStore::instance().sync();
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
    ::testing::UnitTest::GetInstance()->listeners().Append(new MissingIconCheck());
    defaultHandler = qInstallMessageHandler(iconGuard);
    const int result = RUN_ALL_TESTS();
    return result != 0 ? result : (anyIconMissing ? 1 : 0);
}

} // namespace TestRun
