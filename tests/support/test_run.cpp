#include "support/test_run.h"

#include "foundation/http/http_helper.h"
#include "foundation/registry.h"
#include "foundation/storage/local_store.h"
#include "support/test_app.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMutex>
#include <QStandardPaths>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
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

// The default base URL of every test is a listener of this process that
// takes no request: a test that reaches it instead of the server it started
// fails and is named, with what it asked. Without it such a test passes alone
// and fails while a real back end serves the build's address.
class UnopenedAddressGuard : public ::testing::EmptyTestEventListener {
public:
    UnopenedAddressGuard()
    {
        _server.listen(QHostAddress::LocalHost, 0);
        _url = QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort());
        HttpHelper::setUnsetBaseUrlForTesting(_url);
        QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this] {
            while (QTcpSocket* socket = _server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->canReadLine())
                        return;
                    const QByteArray line = socket->readLine().trimmed();
                    // The request line only: method and path, never a body or a header.
                    const QList<QByteArray> words = line.split(' ');
                    _reached.append(QString::fromLatin1(words.value(0) + ' ' + words.value(1).split('?').value(0)));
                    socket->abort();
                    socket->deleteLater();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    bool anyReached() const { return _anyReached; }

private:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        HttpHelper::setDefaultBaseUrlForTesting(QString());
        _reached.clear();
    }
    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        if (!_reached.isEmpty()) {
            std::fprintf(stderr, "%s.%s sent requests to the default base URL, an address it did not open (start a fixture server and point the code at it): %s\n",
                         info.test_suite_name(), info.name(), qPrintable(_reached.join(QStringLiteral(", "))));
            _anyReached = true;
        }
        HttpHelper::setDefaultBaseUrlForTesting(QString());
    }

    QTcpServer _server;
    QString _url;
    QStringList _reached;
    bool _anyReached = false;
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

int runAll(int& argc, char** argv, ::testing::TestEventListener* afterEach)
{
    LocalStore::useFileForTesting(testDataDir() + QStringLiteral("/settings.ini"));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new RegistryReset());
    ::testing::UnitTest::GetInstance()->listeners().Append(new MissingIconCheck());
    if (afterEach)
        ::testing::UnitTest::GetInstance()->listeners().Append(afterEach);
    auto* addressGuard = new UnopenedAddressGuard();
    ::testing::UnitTest::GetInstance()->listeners().Append(addressGuard);
    defaultHandler = qInstallMessageHandler(iconGuard);
    const int result = RUN_ALL_TESTS();
    return result != 0 ? result : ((anyIconMissing || addressGuard->anyReached()) ? 1 : 0);
}

} // namespace TestRun
