// The main window's screen area: the spiral and the squares on their
// timers, the switch between them, and what minimising and the tray menu's
// restore do to them.
#include <QAction>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/Form2.h"
#include "base/Random.h"
#include "common/ProgramFixture.h"
#include "effects/ConvergingSquares.h"
#include "effects/Palette.h"
#include "effects/RaySpiral.h"
#include "ui/Label.h"
#include "ui/PictureBox.h"

using namespace zelvora;

namespace {

class ScreenEffects : public fakes::ProgramFixture {
protected:
    enum class State { Spiral, Squares, Both, Stopped };

    static State state(Form1& f)
    {
        const bool spiral = f.Timer2().isActive();
        const bool squares = f.Timer3().isActive();
        if (spiral && squares)
            return State::Both;
        if (spiral)
            return State::Spiral;
        return squares ? State::Squares : State::Stopped;
    }

    static void trayItem(const char* name)
    {
        QAction* item = form2().xMenu().findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(item, nullptr) << name;
        item->trigger();
    }

    // The minimise button "-", clicked.
    static void minimise(Form1& f)
    {
        QTest::mouseClick(&f.Label2(), Qt::LeftButton);
    }

    // Some ink on the area, to see whether it gets cleared.
    static void scribble(Form1& f)
    {
        f.Picture1().Line(QPointF(0, 0), QPointF(3000, 3000), Qt::white);
    }

    static bool isClear(Form1& f)
    {
        const QImage& img = f.Picture1().surface();
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                if (img.pixel(x, y) != qRgb(0, 0, 0))
                    return false;
            }
        }
        return true;
    }
};

TEST_F(ScreenEffects, LoadStepSeedsTheSpiralAndStopsTheSquares)
{
    Form1& f = form1();
    EXPECT_EQ(f.EffectClicks, 1);
    EXPECT_EQ(f.SpiralColourModulus(), 15);
    EXPECT_EQ(f.SpiralAngle(), 0);
    EXPECT_GE(f.SpiralCentreX(), 0);
    EXPECT_LE(f.SpiralCentreX(), 4000);
    EXPECT_GE(f.SpiralCentreY(), 0);
    EXPECT_LE(f.SpiralCentreY(), 4000);
    EXPECT_EQ(state(f), State::Spiral);
    EXPECT_EQ(f.Timer2().interval(), 10);
    EXPECT_EQ(f.Timer3().interval(), 100);
    EXPECT_EQ(f.Picture1().scaleSize(), QSizeF(4575, 3735));
}

// The first rays after start-up, seen where all of them meet: the centre.
TEST_F(ScreenEffects, SpiralRaysStartAtTheCentreInTheirColours)
{
    Form1& f = form1();
    f.Timer2().stop();
    f.SpiralCentreX() = 1500; // pixel (100, 80)
    f.SpiralCentreY() = 1200;
    const QRgb expected[] = {qRgb(0, 255, 0), qRgb(128, 0, 128), qRgb(0, 0, 0)};
    for (QRgb colour : expected) {
        f.QuXian1();
        EXPECT_EQ(f.Picture1().surface().pixel(100, 80), colour);
    }
    EXPECT_EQ(f.SpiralAngle(), 300);
}

// The real timer drives the spiral, and it draws into the area's image while
// the window is hidden.
TEST_F(ScreenEffects, TimerDrawsTheSpiralEvenWhileHidden)
{
    Form1& f = form1();
    ASSERT_FALSE(f.isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.SpiralAngle() >= 500; }, 5000)) << "angle " << f.SpiralAngle();
    EXPECT_FALSE(isClear(f));
}

// Painting the window only shows the image: no effect runs again.
TEST_F(ScreenEffects, RepaintingShowsTheImageWithoutDrawing)
{
    Form1& f = shown();
    f.Timer2().stop();
    f.SpiralCentreX() = 1500;
    f.SpiralCentreY() = 1200;
    f.QuXian1();
    const qint32 angle = f.SpiralAngle();
    const QImage before = f.Picture1().surface().copy();
    f.hide();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    const QImage shownOnScreen = f.Picture1().grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(f.SpiralAngle(), angle);
    EXPECT_EQ(shownOnScreen, before);
}

