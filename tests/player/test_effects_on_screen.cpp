// The drawings as the X server shows them: the spiral keeps appearing in the
// screen area, and the full-screen drawing opens from it and goes on Esc.
#include <algorithm>

#include "PlayerFixture.h"

namespace {

using namespace zelvora::testing;

constexpr uint32_t kEscapeKey = 0xff1b; // XK_Escape
const QRect kScreenArea(84, 28, 305, 249);
const char* const kFullScreenTitle = "Form5";

class EffectsOnScreen : public PlayerFixture {
protected:
    // How many pixels of the screen area are not black, as shown now.
    long inkShown(uint32_t window)
    {
        const auto px = x_->pixels(window, kScreenArea);
        if (!px)
            return -1;
        return long(std::count_if(px->begin(), px->end(), [](uint32_t p) { return p != 0; }));
    }
};

TEST_F(EffectsOnScreen, SpiralShowsAndFullScreenComesAndGoes)
{
    QProcess* player = startPlayer(QStringLiteral("player"));
    const auto main = waitForWindow(player, kMainTitle);
    ASSERT_TRUE(main) << logs();

    // The rays reach the screen, and more keep coming.
    long first = 0;
    ASSERT_TRUE(eventually([&] { return (first = inkShown(main->id)) > 500; }))
        << "ink shown: " << first << logs();
    EXPECT_TRUE(eventually([&] { return inkShown(main->id) > first; }));

    ASSERT_TRUE(x_->doubleClickAt(main->id, QPoint(200, 150)));
    const auto full = waitForWindow(player, kFullScreenTitle);
    ASSERT_TRUE(full) << logs();
    EXPECT_TRUE(eventually([&] { return !x_->isViewable(main->id); }));
    EXPECT_EQ(x_->screenPosition(full->id), QPoint(0, 0));

    ASSERT_TRUE(x_->pressKey(kEscapeKey));
    EXPECT_TRUE(eventually([&] { return !x_->isViewable(full->id); })) << logs();
    EXPECT_FALSE(x_->isViewable(main->id)) << "Esc leaves the main window hidden";
    EXPECT_TRUE(stillRunning(player)) << logs();
}

} // namespace
