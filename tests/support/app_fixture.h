#pragma once

#include "support/fake_desktop.h"
#include "support/fake_window_system.h"
#include "support/temp_store.h"

#include "app/app.h"
#include "app/tray_menu.h"
#include "store/library.h"
#include "string/view/string_view.h"

#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>

/// The application launched as the program launches it, on a fake desktop and window system,
/// with a fresh settings store and a library folder of the test's own, lights and festivals off,
/// and past the first launch's welcome (a fixture that sets `welcomed` false meets it).
class AppFixture : public ::testing::Test
{
protected:
    TempStore store;
    FakeDesktop desktop;
    FakeWindowSystem windows;
    QTemporaryDir library;
    std::unique_ptr<App> app;
    bool welcomed = true;

    void SetUp() override
    {
        Library::setStoreForTesting(library.path());
        store.set("lights", QStringLiteral("off"));
        store.set("festival", QStringLiteral("off"));
        if (welcomed) store.set("welcomed", true);
        app = std::make_unique<App>(desktop, windows);
        app->applicationDidFinishLaunching();
    }
    void TearDown() override
    {
        app.reset();
        // The work the program handed to the pool (the audio output made ready after the first
        // frame) ends with the test, not while the test program exits.
        QThreadPool::globalInstance()->waitForDone();
        Library::setStoreForTesting(QString());
    }
};
