// The side windows of the real player on a real X server, at every density:
// each opens docked at its edge of the main window, flush against it with the
// tops level, and a drag of the main window by its own surface brings both
// along.
#include <QThread>

#include "Densities.h"
#include "HotSpots.h"

namespace {

using namespace zelvora::testing;

const QPoint kSurface(180, 298); // a greyed transport button, no hot-spot

class DockingOnScreen : public DensityFixture {
protected:
    std::optional<QRect> frameOf(uint32_t window) { return x_->screenGeometry(window); }

    // Whether the folder window's right edge touches the main window's left
    // edge and the playlist window's left edge its right edge, tops level;
    // `seen` gets the three frames.
    bool docked(uint32_t main, uint32_t folder, uint32_t playlist, std::string& seen)
    {
        const auto m = frameOf(main), f = frameOf(folder), p = frameOf(playlist);
        if (!m || !f || !p)
            return false;
        const auto text = [](const QRect& r) {
            return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width())
                + "x" + std::to_string(r.height());
        };
        seen = "main " + text(*m) + ", folder " + text(*f) + ", playlist " + text(*p);
        return f->x() + f->width() == m->x() && p->x() == m->x() + m->width()
            && f->y() == m->y() && p->y() == m->y();
    }
};

TEST_P(DockingOnScreen, SideWindowsOpenDockedAndFollowADrag)
{
    QProcess* player = startPlayer(QStringLiteral("player"));
    const auto main = waitForWindow(player, kMainTitle);
    ASSERT_TRUE(main) << logs();
    const auto start = x_->screenPosition(main->id);
    ASSERT_TRUE(start);

    QThread::msleep(300);
    ASSERT_TRUE(x_->clickAt(main->id, device(centreOf(HotSpot::MediaFolder))));
    const auto folder = waitForWindow(player, "媒体文件夹");
    ASSERT_TRUE(folder) << "the folder hot-spot showed no folder window" << logs();
    // Shown first and docked after, it may cover the next hot-spot meanwhile.
    EXPECT_TRUE(eventually([&] {
        const auto m = frameOf(main->id), f = frameOf(folder->id);
        return m && f && f->x() + f->width() == m->x() && f->y() == m->y();
    })) << "the folder window did not dock";
    ASSERT_TRUE(x_->clickAt(main->id, device(centreOf(HotSpot::Playlist))));
    const auto playlist = waitForWindow(player, "播放列表");
    ASSERT_TRUE(playlist) << logs();
    std::string seen;
    EXPECT_TRUE(eventually([&] { return docked(main->id, folder->id, playlist->id, seen); }))
        << seen;
    EXPECT_EQ(frameOf(folder->id).value_or(QRect()).width(), device(QSize(215, 0)).width());

    // The right button drags as well as the left.
    const QPoint by = device(QPoint(-60, 40));
    ASSERT_TRUE(x_->dragFrom(main->id, device(kSurface), by, 3));
    const QPoint moved = *start + by;
    EXPECT_TRUE(eventually([&] { return x_->screenPosition(main->id) == moved; }))
        << "the main window did not follow the drag" << logs();
    EXPECT_TRUE(eventually([&] { return docked(main->id, folder->id, playlist->id, seen); }))
        << seen;
    EXPECT_TRUE(stillRunning(player)) << logs();
}

INSTANTIATE_TEST_SUITE_P(Densities, DockingOnScreen, ::testing::ValuesIn(kDensities), DensityName);

} // namespace
