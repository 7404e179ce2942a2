// Journey: started with nothing to play, the user opens the playlist and
// closes it with its "+"; the list is on disk as it was, and the tray's menu
// answers a right click.
#include <QFile>

#include "Desktop.h"
#include "playlist/PlaylistFile.h"

namespace {

using namespace zelvora::testing;

const std::string kPlaylistTitle = "播放列表";
const QPoint kPlaylistClose(180, 12); // the playlist window's "+"

struct Kept {
    const char* name;
    QStringList before; // empty: no file at the start
    QByteArray after;
    friend void PrintTo(const Kept& k, std::ostream* os) { *os << k.name; }
};

class PlaylistJourney : public Desktop, public ::testing::WithParamInterface<Kept> {};

TEST_P(PlaylistJourney, ClosingThePlaylistLeavesItsFileOnDisk)
{
    const QString file = programFile(QString::fromLatin1(zelvora::kPlaylistFileName));
    QDir().mkpath(programFolder());
    if (!GetParam().before.isEmpty()) {
        ASSERT_TRUE(zelvora::WritePlaylistFile(file, GetParam().before));
    }

    const auto main = launch(QStringLiteral("player"));
    ASSERT_TRUE(main);
    // (Polled: the window may not have painted yet when it is mapped.)
    EXPECT_TRUE(eventually([&] { return captionInkWidth(main->id) == 0; }))
        << "a caption with nothing playing";

    const auto menu = openTrayMenu(QStringLiteral("player"));
    ASSERT_TRUE(menu) << "no menu on a right click of the tray icon" << logs();
    screenshot(QStringLiteral("1-tray-menu"));
    ASSERT_TRUE(user_.key(QStringLiteral("Escape")));
    EXPECT_TRUE(eventually([&] { return !x_->isViewable(menu->id); })) << "the menu stayed";

    ASSERT_TRUE(user_.click(main->id, centreOf(HotSpot::Playlist)));
    const auto playlist = waitForWindow(player(QStringLiteral("player")), kPlaylistTitle);
    ASSERT_TRUE(playlist) << "no playlist window" << logs();
    screenshot(QStringLiteral("2-playlist"));

    ASSERT_TRUE(user_.click(playlist->id, kPlaylistClose));
    EXPECT_TRUE(eventually([&] { return !x_->isViewable(playlist->id); })) << "still open";
    QByteArray onDisk;
    EXPECT_TRUE(eventually([&] {
        QFile f(file);
        onDisk = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        return onDisk == GetParam().after;
    })) << "on disk: " << onDisk.toStdString();
    EXPECT_TRUE(stillRunning(player(QStringLiteral("player")))) << logs();
}

INSTANTIATE_TEST_SUITE_P(
    , PlaylistJourney,
    ::testing::Values(Kept{"NoFileYet", {}, "0\r\n"},
                      Kept{"TwoEntries",
                           {QStringLiteral("/音乐/第一首.mp3"), QStringLiteral("/music/b side.wav")},
                           "2\r\n/\xe9\x9f\xb3\xe4\xb9\x90/\xe7\xac\xac\xe4\xb8\x80\xe9\xa6\x96.mp3\r\n"
                           "/music/b side.wav\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
