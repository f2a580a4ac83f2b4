#pragma once

#include "platform/window_system.h"

#include <QRegion>

/// A window system that records what it was asked and answers what the test sets.
class FakeWindowSystem : public WindowSystem
{
public:
    int desktopCalls = 0;
    bool front = false;
    int levelChanges = 0;
    QRegion shape;
    bool compositor = true;
    bool covered = false;

    void makeDesktopWindow(QWindow*) override { ++desktopCalls; }
    void setInFront(QWindow*, bool f) override
    {
        levelChanges += f != front ? 1 : 0;
        front = f;
    }
    void setInputShape(QWindow*, const QRegion& r) override { shape = r; }
    bool hasCompositor() const override { return compositor; }
    bool isCovered(QWindow*, const QRect&) const override { return covered; }
};