// The switch's states, with the other roads that turn the timers.
TEST_F(ScreenEffects, SwitchMinimiseAndRestoreFollowTheStateTable)
{
    struct Row {
        const char* action;
        State after;
        int clicks;
        bool clears;
    };
    const Row rows[] = {
        {"toggle", State::Squares, 2, true},  {"toggle", State::Spiral, 3, true},
        {"toggle", State::Squares, 4, true},  {"restore", State::Both, 4, true},
        {"toggle", State::Spiral, 5, true},   {"minimise", State::Stopped, 5, false},
        {"restore", State::Spiral, 5, true},  {"toggle", State::Squares, 6, true},
        {"minimise", State::Stopped, 6, false}, {"restore", State::Spiral, 6, true},
        {"toggle", State::Spiral, 7, true},   {"toggle", State::Squares, 8, true},
    };
    Form1& f = shown();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.action);
        scribble(f);
        const std::string action = row.action;
        if (action == "toggle")
            QTest::mouseClick(&f.Label1(4), Qt::LeftButton);
        else if (action == "minimise")
            minimise(f);
        else
            trayItem("xMax");
        EXPECT_EQ(state(f), row.after);
        EXPECT_EQ(f.EffectClicks, row.clicks);
        EXPECT_EQ(isClear(f), row.clears);
        if (action != "minimise") {
            EXPECT_TRUE(f.isVisible());
            EXPECT_TRUE(f.Picture1().isVisible());
        }
    }
}

// Switching back to the spiral goes on from its angle, centre and colour rule.
TEST_F(ScreenEffects, SpiralResumesWhereItStopped)
{
    Form1& f = form1();
    f.Timer2().stop();
    f.SpiralAngle() = 123400;
    f.SpiralColourModulus() = 12;
    f.SpiralCentreX() = 77;
    f.SpiralCentreY() = 88;
    f.ToggleEffect();
    f.ToggleEffect();
    EXPECT_EQ(f.SpiralAngle(), 123400);
    EXPECT_EQ(f.SpiralColourModulus(), 12);
    EXPECT_EQ(f.SpiralCentreX(), 77);
    EXPECT_EQ(f.SpiralCentreY(), 88);
}

TEST_F(ScreenEffects, SwitchKeepsAlternatingPastTheCounterRange)
{
    Form1& f = form1();
    f.EffectClicks = 32766;
    const State expected[] = {State::Spiral, State::Squares, State::Spiral, State::Squares};
    for (State s : expected) {
        f.ToggleEffect();
        EXPECT_EQ(state(f), s) << f.EffectClicks;
    }
}

// A squares run draws its corners in place; the area keeps them.
TEST_F(ScreenEffects, SquaresRunDrawsDownToItsRestingFigure)
{
    Form1& f = form1();
    f.Timer2().stop();
    f.Timer3().stop();
    f.squaresTick();
    // P1's resting place (2384, 868) twips, last drawn with green 0.
    const QColor rest = f.Picture1().surface().pixelColor(159, 58);
    EXPECT_EQ(rest.green(), 0);
    EXPECT_EQ(rest.blue(), 255);
    // The first step's top side runs along the top edge.
    EXPECT_EQ(f.Picture1().surface().pixelColor(150, 0).blue(), 255);
}

// During a run every other event is handled, but a squares tick that comes
// then is dropped: had it run, P1's resting corner would already be drawn
// when it returned.
TEST_F(ScreenEffects, SquaresTickDuringARunIsDropped)
{
    Form1& f = form1();
    f.Timer2().stop();
    f.Timer3().stop();
    bool handledDuringRun = false;
    QRgb cornerAfterNestedTick = 1;
    QTimer::singleShot(0, &f, [&] {
        handledDuringRun = true;
        f.squaresTick();
        cornerAfterNestedTick = f.Picture1().surface().pixel(159, 58);
    });
    f.squaresTick();
    EXPECT_TRUE(handledDuringRun);
    EXPECT_EQ(cornerAfterNestedTick, qRgb(0, 0, 0));
    EXPECT_NE(f.Picture1().surface().pixel(159, 58), qRgb(0, 0, 0));

    // The next tick starts a run again.
    f.Picture1().Cls();
    f.squaresTick();
    EXPECT_NE(f.Picture1().surface().pixel(159, 58), qRgb(0, 0, 0));
}

