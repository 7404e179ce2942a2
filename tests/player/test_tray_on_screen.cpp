// The real player beside a real tray on a real X server: its icon sits in the
// tray, a double-click on it brings back the hidden window, and a right click
// pops up the menu, whose last item ends the program.
#include <QThread>

#include "PlayerFixture.h"

namespace {

using namespace zelvora::testing;
using zelvora::x11::TrayHost;

const QPoint kMinimiseButton(357, 13); // the main window's "-"
constexpr uint32_t kUpKey = 0xff52;     // XK_Up
constexpr uint32_t kReturnKey = 0xff0d; // XK_Return

class TrayOnScreen : public PlayerFixture {
protected:
    // A tray on a loaded machine may take a while to embed the icon.
    static bool eventually(const std::function<bool()>& done)
    {
        return PlayerFixture::eventually(done, 10s);
    }
};

TEST_F(TrayOnScreen, IconBringsBackTheWindowAndItsMenuEndsTheProgram)
{
    TrayHost tray(xvfb_.display());
    ASSERT_TRUE(tray.started()) << "trayer did not start";
    ASSERT_TRUE(eventually([&] { return x_->trayRunning(); })) << "no tray on the screen";

    QProcess* player = startPlayer(QStringLiteral("player"));
    const auto main = waitForWindow(player, kMainTitle);
    ASSERT_TRUE(main) << logs();
    std::optional<uint32_t> icon;
    ASSERT_TRUE(eventually([&] { return (icon = x_->embeddedWindowOf(player->processId())).has_value(); }))
        << "the tray holds no icon of the player" << logs();

    // "-" hides the window; the icon's double-click shows it again.
    QThread::msleep(300);
    ASSERT_TRUE(x_->clickAt(main->id, kMinimiseButton));
    ASSERT_TRUE(eventually([&] { return !x_->isViewable(main->id); })) << "not hidden" << logs();
    ASSERT_TRUE(x_->clickAt(*icon, QPoint(10, 10)));
    ASSERT_TRUE(x_->clickAt(*icon, QPoint(10, 10)));
    EXPECT_TRUE(eventually([&] { return x_->isViewable(main->id); })) << "not shown again" << logs();

    const auto isMenu = [&](const MappedWindow& w) {
        return w.pid == player->processId() && w.id != main->id && w.title != kMainTitle;
    };
    // A hand pauses between the two. (A right click hard on the heels of the
    // double-click can see its menu closed at once by the window just shown.)
    QThread::msleep(500);
    x_->forgetMapped();
    ASSERT_TRUE(x_->clickAt(*icon, QPoint(10, 10), 3));
    const auto menu = x_->waitForMapped(isMenu, kWindowWait);
    ASSERT_TRUE(menu) << "no menu popped up" << logs();
    EXPECT_TRUE(x_->isViewable(menu->id));

    // Up from the top wraps round to the last item, "退出": the program ends
    // at once, and well.
    QThread::msleep(300);
    expectEnd(player);
    ASSERT_TRUE(x_->pressKey(kUpKey));
    ASSERT_TRUE(x_->pressKey(kReturnKey));
    ASSERT_TRUE(player->waitForFinished(10000)) << "the menu did not end the player" << logs();
    EXPECT_EQ(player->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player->exitCode(), 0);
}

} // namespace
