/*
 * Exercises Form1's load step, open dialog, mute and transport handlers through the program
 * fixture. The fixture's device records each command in device->commands. dialogAnswer sets what
 * the open dialog returns, with empty meaning a cancel. player() reports whether status ticks run
 * and whether a medium restarts at its end.
 */
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <gtest/gtest.h>

#include "common/ProgramFixture.h"
#include "ui/LineShape.h"

using namespace zelvora;

namespace {

class Form1Test : public fakes::ProgramFixture {};

TEST_F(Form1Test, LoadStepSetsTheStartingState)
{
    // Set before form1() first makes the window, so the later check shows the load step turning
    // restarting off.
    player().setRestartAtEnd(true);
    Form1& f = form1();
    EXPECT_FALSE(f.isVisible()) << "the first touch makes the window hidden";
    EXPECT_EQ(f.size(), QSize(401, 312));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Centred with integer division: on a 1920×1080 screen x = (1920 - 401) / 2 = 759 and y =
    // (1080 - 312) / 2 = 384.
    EXPECT_EQ(f.x(), (screen.width() - 401) / 2);
    EXPECT_EQ(f.y(), (screen.height() - 312) / 2);
    EXPECT_TRUE(f.Line3().isHidden());
    EXPECT_FALSE(player().restartAtEnd());
    EXPECT_TRUE(f.NotOnTop);
    EXPECT_EQ(f.windowTitle(), QString("ZelvoraPlayer"));
    EXPECT_TRUE(f.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(player().ticking()) << "no status ticks before a medium is published";
}

TEST_F(Form1Test, CancelledOpenDialogLeavesThePlayingMediumAlone)
{
    Form1& f = form1();
    player().open("/m/playing.mp3");
    // Cleared after the open so that only what xOpen sends is checked.
    device->commands.clear();
    player().setRestartAtEnd(true);

    dialogAnswer.clear();
    f.xOpen();

    EXPECT_EQ(tickingDuringDialog, false) << "no status ticks while the dialog is up";
    EXPECT_TRUE(device->commands.isEmpty()) << device->commands.join(',').toStdString();
    EXPECT_EQ(device->fileName(), QString("/m/playing.mp3"));
    EXPECT_EQ(f.Lblfilename().text(), QString("playing.mp3   正在播放"));
    EXPECT_TRUE(player().ticking());
    EXPECT_FALSE(player().restartAtEnd());
}

TEST_F(Form1Test, CancelledOpenDialogBeforeAnyMediumKeepsTicksOff)
{
    form1().xOpen();
    EXPECT_FALSE(player().ticking());
    EXPECT_TRUE(device->commands.isEmpty());
}

TEST_F(Form1Test, ChosenFileIsOpenedAndPublished)
{
    Form1& f = form1();
    dialogAnswer = "/m/new song.wma";
    f.xOpen();
    EXPECT_EQ(dialogFilter, QString(kOpenDialogFilter));
    EXPECT_EQ(dialogIndex, 1);
    // A chosen file is opened with close, open, play in that order. Its name then shows with the
    // playing caption after three spaces.
    EXPECT_EQ(device->commands, QStringList({"close", "open", "play"}));
    EXPECT_EQ(device->openedFile, QString("/m/new song.wma"));
    EXPECT_EQ(f.Lblfilename().text(), QString("new song.wma   正在播放"));
    EXPECT_TRUE(player().ticking());
}

TEST_F(Form1Test, MuteTwiceReturnsToSound)
{
    Form1& f = form1();
    // The window is hidden: the mark must still keep its own state.
    f.XSilent();
    EXPECT_TRUE(device->muted());
    EXPECT_FALSE(f.Line3().isHidden());
    f.XSilent();
    EXPECT_FALSE(device->muted());
    EXPECT_TRUE(f.Line3().isHidden());

    // isHidden reads the widget's own flag, which holds even while the form is hidden. isVisible
    // becomes true only once the form itself is shown.
    f.show();
    f.XSilent();
    EXPECT_TRUE(f.Line3().isVisible());
    EXPECT_TRUE(device->muted());
}

TEST_F(Form1Test, MuteCarriesOverToTheNextMedium)
{
    Form1& f = form1();
    f.XSilent();
    player().open("/m/next.mp3");
    EXPECT_TRUE(device->muted());
    EXPECT_FALSE(f.Line3().isHidden());
}

TEST_F(Form1Test, TransportHandlersDriveThePlayer)
{
    Form1& f = form1();
    f.DevicePrev();
    f.DevicePlay();
    f.DevicePause();
    f.DeviceStop();
    EXPECT_EQ(device->commands, QStringList({"prev", "play", "pause", "stop"}));
}

} // namespace
