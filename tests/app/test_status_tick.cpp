// The status tick: whole seconds, the end of a track, the remaining-time
// caption, the progress mark and the seek, against the fake device.
#include <gtest/gtest.h>

#include <QPaintEvent>
#include <QPointer>
#include <QTest>

#include "app/SideWindows.h"
#include "common/ProgramFixture.h"
#include "playback/StatusTick.h"
#include "playlist/Form4.h"
#include "playlist/Playlist.h"
#include "playlist/PlaylistFile.h"
#include "ui/Label.h"
#include "ui/LineShape.h"
#include "ui/ListBox.h"

using namespace zelvora;

namespace {

TEST(WholeSeconds, HalvesGoToTheEvenNeighbour)
{
    const std::pair<qint32, qint32> cases[] = {
        {0, 0},         {499, 0},      {500, 0},        {501, 1},         {1500, 2},
        {2500, 2},      {9500, 10},    {10500, 10},     {11500, 12},      {32767499, 32767},
        // Past the 16-bit range the count goes on in 32 bits.
        {32767500, 32768}, {36000000, 36000}, {2147483647, 2147484},
    };
    for (const auto& [ms, secs] : cases)
        EXPECT_EQ(WholeSeconds(ms), secs) << ms;
}

TEST(RemainingTimeCaption, TellsTheSecondsLeftInMinutesCutToTwoPlaces)
{
    struct Case {
        qint32 a, b;
        const char* caption;
    };
    const Case cases[] = {
        {90, 0, "1.51"},   {200, 0, "3.35"},    {10, 10, "0.01"},     {0, 0, "0.01"},
        {59, 0, "1.00"},   {3599, 0, "60.00"},  {40000, 0, "666.68"}, {10, 11, "0.00"},
        {10, 13, "-0.04"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RemainingTimeCaption(c.a, c.b), QString(c.caption)) << c.a << " " << c.b;
}

TEST(SeekTarget, ScalesTheClickToTheWiderSeekWidth)
{
    EXPECT_EQ(SeekTargetMs(2430, 200000), 100000);
    EXPECT_EQ(SeekTargetMs(0, 200000), 0);
    EXPECT_EQ(SeekTargetMs(4440, 100000), 91358);
    EXPECT_EQ(SeekTargetMs(1, 2430), 0) << "0.5 ms rounds to the even 0";
    EXPECT_EQ(SeekTargetMs(3, 2430), 2) << "1.5 ms rounds to the even 2";
    EXPECT_EQ(SeekTargetMs(1e9, 2147483647), 2147483647) << "held to 32 bits";
}

class StatusTick : public fakes::ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        form1();
    }

    void tick(qint32 lengthMs, qint32 positionMs)
    {
        device->fakeLength = lengthMs;
        device->fakePosition = positionMs;
        device->commands.clear();
        player().tick();
    }

    QString playlistFile() const { return programFolder.filePath(kPlaylistFileName); }
};

// The marks take whole seconds, but a track ends only once it has played to
// its last millisecond: whole seconds would cut up to half a second off its
// end. Nothing open at all is an end as well.
TEST_F(StatusTick, EndOfTrackInMilliseconds)
{
    using State = MediaDevice::State;
    struct Case {
        qint32 length, position;
        State state;
        bool finished;
    };
    const Case cases[] = {
        {10500, 9500, State::Playing, false},   {10500, 10499, State::Playing, false},
        {10500, 10500, State::Playing, true},   {5410, 4480, State::Playing, false},
        {5410, 5410, State::Stopped, true},     {200000, 100000, State::Playing, false},
        {40000000, 39999999, State::Playing, false}, {40000000, 40000000, State::Playing, true},
        {0, 0, State::Closed, true},
        // A length the engine cannot tell: only the engine's own end ends it.
        {0, 0, State::Playing, false},          {0, 2000, State::Playing, false},
    };
    player().setRestartAtEnd(true);
    for (const Case& c : cases) {
        device->setState(c.state);
        tick(c.length, c.position);
        EXPECT_EQ(device->commands,
                  c.finished ? QStringList({"prev", "play"}) : QStringList())
            << c.length << " at " << c.position;
        EXPECT_EQ(player().lengthSecs(), WholeSeconds(c.length));
        EXPECT_EQ(player().positionSecs(), WholeSeconds(c.position));
        player().play(); // as a user would after a failure: try again
    }
    EXPECT_FALSE(playlist().isOpen()) << "restarting never touches the playlist";
}

