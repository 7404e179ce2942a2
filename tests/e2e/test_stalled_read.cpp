// Journey: the player is started with a track on a share whose reads stall
// a quarter of the way in, as a hung network share or a dying disk does.
// The user presses stop and play on the stuck track, and then mute: the
// window still answers (the mute mark shows) while the reads are held; once
// they come back the track plays on, named in the caption.
#include "Desktop.h"
#include "device/StallingFile.h"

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
    const QRect muteMark(centreOf(HotSpot::Mute) - QPoint(12, 12), QSize(24, 24));
    const auto unmuted = inkWithin(main->id, muteMark);
    ASSERT_TRUE(unmuted);

    // A quarter of six seconds: the reads have stalled by then.
    QThread::sleep(3);
    press(HotSpot::Stop);
    press(HotSpot::Play);
    press(HotSpot::Mute);
    EXPECT_TRUE(eventually([&] { return inkWithin(main->id, muteMark) != unmuted; }, 10s))
        << "the window did not answer the click on mute";
    EXPECT_FALSE(share.released()) << "the player waited for the stalled reads";
    screenshot(QStringLiteral("1-stalled"));

    share.release();
    EXPECT_TRUE(eventually([&] { return playing(me); }, 10s)) << "does not play on" << logs();
    expectCaptionFor(main->id, share.path());
    screenshot(QStringLiteral("2-playing-on"));
    EXPECT_TRUE(stillRunning(player(me))) << logs();
}

} // namespace
