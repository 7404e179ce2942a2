// Journey: in random mode, a track that ends is followed by a drawn
// playlist entry without the user doing anything, in the same sound stream.
#include "Desktop.h"
#include "playlist/PlaylistFile.h"

namespace {

using namespace zelvora::testing;

TEST_F(Desktop, AnEndedTrackIsFollowedByAPlaylistEntry)
{
    // The entry that follows has a name of another length, so that the
    // caption tells it from the first track; the list holds nothing else,
    // so that it is what the draw must bring.
    const QString started = tone(QStringLiteral("a.wav"), 2, 440);
    const QString entry = tone(QStringLiteral("the next entry in the list.mp3"), 2, 660);
    QDir().mkpath(programFolder());
    ASSERT_TRUE(zelvora::WritePlaylistFile(programFile(QString::fromLatin1(zelvora::kPlaylistFileName)),
                                           {entry}));
    const QString me = QStringLiteral("player");
    const auto main = launch(me, {started});
    ASSERT_TRUE(main);
    std::optional<int> first;
    ASSERT_TRUE(eventually([&] { return (first = flowingStream(me)).has_value(); }, 10s)) << logs();

    // Opening the playlist from its hot-spot chooses "play through the list".
    ASSERT_TRUE(user_.click(main->id, centreOf(HotSpot::Playlist)));
    ASSERT_TRUE(waitForWindow(player(me), "播放列表")) << logs();

    expectCaptionFor(main->id, entry);
    EXPECT_TRUE(eventually([&] { return flowingStream(me) == first; }))
        << "the next track does not play in the stream the first had" << logs();
    screenshot(QStringLiteral("1-next-entry"));
    EXPECT_TRUE(stillRunning(player(me))) << logs();
}

} // namespace
