// Journey: a double-click on the screen area opens the full-screen drawing,
// Esc leaves it with the player in the tray, and the tray icon brings the
// window back.
#include "Desktop.h"

namespace {

using namespace zelvora::testing;

const QPoint kScreenArea(236, 152); // the middle of the black screen area

TEST_F(Desktop, FullScreenDrawingAndBackFromTheTray)
{
    const QString me = QStringLiteral("player");
    const auto main = launch(me);
    ASSERT_TRUE(main);
    const auto icon = trayIcon(me);
    ASSERT_TRUE(icon) << "no tray icon" << logs();

    ASSERT_TRUE(user_.doubleClick(main->id, kScreenArea));
    const auto full = waitForWindow(player(me), "Form5");
    ASSERT_TRUE(full) << "no full-screen window" << logs();
    EXPECT_EQ(x_->screenPosition(full->id), QPoint(0, 0));
    EXPECT_TRUE(eventually([&] { return !x_->isViewable(main->id); })) << "main window still up";
    QThread::msleep(1000); // let it draw something worth looking at
    screenshot(QStringLiteral("1-full-screen"));

    ASSERT_TRUE(user_.keyIn(full->id, QStringLiteral("Escape")));
    EXPECT_TRUE(eventually([&] { return !x_->isViewable(full->id); })) << "Esc did not close it";
    EXPECT_FALSE(x_->isViewable(main->id)) << "Esc brought the main window back";
    screenshot(QStringLiteral("2-in-the-tray"));

    ASSERT_TRUE(user_.doubleClick(*icon, QPoint(10, 10)));
    EXPECT_TRUE(eventually([&] { return x_->isViewable(main->id); })) << "not back" << logs();
    screenshot(QStringLiteral("3-back"));
    EXPECT_TRUE(stillRunning(player(me))) << logs();
}

} // namespace
