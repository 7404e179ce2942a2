// Journey: the window goes to the tray and comes back, ten times in a row, by
// the tray icon's double-click or by the tray menu's "最大化", with and without
// a window manager and beside a panel that reserves its strip of the screen.
// Each time the X server must show the same window mapped, in the normal
// state, out of the task bar and the pager, and kept above others exactly
// while the user has asked for that.
#include "Desktop.h"

namespace {

using namespace zelvora::testing;

const QPoint kMinimiseButton(357, 13); // the main window's "-"
constexpr uint32_t kDownKey = 0xff54;   // XK_Down
constexpr uint32_t kReturnKey = 0xff0d; // XK_Return
// The tray menu's items from the top: "打开", "播放", "暂停", "停止", "最大化",
// "最小化".
constexpr int kRestoreItem = 5;
constexpr int kMinimiseItem = 6;

enum class Road { DoubleClick, RestoreItem };

struct Case {
    bool windowManager;
    Road road;
};

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return std::string(info.param.windowManager ? "Openbox" : "NoWindowManager")
        + (info.param.road == Road::DoubleClick ? "DoubleClick" : "RestoreItem");
}

class BackFromTray : public Desktop, public ::testing::WithParamInterface<Case> {
protected:
    BackFromTray() : Desktop({.windowManager = GetParam().windowManager, .strutPanel = true}) {}

    // Chooses the `n`th item of the tray menu with the keyboard, as a user may.
    void chooseFromTrayMenu(int n)
    {
        ASSERT_TRUE(openTrayMenu(me_)) << "no tray menu" << logs();
        QThread::msleep(200);
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(x_->pressKey(kDownKey));
        ASSERT_TRUE(x_->pressKey(kReturnKey));
    }

    // What is wrong with the main window as the X server sees it; empty when
    // nothing is.
    std::string wrongWith(uint32_t main, bool topmost)
    {
        std::string wrong;
        const auto note = [&](bool bad, const char* what) {
            if (bad)
                wrong += std::string(" ") + what;
        };
        note(!x_->isViewable(main), "not mapped;");
        note(x_->hasState(main, "_NET_WM_STATE_HIDDEN"), "hidden;");
        note(!x_->hasState(main, "_NET_WM_STATE_SKIP_TASKBAR"), "in the task bar;");
        note(!x_->hasState(main, "_NET_WM_STATE_SKIP_PAGER"), "in the pager;");
        note(x_->hasState(main, "_NET_WM_STATE_ABOVE") != topmost,
             topmost ? "not kept above;" : "kept above;");
        if (GetParam().windowManager)
            note(x_->wmState(main) != zelvora::x11::XWatcher::kNormalState, "WM_STATE not normal;");
        return wrong;
    }

    const QString me_ = QStringLiteral("player");
};

TEST_P(BackFromTray, TenTimesInARowWithTheSameStates)
{
    const auto main = launch(me_);
    ASSERT_TRUE(main);
    const auto icon = trayIcon(me_);
    ASSERT_TRUE(icon) << "no tray icon" << logs();
    bool topmost = false;
    std::string wrong;
    ASSERT_TRUE(eventually([&] { return (wrong = wrongWith(main->id, topmost)).empty(); }))
        << "at the start:" << wrong;

    for (int cycle = 1; cycle <= 10; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        // Kept above from the fourth cycle to the seventh.
        if (cycle == 4 || cycle == 8) {
            ASSERT_TRUE(user_.click(main->id, centreOf(HotSpot::KeepOnTop)));
            topmost = !topmost;
        }
        QThread::msleep(300);
        // To the tray by "-", or every third time by the menu's "最小化".
        if (cycle % 3 == 0)
            chooseFromTrayMenu(kMinimiseItem);
        else
            ASSERT_TRUE(user_.click(main->id, kMinimiseButton));
        ASSERT_TRUE(eventually([&] { return !x_->isViewable(main->id); })) << "not hidden" << logs();

        QThread::msleep(500);
        if (GetParam().road == Road::DoubleClick)
            ASSERT_TRUE(user_.doubleClick(*icon, QPoint(10, 10)));
        else
            chooseFromTrayMenu(kRestoreItem);
        EXPECT_TRUE(eventually([&] { return (wrong = wrongWith(main->id, topmost)).empty(); }))
            << "back:" << wrong << logs();
        if (!wrong.empty()) {
            screenshot(QStringLiteral("cycle-%1").arg(cycle));
            return;
        }
    }
    EXPECT_TRUE(stillRunning(player(me_))) << logs();
    EXPECT_EQ(logs().find("called on mapped window"), std::string::npos)
        << "Qt lost track of the window's mapping:" << logs();
}

INSTANTIATE_TEST_SUITE_P(Roads, BackFromTray,
                         ::testing::Values(Case{true, Road::DoubleClick},
                                           Case{true, Road::RestoreItem},
                                           Case{false, Road::DoubleClick},
                                           Case{false, Road::RestoreItem}),
                         caseName);

} // namespace
