// The side windows of the real player on a real X server: each opens docked
// at its edge of the main window, and a drag of the main window by its own
// surface brings both along.
#include <QThread>

#include "HotSpots.h"
#include "PlayerFixture.h"

namespace {

using namespace zelvora::testing;

const QPoint kFolderHotSpot = centreOf(HotSpot::MediaFolder);
const QPoint kPlaylistHotSpot = centreOf(HotSpot::Playlist);
const QPoint kSurface(180, 298); // a greyed transport button, no hot-spot

class DockingOnScreen : public PlayerFixture {
protected:
    // Where `window` stands once it has settled at `expected`, or the last
    // place seen.
    QPoint waitForPosition(uint32_t window, QPoint expected)
    {
        QPoint seen;
        eventually([&] {
            if (const auto at = x_->screenPosition(window))
                seen = *at;
            return seen == expected;
        });
        return seen;
    }
};

TEST_F(DockingOnScreen, SideWindowsOpenDockedAndFollowADrag)
{
    QProcess* player = startPlayer(QStringLiteral("player"));
    const auto main = waitForWindow(player, kMainTitle);
    ASSERT_TRUE(main) << logs();
    const auto start = x_->screenPosition(main->id);
    ASSERT_TRUE(start);

    QThread::msleep(300);
    ASSERT_TRUE(x_->clickAt(main->id, kFolderHotSpot));
    const auto folder = waitForWindow(player, "媒体文件夹");
    ASSERT_TRUE(folder) << "the folder hot-spot showed no folder window" << logs();
    ASSERT_TRUE(x_->clickAt(main->id, kPlaylistHotSpot));
    const auto playlist = waitForWindow(player, "播放列表");
    ASSERT_TRUE(playlist) << logs();
    EXPECT_EQ(waitForPosition(folder->id, *start - QPoint(215, 0)), *start - QPoint(215, 0));
    EXPECT_EQ(waitForPosition(playlist->id, *start + QPoint(401, 0)), *start + QPoint(401, 0));

    // The right button drags as well as the left.
    const QPoint by(-60, 40);
    ASSERT_TRUE(x_->dragFrom(main->id, kSurface, by, 3));
    const QPoint moved = *start + by;
    EXPECT_EQ(waitForPosition(main->id, moved), moved) << logs();
    EXPECT_EQ(waitForPosition(folder->id, moved - QPoint(215, 0)), moved - QPoint(215, 0));
    EXPECT_EQ(waitForPosition(playlist->id, moved + QPoint(401, 0)), moved + QPoint(401, 0));
    EXPECT_TRUE(stillRunning(player)) << logs();
}

} // namespace
