// What the desktop's media controls see of the player and do to it, on a
// fake device and without a bus: the calls arrive as the bus would deliver
// them, to the interfaces' own slots.
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "app/Program.h"
#include "base/FileNames.h"
#include "common/FakeMediaDevice.h"
#include "platform/MprisService.h"
#include "playback/Player.h"

using namespace zelvora;
using zelvora::fakes::FakeMediaDevice;
using zelvora::platform::MprisPlayer;
using zelvora::platform::MprisService;

namespace {

struct Controls {
    FakeMediaDevice* device = new FakeMediaDevice;
    Player player{std::unique_ptr<MediaDevice>(device)};
    MprisService service{player, {}};
    MprisPlayer& iface = *service.findChild<MprisPlayer*>();

    // A medium of 30 s, open and playing 10 s in.
    void playing(const QString& path = QStringLiteral("/m/a.mp3"))
    {
        player.open(path);
        device->fakeLength = 30000;
        device->fakePosition = 10000;
        device->commands.clear();
    }
};

TEST(MediaControls, MetadataNamesTheMediumByItsTagsOrItsFile)
{
    struct Case {
        const char* name;
        QByteArray path;
        MediaTags tags;
        QString title;
        const char* url;
    };
    const Case cases[] = {
        {"Tagged", "/m/a.mp3", {"晚风", {"甲", "乙"}, "第一张"}, "晚风", "file:///m/a.mp3"},
        {"Untagged", "/m/b side.wav", {}, "b side.wav", "file:///m/b%20side.wav"},
        // A name that is not UTF-8 shows damaged, and its address keeps it whole.
        {"OddBytes", "/m/\xb3\xa4.wav", {}, "\uFFFD\uFFFD.wav", "file:///m/%B3%A4.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Controls k;
        k.playing(PathFromBytes(c.path));
        k.device->setTags(c.tags);
        const QVariantMap m = k.iface.metadata();
        EXPECT_EQ(m.value("xesam:title").toString(), c.title);
        EXPECT_EQ(m.value("xesam:url").toString(), QString::fromLatin1(c.url));
        EXPECT_EQ(m.value("mpris:length").toLongLong(), 30000000);
        EXPECT_EQ(m.contains("xesam:artist"), !c.tags.artists.isEmpty());
        EXPECT_EQ(m.value("xesam:artist").toStringList(), c.tags.artists);
        EXPECT_EQ(m.contains("xesam:album"), !c.tags.album.isEmpty());
    }
}

TEST(MediaControls, EachMediumGetsATrackIdOfItsOwn)
{
    Controls k;
    const auto id = [&] { return k.iface.metadata().value("mpris:trackid").value<QDBusObjectPath>().path(); };
    EXPECT_EQ(id(), QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    k.playing();
    const QString first = id();
    k.player.setRestartAtEnd(true);
    k.iface.Next(); // starts the same medium again
    EXPECT_EQ(id(), first);
    k.playing(); // the same file opened again is another medium
    EXPECT_NE(id(), first);
    EXPECT_TRUE(id().startsWith(QStringLiteral("/org/zelvora/track/")));
}

TEST(MediaControls, StatusAndControlsFollowTheDevice)
{
    using State = MediaDevice::State;
    struct Case {
        State state;
        const char* status;
        bool canPlay, canSeek;
    };
    const Case cases[] = {
        {State::Closed, "Stopped", false, false},  {State::Opening, "Playing", true, false},
        {State::Stopped, "Stopped", true, true},   {State::Playing, "Playing", true, true},
        {State::Paused, "Paused", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        Controls k;
        k.playing();
        k.device->setState(c.state);
        EXPECT_EQ(k.iface.playbackStatus(), QString::fromLatin1(c.status));
        EXPECT_EQ(k.iface.canPlay(), c.canPlay);
        EXPECT_EQ(k.iface.canPause(), c.canPlay);
        EXPECT_EQ(k.iface.canGoPrevious(), c.canPlay);
        EXPECT_EQ(k.iface.canSeek(), c.canSeek);
    }
}

TEST(MediaControls, PlayPauseToggles)
{
    Controls k;
    k.playing();
    k.device->setState(MediaDevice::State::Playing);
    k.iface.PlayPause();
    k.iface.PlayPause();
    EXPECT_EQ(k.device->commands, QStringList({"pause", "play"}));
}

// Seeks go where they are told within the medium and are told back; past the
// end is the next track, as the protocol asks, and a position for another
// track or outside this one is ignored.
TEST(MediaControls, SeeksMoveWithinTheMediumAndAreTold)
{
    struct Case {
        const char* name;
        bool absolute;
        qlonglong us;
        bool otherTrack;
        QStringList commands;
        QList<qlonglong> seeked;
    };
    const Case cases[] = {
        {"Forward", false, 5000000, false, {"seek 15000", "play"}, {15000000}},
        {"BackBeforeTheStart", false, -20000000, false, {"seek 0", "play"}, {0}},
        // Next in repeat mode: the same track again, from its start.
        {"PastTheEndIsNext", false, 25000000, false, {"prev", "play"}, {0}},
        {"SetPosition", true, 20000000, false, {"seek 20000", "play"}, {20000000}},
        {"SetPositionOfAnotherTrack", true, 20000000, true, {}, {}},
        {"SetPositionPastTheEnd", true, 30000001, false, {}, {}},
        {"SetPositionBeforeTheStart", true, -1, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Controls k;
        k.playing();
        k.player.setRestartAtEnd(true);
        QSignalSpy seeked(&k.iface, &MprisPlayer::Seeked);
        if (c.absolute) {
            const QDBusObjectPath track = c.otherTrack ? QDBusObjectPath("/org/zelvora/track/999")
                                                       : k.service.trackId();
            k.iface.SetPosition(track, c.us);
        } else {
            k.iface.Seek(c.us);
        }
        EXPECT_EQ(k.device->commands, c.commands);
        QList<qlonglong> told;
        for (const QList<QVariant>& args : seeked)
            told << args.at(0).toLongLong();
        EXPECT_EQ(told, c.seeked);
    }
    // The window's own seeks are jumps too.
    Controls k;
    k.playing();
    QSignalSpy seeked(&k.iface, &MprisPlayer::Seeked);
    k.player.seekTo(7000);
    k.player.prev();
    ASSERT_EQ(seeked.size(), 2);
    EXPECT_EQ(seeked.at(0).at(0).toLongLong(), 7000000);
    EXPECT_EQ(seeked.at(1).at(0).toLongLong(), 0);
}

TEST(MediaControls, NothingOpenCannotBeSought)
{
    Controls k;
    QSignalSpy seeked(&k.iface, &MprisPlayer::Seeked);
    k.iface.Seek(1000000);
    k.iface.SetPosition(k.service.trackId(), 0);
    EXPECT_TRUE(k.device->commands.isEmpty());
    EXPECT_TRUE(seeked.isEmpty());
}

// The desktop learns the program's media types from both; they must agree.
TEST(MediaControls, MediaTypesAreTheMenuEntrys)
{
    QFile entry(QStringLiteral(ZELVORA_DESKTOP_ENTRY));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList listed;
    for (const QByteArray& line : entry.readAll().split('\n'))
        if (line.startsWith("MimeType="))
            listed = QString::fromUtf8(line.mid(9)).split(';', Qt::SkipEmptyParts);
    EXPECT_EQ(OpenedMimeTypes(), listed);
}

} // namespace
