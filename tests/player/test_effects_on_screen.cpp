// The drawings as the X server shows them, at every density: the spiral and
// the converging squares keep appearing in the screen area and change nothing
// outside it, and the full-screen drawing opens from the area over the whole
// screen and goes on Esc.
#include <algorithm>

#include "Densities.h"
#include "HotSpots.h"
#include "ui/Skin.h"

namespace {

using namespace zelvora::testing;

constexpr uint32_t kEscapeKey = 0xff1b; // XK_Escape
const QRect kScreenArea(84, 28, 305, 249);
const QPoint kSurface(180, 298); // a greyed transport button, no hot-spot
const char* const kFullScreenTitle = "Form5";

class EffectsOnScreen : public DensityFixture {
protected:
    // How many pixels of the screen area are not black, as shown now.
    long inkShown(uint32_t window)
    {
        const auto px = x_->pixels(window, device(kScreenArea));
        if (!px)
            return -1;
        return long(std::count_if(px->begin(), px->end(), [](uint32_t p) { return p != 0; }));
    }

    std::vector<uint32_t> face(uint32_t window)
    {
        return x_->pixels(window, QRect(QPoint(0, 0), device(QSize(401, 312)))).value_or(
            std::vector<uint32_t>{});
    }

    // Where `now` differs from `before` outside the screen area, in the
    // server's pixels: an empty box when nowhere.
    QRect changedOutsideScreen(const std::vector<uint32_t>& before, const std::vector<uint32_t>& now)
    {
        const QSize size = device(QSize(401, 312));
        const QRect area = device(kScreenArea);
        QRect changed;
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const size_t i = size_t(y * size.width() + x);
                if (!area.contains(x, y) && before[i] != now[i])
                    changed |= QRect(x, y, 1, 1);
            }
        }
        return changed;
    }

    // Lets `window` draw until its screen area has changed, and expects
    // nothing outside the area to change meanwhile.
    void expectDrawingOnlyInTheScreen(uint32_t window, const char* drawing)
    {
        long ink = 0;
        ASSERT_TRUE(eventually([&] { return (ink = inkShown(window)) > 500 * ratio() * ratio(); }))
            << drawing << ": ink shown " << ink << logs();
        const std::vector<uint32_t> before = face(window);
        ASSERT_FALSE(before.empty());
        const QRect area = device(kScreenArea);
        const QSize size = device(QSize(401, 312));
        std::vector<uint32_t> after;
        const auto areaChanged = [&] {
            after = face(window);
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    if (after[size_t(y * size.width() + x)] != before[size_t(y * size.width() + x)])
                        return true;
            return false;
        };
        ASSERT_TRUE(eventually(areaChanged)) << drawing << " stopped drawing";
        const QRect changed = changedOutsideScreen(before, after);
        EXPECT_TRUE(changed.isEmpty())
            << drawing << " changed the window outside the screen area, within (" << changed.x()
            << "," << changed.y() << ") " << changed.width() << "x" << changed.height();
    }
};

TEST_P(EffectsOnScreen, DrawingsStayInTheScreenArea)
{
    QProcess* player = startPlayer(QStringLiteral("player"));
    const auto main = waitForWindow(player, kMainTitle);
    ASSERT_TRUE(main) << logs();
    expectDrawingOnlyInTheScreen(main->id, "the spiral");

    // The effects hot-spot switches to the squares; a press on the window's
    // own surface then takes its hover frame away.
    ASSERT_TRUE(x_->clickAt(main->id, device(centreOf(HotSpot::Effects))));
    ASSERT_TRUE(x_->clickAt(main->id, device(kSurface)));
    const QPoint corner = device(rectOf(HotSpot::Effects).topLeft());
    const uint32_t skinThere = zelvora::LoadSkinBitmap().pixel(rectOf(HotSpot::Effects).topLeft())
        & 0xffffff;
    ASSERT_TRUE(eventually([&] {
        const auto px = x_->pixels(main->id, QRect(corner, QSize(1, 1)));
        return px && (*px)[0] == skinThere;
    })) << "the hover frame stayed";
    expectDrawingOnlyInTheScreen(main->id, "the squares");
    screenshot(QStringLiteral("squares"));
    EXPECT_TRUE(stillRunning(player)) << logs();
}

TEST_P(EffectsOnScreen, FullScreenDrawingCoversTheScreenAndGoesOnEsc)
{
    QProcess* player = startPlayer(QStringLiteral("player"));
    const auto main = waitForWindow(player, kMainTitle);
    ASSERT_TRUE(main) << logs();

    ASSERT_TRUE(x_->doubleClickAt(main->id, device(QPoint(200, 150))));
    const auto full = waitForWindow(player, kFullScreenTitle);
    ASSERT_TRUE(full) << logs();
    EXPECT_TRUE(eventually([&] { return !x_->isViewable(main->id); }));
    EXPECT_EQ(x_->screenGeometry(full->id), QRect(0, 0, 1280, 800));

    ASSERT_TRUE(x_->pressKey(kEscapeKey));
    EXPECT_TRUE(eventually([&] { return !x_->isViewable(full->id); })) << logs();
    EXPECT_FALSE(x_->isViewable(main->id)) << "Esc leaves the main window hidden";
    EXPECT_TRUE(stillRunning(player)) << logs();
}

INSTANTIATE_TEST_SUITE_P(Densities, EffectsOnScreen, ::testing::ValuesIn(kDensities), DensityName);

} // namespace
