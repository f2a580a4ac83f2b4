#include "app/single_instance.h"

#include "app/logging.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <memory>

#include <sys/socket.h>
#include <unistd.h>

namespace {

/// Whether the process at the other end of `socket` runs as this user.
bool sameUser(const QLocalSocket& socket)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    const auto fd = int(socket.socketDescriptor());
    return fd >= 0 && getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == getuid();
}

/// How long a connection may take to say what it wants before it is closed.
constexpr int receiveTimeoutMs = 3000;

} // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent) : QObject(parent), folder_(folder)
{
    if (folder_.isEmpty()) {
        folder_ = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (folder_.isEmpty()) folder_ = QDir::tempPath();
    }
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = server_.nextPendingConnection())
            receive(s);
    });
}

void SingleInstance::receive(QLocalSocket* s)
{
    connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
    if (!sameUser(*s)) {
        qCWarning(lcApp) << "closed a connection from another user's process";
        s->abort();
        s->deleteLater();
        return;
    }
    // The message may come in pieces; it is read once whole, and a sender that stalls is let go.
    auto buffer = std::make_shared<QByteArray>();
    QTimer::singleShot(receiveTimeoutMs, s, [s] { s->abort(); });
    connect(s, &QLocalSocket::readyRead, this, [this, s, buffer] {
        *buffer += s->read(InstanceMessage::maxBytes + 1 - buffer->size());
        InstanceMessage message;
        const InstanceMessage::Parse result = InstanceMessage::parse(*buffer, message);
        if (result == InstanceMessage::Parse::incomplete) return;
        s->disconnect(this); // one request per connection: nothing after it is read
        s->disconnectFromServer();
        if (result == InstanceMessage::Parse::refused) {
            qCWarning(lcApp) << "a second start sent a message that is not one of this program's";
            return;
        }
        if (message.kind == InstanceMessage::Kind::reopen)
            emit reopened();
        else
            emit filesOpened(message.files);
    });
}

bool SingleInstance::claim(const InstanceMessage& message)
{
    QDir().mkpath(folder_);
    lock_ = std::make_unique<QLockFile>(folder_ + QStringLiteral("/strandel.lock"));
    lock_->setStaleLockTime(0); // a lock whose process is gone is stale, however recent
    if (!lock_->tryLock(100)) {
        handedOver_ = send(message);
        return false;
    }
    // The lock is ours, so any socket left behind belongs to a process that died.
    const QString name = folder_ + QStringLiteral("/strandel.socket");
    QLocalServer::removeServer(name);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(name))
        qCWarning(lcApp) << "a second start can't reach this one:" << server_.errorString();
    return true;
}

bool SingleInstance::send(const InstanceMessage& message) const
{
    QLocalSocket s;
    s.connectToServer(folder_ + QStringLiteral("/strandel.socket"));
    if (!s.waitForConnected(1000)) return false;
    const QByteArray bytes = message.encode();
    s.write(bytes);
    while (s.bytesToWrite() > 0)
        if (!s.waitForBytesWritten(1000)) return false;
    // The running one hangs up once it has read the whole message.
    return s.state() == QLocalSocket::UnconnectedState || s.waitForDisconnected(1000);
}
