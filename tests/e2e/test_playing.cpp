// Journey: a file manager starts the player with a track. It plays at once
// and the window names it; pause, play, stop and mute act on the sound the
// server really receives.
#include <cstdio>

#include "base/FileNames.h"
#include "Desktop.h"

namespace {

using namespace zelvora::testing;

TEST_F(Desktop, PlaysTheTrackItIsGivenAndObeysItsButtons)
{
    const QString track = tone(QStringLiteral("泽沃 测试曲.mp3"), 30);
    const auto main = launch(QStringLiteral("player"), {track});
    ASSERT_TRUE(main);
    const QString me = QStringLiteral("player");
    const auto press = [&](HotSpot spot) { ASSERT_TRUE(user_.click(main->id, centreOf(spot))); };

    ASSERT_TRUE(eventually([&] { return playing(me); }, 10s)) << "no sound" << logs();
    // The caption is the file's name and "正在播放", nothing longer or shorter.
    expectCaptionFor(main->id, track);
    screenshot(QStringLiteral("1-playing"));

    press(HotSpot::Pause);
    EXPECT_TRUE(eventually([&] { return !playing(me); })) << "pause left the sound flowing";
    press(HotSpot::Play);
    EXPECT_TRUE(eventually([&] { return playing(me); })) << "play did not resume";
    press(HotSpot::Stop);
    EXPECT_TRUE(eventually([&] { return !playing(me); })) << "stop left the sound flowing";
    screenshot(QStringLiteral("2-stopped"));

    // Muted, the stream still plays but the server hears silence.
    press(HotSpot::Mute);
    press(HotSpot::Play);
    EXPECT_TRUE(eventually([&] {
        const auto streams = audio_.streamsOf(pid(me));
        return streams.size() == 1 && !streams[0].corked && streams[0].muted;
    })) << "not playing muted" << logs();
    screenshot(QStringLiteral("3-muted"));
    EXPECT_TRUE(stillRunning(player(me))) << logs();
}

// Journey: a track from an old archive, its name in GBK, is started from a
// file manager. It plays, and the caption shows the name with a replacement
// character for each byte that cannot be decoded, not an empty name.
TEST_F(Desktop, PlaysATrackWhoseNameIsNotUtf8)
{
    using zelvora::PathBytes;
    const QByteArray name = PathBytes(mediaFolder()) + "/\xb3\xa4\xb8\xe8.mp3";
    ASSERT_EQ(::rename(PathBytes(tone(QStringLiteral("source.mp3"), 30)).constData(),
                       name.constData()),
              0);
    const QString track = zelvora::PathFromBytes(name);
    const auto main = launch(QStringLiteral("player"), {track});
    ASSERT_TRUE(main);

    EXPECT_TRUE(eventually([&] { return playing(QStringLiteral("player")); }, 10s))
        << "no sound" << logs();
    expectCaptionFor(main->id, track);
    screenshot(QStringLiteral("1-playing"));
}

} // namespace
