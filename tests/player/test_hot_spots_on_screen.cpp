// The main window's hot-spots on a real X server, at every density: the one
// under the pointer is framed exactly along its own edge, and a click on the
// progress bar seeks to the place the bar shows.
#include <QThread>

#include "Densities.h"
#include "HotSpots.h"
#include "SilentWav.h"
#include "ui/Skin.h"

namespace {

using namespace zelvora::testing;

// The progress bar's click area, and the row just above the track, which the
// progress mark covers from the track's left end as far as it reaches.
const QRect kSeekArea(80, 278, 297, 13);
const int kMarkRow = 281;
const int kTrackLeft = 81;
const int kTrackPixels = 312; // 4680 twips

class HotSpotsOnScreen : public DensityFixture {
protected:
    // Each window pixel of `area` as shown now: its colour when all the
    // server's pixels it stands for have that colour, else ~0u.
    std::vector<uint32_t> windowPixels(uint32_t window, const QRect& area)
    {
        const auto px = x_->pixels(window, device(area));
        if (!px)
            return {};
        const int w = area.width() * ratio();
        std::vector<uint32_t> out;
        for (int y = 0; y < area.height(); ++y) {
            for (int x = 0; x < area.width(); ++x) {
                const uint32_t c = (*px)[size_t(y * ratio() * w + x * ratio())];
                bool uniform = true;
                for (int dy = 0; dy < ratio(); ++dy)
                    for (int dx = 0; dx < ratio(); ++dx)
                        uniform = uniform
                            && (*px)[size_t((y * ratio() + dy) * w + x * ratio() + dx)] == c;
                out.push_back(uniform ? c : ~0u);
            }
        }
        return out;
    }
};

// Around each hot-spot hovered: its outermost pixels are the frame, each
// shown as a square of one colour, and within and around them the skin shows
// untouched.
TEST_P(HotSpotsOnScreen, HoverFrameLiesOnTheHotSpotsEdge)
{
    const QImage skin = zelvora::LoadSkinBitmap().convertToFormat(QImage::Format_RGB32);
    QProcess* player = startPlayer(QStringLiteral("player"));
    const auto main = waitForWindow(player, kMainTitle);
    ASSERT_TRUE(main) << logs();
    QThread::msleep(300);

    for (const HotSpot spot : {HotSpot::Effects, HotSpot::Back, HotSpot::Pause}) {
        const QRect r = rectOf(spot);
        const QRect around = r.adjusted(-2, -2, 2, 2);
        // Over the hot-spot the pointer frames it; the click does the rest.
        ASSERT_TRUE(x_->clickAt(main->id, device(centreOf(spot))));
        std::vector<uint32_t> px;
        const auto framed = [&] {
            px = windowPixels(main->id, around);
            return !px.empty()
                && px[size_t(2 * around.width() + 2)] != (skin.pixel(r.topLeft()) & 0xffffff);
        };
        ASSERT_TRUE(eventually(framed)) << "hot-spot " << int(spot) << " was not framed";
        // What the click starts (the effects' first drawing, say) may repaint
        // the window a moment later; the frame is judged once it settles,
        // and a frame off its edge never passes.
        int wrong = 0;
        std::string first;
        const auto frameOnTheEdge = [&] {
            px = windowPixels(main->id, around);
            wrong = 0;
            for (int y = 0; y < around.height() && !px.empty(); ++y) {
                for (int x = 0; x < around.width(); ++x) {
                    const QPoint p = around.topLeft() + QPoint(x, y);
                    const QRgb own = skin.pixel(p) & 0xffffff;
                    if (own == 0xffffff)
                        continue; // a hole in the window
                    const bool edge = r.contains(p) && !r.adjusted(1, 1, -1, -1).contains(p);
                    const uint32_t c = px[size_t(y * around.width() + x)];
                    const bool right = edge ? c == 0 : c == own;
                    if (!right && wrong++ == 0)
                        first = std::to_string(p.x()) + "," + std::to_string(p.y());
                }
            }
            return !px.empty() && wrong == 0;
        };
        QThread::msleep(200);
        EXPECT_TRUE(eventually(frameOnTheEdge))
            << "hot-spot " << int(spot) << ": " << wrong << " wrong pixels, the first at " << first;
    }
    screenshot(QStringLiteral("framed"));
    EXPECT_TRUE(stillRunning(player)) << logs();
}

// A click on the bar at some x seeks to that share of the track, and the
// progress mark then reaches that share of the track.
TEST_P(HotSpotsOnScreen, ProgressBarClickSeeksWhereTheBarShows)
{
    QDir().mkpath(work_.filePath(QStringLiteral("media")));
    const QString track = work_.filePath(QStringLiteral("media/silence.wav"));
    constexpr int kSeconds = 100;
    ASSERT_TRUE(WriteSilentWav(track, kSeconds));
    const QImage skin = zelvora::LoadSkinBitmap().convertToFormat(QImage::Format_RGB32);
    QProcess* player = startPlayer(QStringLiteral("player"), {track});
    const auto main = waitForWindow(player, kMainTitle);
    ASSERT_TRUE(main) << logs();

    // Where the mark ends, in window pixels; 0 when it shows nowhere.
    const QRect row(kTrackLeft, kMarkRow, kTrackPixels, 1);
    const auto markEnd = [&] {
        const auto px = windowPixels(main->id, row);
        int end = 0;
        for (int x = 0; x < int(px.size()); ++x)
            if (px[size_t(x)] != (skin.pixel(row.x() + x, kMarkRow) & 0xffffff))
                end = row.x() + x + 1;
        return end;
    };
    // The mark leaves the track's first pixels once the track plays. Until
    // the medium's length is known the mark spans the whole track (nothing of
    // nothing is played), and a click could not yet say where to go.
    ASSERT_TRUE(eventually([&] {
        const int end = markEnd();
        return end > kTrackLeft + 2 && end < kTrackLeft + kTrackPixels / 2;
    }, 10s)) << "no progress mark" << logs();

    const int clickX = 260;
    ASSERT_TRUE(x_->clickAt(main->id, device(QPoint(clickX, kSeekArea.center().y()))));
    // The click area's 4860 twips from its left edge are the whole track;
    // the mark's 4680 twips reach (position + 1) / (length + 1) of the way.
    const double seconds = (clickX - kSeekArea.x()) * 15.0 / 4860 * kSeconds;
    const int expected = kTrackLeft + int((seconds + 1) / (kSeconds + 1) * kTrackPixels);
    int seen = 0;
    // Play goes on meanwhile: a few seconds on is a few pixels further.
    EXPECT_TRUE(eventually([&] {
        seen = markEnd();
        return seen >= expected - 5 && seen <= expected + 12;
    }, 10s)) << "the mark reaches " << seen << ", the click asked for about " << expected << logs();
    screenshot(QStringLiteral("sought"));
    EXPECT_TRUE(stillRunning(player)) << logs();
}

INSTANTIATE_TEST_SUITE_P(Densities, HotSpotsOnScreen, ::testing::ValuesIn(kDensities), DensityName);

} // namespace
