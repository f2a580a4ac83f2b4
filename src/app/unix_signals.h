#pragma once

#include <QObject>

class QSocketNotifier;

/// Turns SIGTERM, SIGINT and SIGHUP into a normal quit of the event loop, so pending saves are
/// written on the way out. The handler only writes a byte to a socket pair; the event loop
/// reads it and quits. SIGUSR1 asks for the scene's drawing to switch between its image caches
/// and drawing afresh (for comparing the two in tests and measurements).
class UnixSignals : public QObject
{
    Q_OBJECT

public:
    explicit UnixSignals(QObject* parent = nullptr);
    ~UnixSignals() override;

signals:
    void quitRequested(int signal);
    void drawingSwitchRequested();

private:
    QSocketNotifier* notifier_ = nullptr;
};
