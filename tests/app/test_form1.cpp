#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <gtest/gtest.h>

#include "app/LineShape.h"
#include "common/ProgramFixture.h"

using namespace zelvora;

namespace {

class Form1Test : public fakes::ProgramFixture {};

TEST_F(Form1Test, LoadStepSetsTheStartingState)
{
    RestartAtEnd = true;
    Form1& f = form1();
    EXPECT_FALSE(f.isVisible()) << "the first touch makes the window hidden";
    EXPECT_EQ(f.size(), QSize(401, 312));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(f.x(), (screen.width() - 401) / 2);
    EXPECT_EQ(f.y(), (screen.height() - 312) / 2);
    EXPECT_TRUE(f.Line3().isHidden());
    EXPECT_FALSE(RestartAtEnd);
    EXPECT_TRUE(f.NotOnTop);
    EXPECT_EQ(f.windowTitle(), QString("ZelvoraPlayer"));
    EXPECT_TRUE(f.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(device->statusInterval(), 0) << "no status event before a medium is published";
}

TEST_F(Form1Test, CancelledOpenDialogLeavesThePlayingMediumAlone)
{
    Form1& f = form1();
    OpenMedia("/m/playing.mp3");
    ShowNowPlaying();
    device->commands.clear();
    RestartAtEnd = true;

    dialogAnswer.clear();
    f.xOpen();

    EXPECT_EQ(intervalDuringDialog, 0) << "no status ticks while the dialog is up";
    EXPECT_TRUE(device->commands.isEmpty()) << device->commands.join(',').toStdString();
    EXPECT_EQ(device->FileName(), QString("/m/playing.mp3"));
    EXPECT_EQ(f.Lblfilename().text(), QString("playing.mp3   正在播放"));
    EXPECT_EQ(device->statusInterval(), 50);
    EXPECT_FALSE(RestartAtEnd);
}

TEST_F(Form1Test, CancelledOpenDialogBeforeAnyMediumKeepsTicksOff)
{
    form1().xOpen();
    EXPECT_EQ(device->statusInterval(), 0);
    EXPECT_TRUE(device->commands.isEmpty());
}

TEST_F(Form1Test, ChosenFileIsOpenedAndPublished)
{
    Form1& f = form1();
    dialogAnswer = "/m/new song.wma";
    f.xOpen();
    EXPECT_EQ(dialogFilter, QString(kOpenDialogFilter));
    EXPECT_EQ(dialogIndex, 1);
    EXPECT_EQ(device->commands, QStringList({"close", "open", "play"}));
    EXPECT_EQ(device->openedFile, QString("/m/new song.wma"));
    EXPECT_EQ(f.Lblfilename().text(), QString("new song.wma   正在播放"));
    EXPECT_EQ(device->statusInterval(), 50);
}

TEST_F(Form1Test, MuteTwiceReturnsToSound)
{
    Form1& f = form1();
    // The window is hidden: the mark must still keep its own state.
    f.XSilent();
    EXPECT_TRUE(device->silent());
    EXPECT_FALSE(f.Line3().isHidden());
    f.XSilent();
    EXPECT_FALSE(device->silent());
    EXPECT_TRUE(f.Line3().isHidden());

    f.show();
    f.XSilent();
    EXPECT_TRUE(f.Line3().isVisible());
    EXPECT_TRUE(device->silent());
}

TEST_F(Form1Test, MuteCarriesOverToTheNextMedium)
{
    Form1& f = form1();
    f.XSilent();
    OpenMedia("/m/next.mp3");
    EXPECT_TRUE(device->silent());
    EXPECT_FALSE(f.Line3().isHidden());
}

TEST_F(Form1Test, TransportHandlersAndDeviceButtonsIssueTheirWords)
{
    Form1& f = form1();
    f.DevicePrev(0);
    f.DevicePlay(0);
    f.DevicePause(0);
    f.DeviceStop(0);
    emit device->prevClick(1);
    emit device->playClick(1);
    emit device->pauseClick(1);
    emit device->stopClick(1);
    EXPECT_EQ(device->commands, QStringList({"prev", "play", "pause", "stop",
                                             "prev", "play", "pause", "stop"}));
}

} // namespace
