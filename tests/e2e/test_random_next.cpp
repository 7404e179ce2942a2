// Journey: with a two-entry playlist in random mode, a track that ends is
// followed by a drawn entry without the user doing anything.
#include "Desktop.h"
#include "playlist/PlaylistFile.h"

namespace {

using namespace zelvora::testing;

TEST_F(Desktop, AnEndedTrackIsFollowedByAPlaylistEntry)
{
    const QStringList entries{tone(QStringLiteral("a.wav"), 2, 440), tone(QStringLiteral("b.mp3"), 2, 660)};
    QDir().mkpath(programFolder());
    ASSERT_TRUE(zelvora::WritePlaylistFile(programFile(QString::fromLatin1(zelvora::kPlaylistFileName)),
                                           entries));
    const QString me = QStringLiteral("player");
    const auto main = launch(me, {entries[0]});
    ASSERT_TRUE(main);
    std::optional<int> first;
    ASSERT_TRUE(eventually([&] { return (first = flowingStream(me)).has_value(); }, 10s)) << logs();

    // Opening the playlist from its hot-spot chooses "play through the list".
    ASSERT_TRUE(user_.click(main->id, centreOf(HotSpot::Playlist)));
    ASSERT_TRUE(waitForWindow(player(me), "播放列表")) << logs();

    // Every opening starts a stream of its own, so a new one is the next track.
    std::optional<int> next;
    EXPECT_TRUE(eventually([&] {
        next = flowingStream(me);
        return next && *next != *first;
    }, 15s)) << "nothing started after the end" << logs();
    screenshot(QStringLiteral("1-next-entry"));
    EXPECT_TRUE(stillRunning(player(me))) << logs();
}

} // namespace