// Drawing is the playlist's first use: it reads the file, without a window.
TEST_F(StatusTick, ShuffleDrawsAPlaylistEntryAndTheListsFirstUseTurnsRestartingOn)
{
    ASSERT_TRUE(WritePlaylistFile(playlistFile(), {"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"}));
    player().setRestartAtEnd(false);
    tick(0, 0);
    EXPECT_EQ(form4IfExists(), nullptr);
    EXPECT_TRUE(playlist().isOpen());
    EXPECT_EQ(device->commands, QStringList({"close", "open", "play"}));
    EXPECT_TRUE(playlist().entries().contains(device->openedFile));
    EXPECT_TRUE(player().restartAtEnd());
    EXPECT_TRUE(form1().Lblfilename().text().endsWith("   正在播放"));

    // Every row can come up, and nothing else does.
    QSet<QString> drawn;
    for (int i = 0; i < 300 && drawn.size() < 3; ++i) {
        player().setRestartAtEnd(false);
        tick(5000, 5000);
        drawn << device->openedFile;
    }
    EXPECT_EQ(drawn, QSet<QString>({"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"}));
}

TEST_F(StatusTick, EmptyPlaylistOpensNothingButTheMarksStillMove)
{
    player().setRestartAtEnd(false);
    tick(30000, 30000);
    EXPECT_TRUE(device->commands.isEmpty());
    EXPECT_EQ(playlist().count(), 0);
    EXPECT_EQ(form1().Label10().text(), QString("0.01"));
    EXPECT_TRUE(player().restartAtEnd()) << "the playlist's first use ran";
}

TEST_F(StatusTick, CaptionAndProgressMark)
{
    Form1& f = form1();
    const double start = f.Line1().line().x1();
    player().setRestartAtEnd(true);

    tick(90000, 0);
    EXPECT_EQ(f.Label10().text(), QString("1.51"));
    EXPECT_DOUBLE_EQ(f.Line2().line().x2(), start + 1.0 / 91 * 4680);

    tick(200000, 0);
    EXPECT_EQ(f.Label10().text(), QString("3.35"));

    tick(200000, 100000);
    EXPECT_DOUBLE_EQ(f.Line2().line().x2(), start + 101.0 / 201 * 4680);
    EXPECT_EQ(f.Line2().line().x1(), 1220) << "only the end point moves";

    tick(200000, 200000);
    EXPECT_EQ(f.Label10().text(), QString("0.01"));
    EXPECT_DOUBLE_EQ(f.Line2().line().x2(), start + 4680);
}

// The remaining time grows its label to the caption, so every figure of a
// long track's time shows.
TEST_F(StatusTick, RemainingTimeLabelFitsItsCaption)
{
    Form1& f = form1();
    player().setRestartAtEnd(true);
    const std::pair<qint32, const char*> lengths[] = {
        {0, "0.01"}, {574000, "9.58"}, {740000, "12.35"}, {40000000, "666.68"}, {3000, "0.06"}};
    for (const auto& [length, caption] : lengths) {
        tick(length, 0);
        ASSERT_EQ(f.Label10().text(), QString(caption));
        EXPECT_EQ(f.Label10().size(), f.Label10().sizeHint()) << caption;
        EXPECT_EQ(f.Label10().pos(), QPoint(320, 290)) << caption;
    }
}

// While nothing plays (nothing open, paused or stopped) the tick finds the
// same time on every run, and the window is not repainted for it.
TEST_F(StatusTick, ATickThatChangesNothingRepaintsNothing)
{
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } counter;
    Form1& f = shown();
    f.Timer2().stop();
    f.installEventFilter(&counter);
    for (QWidget* child : f.findChildren<QWidget*>())
        child->installEventFilter(&counter);

    player().setRestartAtEnd(true);
    const std::pair<qint32, qint32> still[] = {{0, 0}, {200000, 73000}, {200000, 200000}};
    for (const auto& [length, position] : still) {
        tick(length, position); // the first shows the new time
        QTest::qWait(30);
        counter.paints = 0;
        for (int i = 0; i < 5; ++i) {
            tick(length, position);
            QTest::qWait(10);
        }
        EXPECT_EQ(counter.paints, 0) << length << " at " << position;
    }
    tick(200000, 74000);
    QTest::qWait(30);
    EXPECT_GT(counter.paints, 0) << "a tick that moves the time repaints";
}

