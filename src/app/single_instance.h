#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>

#include <memory>

/// One string per user session. The first launch holds a lock file and listens on a local
/// socket in the runtime folder; a later launch finds the lock taken, tells the first one that
/// the user started the program again, and exits.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    /// `folder` holds the lock and the socket (the user's runtime folder by default).
    explicit SingleInstance(const QString& folder = {}, QObject* parent = nullptr);

    /// Becomes the running instance; false when another one already runs (it has been told).
    bool claim();

signals:
    /// Another launch asked this instance to come forward.
    void reopened();

private:
    bool notifyRunning() const;

    QString folder_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
};