// The program's windows going in the middle of a run end the run quietly.
TEST_F(ScreenEffects, RunStopsWhenTheWindowGoes)
{
    Form1& f = form1();
    f.Timer3().stop();
    int ticksAfter = 0;
    QTimer::singleShot(0, [] { DiscardWindows(); });
    QTimer::singleShot(0, [&] { ++ticksAfter; });
    f.squaresTick();
    EXPECT_EQ(ticksAfter, 1);
    EXPECT_FALSE(form1Exists());
}

// A toggle during a run clears the area and switches, but the run goes on.
TEST_F(ScreenEffects, ToggleDuringARunLetsTheRunFinish)
{
    Form1& f = form1();
    f.Timer2().stop();
    f.ToggleEffect(); // squares selected
    f.Timer3().stop();
    State afterToggle = State::Stopped;
    QTimer::singleShot(0, &f, [&] {
        f.ToggleEffect();
        afterToggle = state(f);
        f.Timer2().stop(); // no rays, so only the run can draw from here on
    });
    f.squaresTick();
    EXPECT_EQ(afterToggle, State::Spiral);
    EXPECT_NE(f.Picture1().surface().pixel(159, 58), qRgb(0, 0, 0));
}

// The spiral's rays fall due every 10 ms but are drawn in batches when the
// program wakes. However unevenly it wakes, the area holds, after every
// wake-up, exactly the image that one ray per 10 ms would have drawn by then,
// and the screen shows that image.
TEST_F(ScreenEffects, SpiralDrawnInBatchesMatchesOneRayEvery10Ms)
{
    Form1& f = shown();
    qint64 now = 0;
    f.Timer2().setClock([&now] { return now; });
    f.Timer2().start(); // counting from now = 0
    f.Picture1().Cls();
    f.SpiralAngle() = 999000; // the phase change at a million falls inside
    f.SpiralCentreX() = 1500;
    f.SpiralCentreY() = 3900;
    f.SpiralColourModulus() = 15;

    PictureBox reference(nullptr, QStringLiteral("reference"), f.Picture1().geometry(), Qt::black);
    RaySpiral alone{f.SpiralAngle(), f.SpiralCentreX(), f.SpiralCentreY(), f.SpiralColourModulus()};
    qint64 raysAlone = 0;

    // Both drawings take the same random values for the new centre at the
    // phase change, which falls in the same wake-up for both.
    const qint64 wakes[] = {9, 10, 50, 51, 99, 149, 151, 230, 231, 232, 500, 507, 1000, 1003, 1990, 2500, 2999};
    for (const qint64 t : wakes) {
        now = t;
        SeedRandom(unsigned(t));
        f.Timer2().catchUp();
        SeedRandom(unsigned(t));
        while (raysAlone < t / 10) {
            alone.step(100, reference);
            ++raysAlone;
        }
        SCOPED_TRACE(t);
        ASSERT_EQ(f.SpiralAngle(), alone.angle);
        ASSERT_EQ(f.SpiralCentreX(), alone.centreX);
        ASSERT_EQ(f.SpiralColourModulus(), alone.colourModulus);
        ASSERT_EQ(f.Picture1().surface(), reference.surface());
    }
    EXPECT_EQ(f.Picture1().grab().toImage().convertToFormat(QImage::Format_RGB32),
              reference.surface());
}

// A squares run lets events through only every few milliseconds, yet draws
// exactly what a run that yields before every step draws.
TEST_F(ScreenEffects, SquaresYieldingInBatchesDrawTheSameRun)
{
    Form1& f = form1();
    f.Timer2().stop();
    f.Timer3().stop();
    f.Picture1().Cls();
    SeedRandom(5);
    f.squaresTick();

    PictureBox reference(nullptr, QStringLiteral("reference"), f.Picture1().geometry(), Qt::black);
    SeedRandom(5);
    int yields = 0;
    RunConvergingSquares(reference, [&yields] {
        ++yields;
        return true;
    });
    EXPECT_EQ(yields, ConvergingSquares::kSteps);
    EXPECT_EQ(f.Picture1().surface(), reference.surface());
}

} // namespace