TEST_F(StatusTick, MarksShowTheTrackThatEndedEvenWhenAnotherWasDrawn)
{
    ASSERT_TRUE(WritePlaylistFile(playlistFile(), {"/m/next.mp3"}));
    player().setRestartAtEnd(false);
    tick(120000, 120000);
    EXPECT_EQ(device->openedFile, QString("/m/next.mp3"));
    EXPECT_EQ(form1().Label10().text(), QString("0.01"));
    EXPECT_DOUBLE_EQ(form1().Line2().line().x2(), form1().Line1().line().x1() + 4680);
}

TEST_F(StatusTick, PlayingTrackGetsNoCommands)
{
    player().setRestartAtEnd(true);
    device->setState(MediaDevice::State::Playing);
    tick(200000, 50000);
    EXPECT_TRUE(device->commands.isEmpty()) << "a pause or stop must hold";
}

TEST_F(StatusTick, TicksComeFromTheDeviceOnceAMediumIsPublished)
{
    player().setRestartAtEnd(true);
    device->fakeLength = 60000;
    device->fakePosition = 0;
    player().open("/m/a.mp3");
    ASSERT_TRUE(QTest::qWaitFor([] { return form1().Label10().text() == QString("1.01"); }, 2000))
        << form1().Label10().text().toStdString();
}

// An open still under way reads as nothing open (0 of 0); that is no end.
TEST_F(StatusTick, AnOpenUnderWayIsNoEnd)
{
    ASSERT_TRUE(WritePlaylistFile(playlistFile(), {"/m/next.mp3"}));
    for (const bool restart : {true, false}) {
        player().setRestartAtEnd(restart);
        device->setState(MediaDevice::State::Opening);
        tick(0, 0);
        EXPECT_TRUE(device->commands.isEmpty()) << restart;
        EXPECT_FALSE(playlist().isOpen());
    }
    device->setState(MediaDevice::State::Closed);
    tick(0, 0);
    EXPECT_EQ(device->openedFile, QString("/m/next.mp3")) << "a failed open is an end";
}

// Ending the program closes the playlist (which saves it) and then the main
// window, while the status ticks may still run. A tick then draws from the
// playlist without bringing a window into being, and the saved list stays.
TEST_F(StatusTick, ATickAfterTheWindowsClosedMakesNoWindowAndKeepsTheSavedList)
{
    const QStringList saved = {"/m/a.mp3", "/m/b.mp3"};
    ASSERT_TRUE(WritePlaylistFile(playlistFile(), saved));
    shown();
    ShowPlaylist();
    ASSERT_EQ(form4().List1().rows(), saved);
    form4().close();
    form1().close();
    ASSERT_FALSE(form1Exists());

    player().setRestartAtEnd(false);
    tick(0, 0);

    EXPECT_EQ(form4IfExists(), nullptr);
    EXPECT_FALSE(form1Exists());
    EXPECT_TRUE(saved.contains(device->openedFile));
    EXPECT_EQ(ReadPlaylistFile(playlistFile()), saved);
    QuitProgram();
    EXPECT_FALSE(player().ticking());
    EXPECT_EQ(ReadPlaylistFile(playlistFile()), saved);
}

TEST_F(StatusTick, LeftReleaseOverTheSeekAreaSeeks)
{
    Form1& f = form1();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    device->fakeLength = 200000;
    struct Case {
        Qt::MouseButton button;
        int xPx;
        QStringList commands;
    };
    const Case cases[] = {
        {Qt::LeftButton, 162, {"seek 100000", "play"}}, // 2430 twips: half way
        {Qt::LeftButton, 0, {"seek 0", "play"}},
        {Qt::LeftButton, 296, {"seek 182716", "play"}}, // the right end: about 91 %
        {Qt::RightButton, 162, {}},
        {Qt::MiddleButton, 162, {}},
    };
    for (const Case& c : cases) {
        device->commands.clear();
        QTest::mouseClick(&f.Label4(), c.button, Qt::NoModifier, QPoint(c.xPx, 6));
        EXPECT_EQ(device->commands, c.commands) << c.xPx << " button " << int(c.button);
    }
}

} // namespace
