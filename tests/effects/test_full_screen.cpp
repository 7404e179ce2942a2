// The full-screen drawing: opened from the screen area, left by Esc or a
// double-click, and its counter surviving the window.
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "common/ProgramFixture.h"
#include "effects/Form5.h"
#include "ui/PictureBox.h"

using namespace zelvora;

namespace {

class FullScreen : public fakes::ProgramFixture {
protected:
    // The main window on screen, then a double-click on its screen area.
    Form5& opened()
    {
        Form1& f = shown();
        QTest::mouseDClick(&f.Picture1(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
        Form5* w = form5IfExists();
        EXPECT_NE(w, nullptr);
        return *w;
    }

    // Closing goes through the event loop before the window is forgotten.
    static void settle() { QCoreApplication::processEvents(); }
};

TEST_F(FullScreen, DoubleClickOnTheScreenAreaSwapsTheWindows)
{
    Form5& w = opened();
    EXPECT_FALSE(form1().isVisible());
    EXPECT_FALSE(form1().isMinimized());
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.isFullScreen());
    EXPECT_EQ(w.geometry(), QGuiApplication::primaryScreen()->geometry());
    EXPECT_EQ(w.windowTitle(), QString("Form5"));
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(w.Timer1().isActive());
    EXPECT_EQ(w.Timer1().interval(), 10);
    EXPECT_EQ(w.FsColourModulus(), 6);
    EXPECT_GE(w.FsCentreX(), 0);
    EXPECT_LE(w.FsCentreX(), 10000);
    EXPECT_GE(w.FsCentreY(), 0);
    EXPECT_LE(w.FsCentreY(), 10000);
    EXPECT_EQ(w.surface().geometry(), w.rect());
    EXPECT_EQ(w.surface().surface().pixel(w.width() / 2, w.height() / 2), qRgb(0, 0, 0));
    // The main window's effects go on.
    EXPECT_TRUE(form1().Timer2().isActive());
}

TEST_F(FullScreen, RightButtonOrSingleClickOpensNothing)
{
    Form1& f = shown();
    QTest::mouseDClick(&f.Picture1(), Qt::RightButton, Qt::NoModifier, QPoint(50, 50));
    QTest::mouseClick(&f.Picture1(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_EQ(form5IfExists(), nullptr);
    EXPECT_TRUE(f.isVisible());
}

// The first rays meet at the centre in entries 2, 4 and 0.
TEST_F(FullScreen, FirstRaysTakeTheirColours)
{
    Form5& w = opened();
    w.Timer1().stop();
    EXPECT_EQ(w.FsAngle(), 0);
    w.FsCentreX() = 1500; // pixel (100, 80)
    w.FsCentreY() = 1200;
    const QRgb expected[] = {qRgb(0, 128, 0), qRgb(128, 0, 0), qRgb(0, 0, 0)};
    for (QRgb colour : expected) {
        w.timer1Tick();
        EXPECT_EQ(w.surface().surface().pixel(100, 80), colour);
    }
    EXPECT_EQ(w.FsAngle(), 600);
}

// Closing keeps the counter: a window closed at 1,200,000 comes back with the
// rule of 6 and changes phase at 2,000,000, clearing and taking a centre in
// the narrower range.
TEST_F(FullScreen, CounterSurvivesClosingAndPhasesComeByIt)
{
    Form5& w = opened();
    w.Timer1().stop();
    w.FsAngle() = 1200000;
    w.FsColourModulus() = 8;
    QTest::keyClick(&w, Qt::Key_Escape);
    settle();
    ASSERT_EQ(form5IfExists(), nullptr);

    form1().show();
    Form5& again = opened();
    again.Timer1().stop();
    EXPECT_EQ(again.FsAngle(), 1200000);
    EXPECT_EQ(again.FsColourModulus(), 6);

    again.FsAngle() = 1999800;
    again.FsCentreX() = 1500;
    again.FsCentreY() = 1200;
    again.timer1Tick();
    EXPECT_EQ(again.FsAngle(), 2000000);
    EXPECT_EQ(again.FsColourModulus(), 6);
    EXPECT_LE(again.FsCentreX(), 4000);
    EXPECT_LE(again.FsCentreY(), 4000);
    EXPECT_EQ(again.surface().surface().pixel(100, 80), qRgb(0, 0, 0)) << "cleared after the ray";
}

TEST_F(FullScreen, EscClosesWhateverTheModifiersAndLeavesTheMainWindowHidden)
{
    const Qt::KeyboardModifiers modifiers[] = {Qt::NoModifier, Qt::ShiftModifier,
                                               Qt::ControlModifier | Qt::AltModifier};
    for (Qt::KeyboardModifiers m : modifiers) {
        form1().show();
        Form5& w = opened();
        QTest::keyClick(&w, Qt::Key_A, m);
        QTest::keyClick(&w, Qt::Key_Return, m);
        EXPECT_TRUE(w.isVisible());
        QTest::keyClick(&w, Qt::Key_Escape, m);
        settle();
        EXPECT_EQ(form5IfExists(), nullptr);
        EXPECT_FALSE(form1().isVisible());
    }
}

TEST_F(FullScreen, DoubleClickBringsTheMainWindowBack)
{
    Form5& w = opened();
    QTest::mouseClick(&w.surface(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseDClick(&w.surface(), Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(form1().isVisible());

    QTest::mouseDClick(&w.surface(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    settle();
    EXPECT_EQ(form5IfExists(), nullptr);
    EXPECT_TRUE(form1().isVisible());
}

// With the window already open (the main window back through the tray), a
// double-click on the screen area only brings it forward: no load step.
TEST_F(FullScreen, OpeningAnOpenWindowDoesNotLoadItAgain)
{
    Form5& w = opened();
    w.FsColourModulus() = 8;
    w.FsCentreX() = 4321;
    form1().show();
    Form5& same = opened();
    EXPECT_EQ(&same, &w);
    EXPECT_EQ(same.FsColourModulus(), 8);
    EXPECT_EQ(same.FsCentreX(), 4321);
    EXPECT_FALSE(form1().isVisible());
}

// The window's image keeps the rays when it grows.
TEST_F(FullScreen, TimerDrawsRaysThatStay)
{
    Form5& w = opened();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.FsAngle() >= 2000; }, 5000)) << "angle " << w.FsAngle();
    const QImage& img = w.surface().surface();
    EXPECT_EQ(img.size(), w.size());
    bool drawn = false;
    for (int y = 0; y < img.height() && !drawn; y += 3) {
        for (int x = 0; x < img.width() && !drawn; ++x)
            drawn = img.pixel(x, y) != qRgb(0, 0, 0);
    }
    EXPECT_TRUE(drawn);
}

} // namespace
