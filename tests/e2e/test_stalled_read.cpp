// Journeys through media that never arrive. A track on a share whose reads
// stall a quarter of the way in, as a hung network share or a dying disk
// does: the user presses stop and play on the stuck track, and then mute;
// the window still answers (its window manager's pings, and the mute mark
// shows) while the reads are held, and once they come back the track plays
// on, named in the caption. And a pipe named like an mp3 that nobody writes
// to: nothing plays, the window answers, and the playlist still plays on.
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

    // A quarter of six seconds: the reads have stalled by then.
    QThread::sleep(3);
    press(HotSpot::Stop);
    EXPECT_TRUE(answersPing(main->id)) << "after stop on a stalled read";
    press(HotSpot::Play);
    EXPECT_TRUE(answersPing(main->id)) << "after play on a stalled read";
    press(HotSpot::Mute);
    EXPECT_TRUE(eventually([&] { return inkWithin(main->id, muteMark) != unmuted; }, 10s))
        << "the window did not answer the click on mute";
    EXPECT_FALSE(share.released()) << "the player waited for the stalled reads";
    screenshot(QStringLiteral("1-stalled"));

    share.release();
    EXPECT_TRUE(eventually([&] { return playing(me); }, 10s)) << "does not play on" << logs();
    expectCaptionFor(main->id, share.path());
    EXPECT_TRUE(answersPing(main->id));
    screenshot(QStringLiteral("2-playing-on"));
    EXPECT_TRUE(stillRunning(player(me))) << logs();
}

// Under a window manager, which pings the windows it manages itself too.
class ManagedDesktop : public Desktop {
protected:
    ManagedDesktop() : Desktop(DesktopSetup{.windowManager = true}) {}
};

// Given a pipe on its command line, the player names it and plays nothing,
// in repeat mode, as with any medium it cannot open. Choosing the playlist
// turns repeating off, and the next tick draws the playlist's one track,
// which plays.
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
    QThread::msleep(500);
    EXPECT_FALSE(playing(me));
    EXPECT_TRUE(answersPing(main->id));

    ASSERT_TRUE(user_.click(main->id, centreOf(HotSpot::Playlist)));
    EXPECT_TRUE(eventually([&] { return playing(me); }, 10s)) << "the playlist did not play" << logs();
    expectCaptionFor(main->id, next);
    EXPECT_TRUE(answersPing(main->id));
    EXPECT_TRUE(stillRunning(player(me))) << logs();
}

} // namespace
