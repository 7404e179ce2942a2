// Journeys through media that never arrive. A track on a share whose reads
// stall a quarter of the way in, as a hung network share or a dying disk
// does: the track falls silent, the user presses stop and play on the
// stuck track, and then mute twice; the window still answers (its window
// manager's pings, and the mute mark shows and goes) while the reads are
// held, and once they come back the track plays on, heard, and named in the
// caption. And a pipe named like an mp3 that nobody writes to: nothing
// plays, the window answers, and the playlist still plays on.
#include <sys/stat.h>

#include "Desktop.h"
#include "device/StallingFile.h"
#include "playlist/PlaylistFile.h"

namespace {

using namespace zelvora::testing;

TEST_F(Desktop, KeepsAnsweringWhileItsTracksReadsStall)
{
    const QString track = tone(QStringLiteral("泽沃 共享曲.wav"), 6);
    StallingFile share(track, QFile(track).size() / 4);
    if (share.path().isEmpty())
        GTEST_SKIP() << "no FUSE file system here: " << share.why().toStdString();
    const QString me = QStringLiteral("player");
    const auto main = launch(me, {share.path()});
    ASSERT_TRUE(main);
    const auto press = [&](HotSpot spot) { ASSERT_TRUE(user_.click(main->id, centreOf(spot))); };
    ASSERT_TRUE(eventually([&] { return playing(me); }, 10s)) << "no sound" << logs();
    expectCaptionFor(main->id, share.path());
    EXPECT_TRUE(answersPing(main->id));
    const QRect muteMark(centreOf(HotSpot::Mute) - QPoint(12, 12), QSize(24, 24));
    const auto unmuted = inkWithin(main->id, muteMark);
    ASSERT_TRUE(unmuted);

    // The reads get to the quarter and are held there; what was read before
    // plays out, and the track falls silent.
    ASSERT_TRUE(eventually([&] { return share.heldReads() > 0; }, 10s))
        << "no read was held back: " << share.why().toStdString();
    EXPECT_TRUE(eventually([&] { return silent(); }, 10s)) << "sound went on past the stalled read";
    press(HotSpot::Stop);
    EXPECT_TRUE(answersPing(main->id)) << "after stop on a stalled read";
    press(HotSpot::Play);
    EXPECT_TRUE(answersPing(main->id)) << "after play on a stalled read";
    press(HotSpot::Mute);
    EXPECT_TRUE(eventually([&] { return inkWithin(main->id, muteMark) != unmuted; }, 10s))
        << "the window did not answer the click on mute";
    screenshot(QStringLiteral("1-stalled"));
    // The pointer comes back to mute across the window, as a hand brings it:
    // a quick second click on the same spot, with no move between, is a
    // double-click, which the hot-spots take as one click.
    ASSERT_TRUE(user_.move(main->id, centreOf(HotSpot::Play)));
    press(HotSpot::Mute);
    // The pointer's frame round the hot-spot keeps ink there: the sound
    // server tells that the mute is off.
    const auto unmutedStream = [&] {
        const auto streams = audio_.streamsOf(pid(me));
        return std::any_of(streams.begin(), streams.end(), [](const auto& s) { return !s.muted; });
    };
    EXPECT_TRUE(eventually(unmutedStream, 10s)) << "the window did not answer the click that takes the mute off";
    EXPECT_FALSE(share.released()) << "the player waited for the stalled reads";

    share.release();
    EXPECT_TRUE(eventually([&] { return playing(me); }, 10s)) << "does not play on" << logs();
    // Heard for longer than the part before the stall lasts: the track is
    // read past it. (Stop and play on the stuck track may have started it
    // over from the beginning, which plays up to the stall whether the
    // reads came back or not.)
    EXPECT_TRUE(eventually([&] { return soundsThroughout(2s); }, 15s))
        << "no sound through the stall once the reads came back" << logs();
    expectCaptionFor(main->id, share.path());
    EXPECT_TRUE(answersPing(main->id));
    screenshot(QStringLiteral("2-playing-on"));
    EXPECT_TRUE(stillRunning(player(me))) << logs();
}

// Under a window manager, which pings the windows it manages itself too,
// with media controls that tell when the player gives its medium up.
class ManagedDesktop : public Desktop {
protected:
    ManagedDesktop() : Desktop(DesktopSetup{.windowManager = true, .sessionBus = true}) {}
};

// Given a pipe on its command line, the player names it and plays nothing,
// in repeat mode, as with any medium it cannot open: once it gives the pipe
// up, "next" would only start the pipe again, not the playlist's track.
// Choosing the playlist turns repeating off, and the next tick draws the
// playlist's one track, which plays.
TEST_F(ManagedDesktop, APipeNamedLikeAnMp3PlaysNothingAndTheWindowAnswers)
{
    const QString pipe = mediaFolder() + QStringLiteral("/管道.mp3");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString next = tone(QStringLiteral("next.wav"), 5);
    QDir().mkpath(programFolder());
    ASSERT_TRUE(zelvora::WritePlaylistFile(
        programFile(QString::fromLatin1(zelvora::kPlaylistFileName)), {next}));
    const QString me = QStringLiteral("player");
    const auto main = launch(me, {pipe});
    ASSERT_TRUE(main);
    expectCaptionFor(main->id, pipe);
    EXPECT_TRUE(answersPing(main->id));
    ASSERT_TRUE(eventually([&] { return gaveUpItsMedium(); }, 15s))
        << "the player did not give the pipe up: " << controls("PlaybackStatus").toString().toStdString()
        << logs();
    EXPECT_EQ(controls("CanGoNext"), QVariant(false)) << "not in repeat mode: the playlist is next";
    EXPECT_FALSE(playing(me));
    EXPECT_TRUE(answersPing(main->id));

    ASSERT_TRUE(user_.click(main->id, centreOf(HotSpot::Playlist)));
    EXPECT_TRUE(eventually([&] { return playing(me); }, 10s)) << "the playlist did not play" << logs();
    expectCaptionFor(main->id, next);
    EXPECT_TRUE(answersPing(main->id));
    EXPECT_TRUE(stillRunning(player(me))) << logs();
}

} // namespace
