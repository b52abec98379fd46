#include "support/test_app.h"
#include "ui/widgets/painted_images.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Answers "/sized..." with a length of 1000 bytes and "/unsized..." with
// none, sends the first 250 bytes of the body a moment later and then holds
// the line, so the pictures stay on their way.
class StallingPictureServer : public QObject {
public:
    StallingPictureServer()
    {
        _server.listen(QHostAddress::LocalHost);
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = _server.nextPendingConnection()) {
                auto* request = new QByteArray();
                connect(socket, &QObject::destroyed, this, [request] { delete request; });
                connect(socket, &QTcpSocket::readyRead, socket, [socket, request] {
                    request->append(socket->readAll());
                    if (!request->contains("\r\n\r\n") || request->isEmpty())
                        return;
                    const bool sized = request->startsWith("GET /sized");
                    request->clear();
                    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n";
                    head += sized ? "Content-Length: 1000\r\n" : "Connection: close\r\n";
                    socket->write(head + "\r\n");
                    // The bytes come a moment later, as on a slow line (the
                    // network layer reports no progress in a load's first instants).
                    QTimer::singleShot(400, socket, [socket] { socket->write(QByteArray(250, 'x')); });
                });
            }
        });
    }
    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(_server.serverPort()).arg(path);
    }

private:
    QTcpServer _server;
};

}

TEST(PaintedImagesTest, TheLoadingRingFollowsTheBytesOnlyWhenTheSizeIsKnown)
{
    StallingPictureServer server;
    PaintedImages images;
    const QString sized = server.url(QStringLiteral("/sized-ring.png"));
    const QString unsized = server.url(QStringLiteral("/unsized-ring.png"));
    images.request(sized, true);
    images.request(unsized, true);

    ASSERT_TRUE(spinUntil([&] { return images.fraction(sized).has_value(); }, 5000));
    EXPECT_DOUBLE_EQ(*images.fraction(sized), 0.25);
    EXPECT_EQ(images.state(sized), PaintedImages::State::Loading);

    spinFor(300);
    EXPECT_EQ(images.state(unsized), PaintedImages::State::Loading);
    EXPECT_FALSE(images.fraction(unsized).has_value());
    // An address never asked for has no share either.
    EXPECT_FALSE(images.fraction(server.url(QStringLiteral("/sized-other.png"))).has_value());
}
