// The playlist window of the real player on a real X server: it opens docked
// at the main window's right edge, and what the user changed in it is on disk
// however the program is made to end.
#include <QFile>
#include <QThread>

#include <csignal>
#include <functional>

#include "HotSpots.h"
#include "PlayerFixture.h"
#include "playlist/PlaylistFile.h"

namespace {

using namespace zelvora::testing;

const std::string kPlaylistTitle = "播放列表";
const QPoint kPlaylistHotSpot = centreOf(HotSpot::Playlist);
const QPoint kCloseButton(382, 12);      // the main window's "+"
const QPoint kRemoveLastButton(168, 302); // the playlist's "清除"

class PlaylistOnScreen : public PlayerFixture {
protected:
    QString playlistFile() const { return programFile(QString::fromLatin1(zelvora::kPlaylistFileName)); }

    QStringList saved() const
    {
        return zelvora::ReadPlaylistFile(playlistFile()).value_or(QStringList{"<no file>"});
    }

    // Waits until `shown` is true of what the file holds, or gives up.
    bool waitForSaved(const QStringList& expected)
    {
        return eventually([&] { return saved() == expected; });
    }
};

struct Ending {
    const char* name;
    std::function<void(XWatcher&, const MappedWindow& main, QProcess*)> end;
    friend void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }
};

class PlaylistEnding : public PlaylistOnScreen, public ::testing::WithParamInterface<Ending> {};

TEST_P(PlaylistEnding, OpensDockedAndIsSavedOnTheWayOut)
{
    QDir().mkpath(programFolder());
    ASSERT_TRUE(zelvora::WritePlaylistFile(playlistFile(), {"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"}));

    QProcess* player = startPlayer(QStringLiteral("player"));
    const auto main = waitForWindow(player, kMainTitle);
    ASSERT_TRUE(main) << logs();

    ASSERT_TRUE(x_->clickAt(main->id, kPlaylistHotSpot));
    const auto playlist = waitForWindow(player, kPlaylistTitle);
    ASSERT_TRUE(playlist) << "the playlist hot-spot showed no playlist window" << logs();
    const auto mainAt = x_->screenPosition(main->id);
    const auto playlistAt = x_->screenPosition(playlist->id);
    ASSERT_TRUE(mainAt && playlistAt);
    EXPECT_EQ(*playlistAt, *mainAt + QPoint(401, 0)) << "docked at the right edge, tops level";

    // Wait for the window to take the pointer before the click.
    QThread::msleep(300);
    ASSERT_TRUE(x_->clickAt(playlist->id, kRemoveLastButton));
    QThread::msleep(300);

    expectEnd(player);
    GetParam().end(*x_, *main, player);
    ASSERT_TRUE(player->waitForFinished(10000)) << "the player did not end" << logs();
    EXPECT_EQ(player->exitStatus(), QProcess::NormalExit) << logs();
    EXPECT_EQ(saved(), QStringList({"/m/a.mp3", "/m/b.mp3"})) << logs();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, PlaylistEnding,
    ::testing::Values(
        Ending{"CloseButton",
               [](XWatcher& x, const MappedWindow& main, QProcess*) {
                   x.clickAt(main.id, kCloseButton);
               }},
        Ending{"Terminated",
               [](XWatcher&, const MappedWindow&, QProcess* p) { p->terminate(); }},
        Ending{"Hangup",
               [](XWatcher&, const MappedWindow&, QProcess* p) {
                   ::kill(static_cast<pid_t>(p->processId()), SIGHUP);
               }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
