#pragma once

#include "app/instance_message.h"

#include <QLocalServer>
#include <QLockFile>
#include <QObject>

#include <memory>

/// One string per user session. The first launch holds a lock file and listens on a local
/// socket in the runtime folder; a later launch finds the lock taken, tells the first one why the
/// user started the program again (to bring it forward, or to hang some files), and exits.
///
/// The socket is the user's own (its folder is theirs, the socket is made for the user alone);
/// a connection from another user's process is closed unread all the same, and what arrives is
/// read with `InstanceMessage::parse`, which refuses anything malformed.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    /// `folder` holds the lock and the socket (the user's runtime folder by default).
    explicit SingleInstance(const QString& folder = {}, QObject* parent = nullptr);

    /// Becomes the running instance; false when another one already runs. That one is then sent
    /// `message`; `handedOver()` says whether it got it.
    bool claim(const InstanceMessage& message = {});
    bool handedOver() const { return handedOver_; }

signals:
    /// Another launch asked this instance to come forward.
    void reopened();
    /// Another launch was given these files (absolute paths) to hang.
    void filesOpened(const QStringList& files);

private:
    bool send(const InstanceMessage& message) const;
    void receive(class QLocalSocket* socket);

    QString folder_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
    bool handedOver_ = false;
};
