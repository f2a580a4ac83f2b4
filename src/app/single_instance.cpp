#include "app/single_instance.h"

#include "app/logging.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {
constexpr QByteArrayView reopenMessage = "reopen\n";
}

SingleInstance::SingleInstance(const QString& folder, QObject* parent) : QObject(parent), folder_(folder)
{
    if (folder_.isEmpty()) {
        folder_ = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (folder_.isEmpty()) folder_ = QDir::tempPath();
    }
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = server_.nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                if (s->readAll().startsWith(reopenMessage.toByteArray().trimmed())) emit reopened();
                s->disconnectFromServer();
            });
        }
    });
}

bool SingleInstance::claim()
{
    QDir().mkpath(folder_);
    lock_ = std::make_unique<QLockFile>(folder_ + QStringLiteral("/strandel.lock"));
    lock_->setStaleLockTime(0); // a lock whose process is gone is stale, however recent
    if (!lock_->tryLock(100)) {
        notifyRunning();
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

bool SingleInstance::notifyRunning() const
{
    QLocalSocket s;
    s.connectToServer(folder_ + QStringLiteral("/strandel.socket"));
    if (!s.waitForConnected(1000)) return false;
    s.write(reopenMessage.data(), reopenMessage.size());
    s.waitForBytesWritten(1000);
    s.waitForDisconnected(500);
    return true;
}
