// The program's own windows appear alike and close on Ctrl+W.
#include "app/secondary_window.h"

#include <QApplication>
#include <QPointer>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Shows a throwaway window holding one slider and checks that it floats on top and that Ctrl+W
// typed into the slider destroys it.
TEST(SecondaryWindow, FloatsAndClosesOnCtrlW)
{
    auto* window = new QWidget;
    const QPointer<QWidget> watch(window);
    window->resize(300, 200);
    auto* slider = new QSlider(Qt::Horizontal, window);
    (new QVBoxLayout(window))->addWidget(slider);
    presentSecondaryWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));
    slider->setFocus();
    QApplication::setActiveWindow(window);
    QTest::keyClick(slider, Qt::Key_W, Qt::ControlModifier);
    // WA_DeleteOnClose deletes through deleteLater, and no event loop runs here to carry that out,
    // so the pending delete is delivered by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull()) << "Ctrl+W closes (and so deletes) the window";
    if (!watch.isNull()) delete window;
}

} // namespace
