// Journey: a double-click on the screen area opens the full-screen drawing
// over the whole screen, the desktop's panel included; Esc leaves it with the
// player in the tray, the tray icon brings the window back, and a double-click
// on the drawing brings it back too. On the bare server, and under a window
// manager beside a panel that reserves its strip of the screen.
#include "Desktop.h"

namespace {

using namespace zelvora::testing;

const QPoint kScreenArea(236, 152); // the middle of the black screen area

// The colours the drawing's first phase can show: its black ground and the
// palette entries 2 and 4 of its rays.
bool drawingColour(uint32_t rgb) { return rgb == 0x000000 || rgb == 0x008000 || rgb == 0x800000; }

class FullScreen : public Desktop, public ::testing::WithParamInterface<DesktopSetup> {
protected:
    FullScreen() : Desktop(GetParam()) {}

    // Where the tray's panel stands: its width is the tray's 100 pixels at
    // the right-hand end of its edge.
    QRect panel() const
    {
        const int h = zelvora::x11::TrayHost::kHeight;
        const int top = GetParam().strutPanel ? 0 : kScreenSize.height() - h;
        return QRect(kScreenSize.width() - 100, top, 100, h);
    }

    // Whether the screen shows nothing but the drawing where the panel is.
    bool panelCovered()
    {
        const auto shown = x_->screenPixels(panel());
        return shown && std::all_of(shown->begin(), shown->end(), drawingColour);
    }

    std::optional<MappedWindow> openDrawing(uint32_t main)
    {
        x_->forgetMapped();
        EXPECT_TRUE(user_.doubleClick(main, kScreenArea));
        return waitForWindow(player(me_), "Form5");
    }

    const QString me_ = QStringLiteral("player");
};

TEST_P(FullScreen, CoversTheScreenAndLeavesByEscOrDoubleClick)
{
    const auto main = launch(me_);
    ASSERT_TRUE(main);
    const auto icon = trayIcon(me_);
    ASSERT_TRUE(icon) << "no tray icon" << logs();
    ASSERT_FALSE(panelCovered()) << "the panel cannot be told from the drawing";

    auto full = openDrawing(main->id);
    ASSERT_TRUE(full) << "no full-screen window" << logs();
    EXPECT_TRUE(eventually([&] {
        return x_->screenGeometry(full->id) == QRect(QPoint(0, 0), kScreenSize);
    })) << "not over the whole screen";
    EXPECT_TRUE(eventually([&] { return panelCovered(); })) << "the panel shows over the drawing";
    EXPECT_TRUE(eventually([&] { return !x_->isViewable(main->id); })) << "main window still up";
    QThread::msleep(1000); // let it draw something worth looking at
    screenshot(QStringLiteral("1-full-screen"));

    ASSERT_TRUE(user_.keyIn(full->id, QStringLiteral("Escape")));
    EXPECT_TRUE(eventually([&] { return !x_->isViewable(full->id); })) << "Esc did not close it";
    EXPECT_FALSE(x_->isViewable(main->id)) << "Esc brought the main window back";
    EXPECT_TRUE(eventually([&] { return !panelCovered(); })) << "the panel did not come back";
    screenshot(QStringLiteral("2-in-the-tray"));

    ASSERT_TRUE(user_.doubleClick(*icon, QPoint(10, 10)));
    EXPECT_TRUE(eventually([&] { return x_->isViewable(main->id); })) << "not back" << logs();
    screenshot(QStringLiteral("3-back"));

    // Opened again, a double-click on the drawing itself leads back.
    QThread::msleep(500);
    full = openDrawing(main->id);
    ASSERT_TRUE(full) << "no full-screen window the second time" << logs();
    EXPECT_TRUE(eventually([&] { return panelCovered(); })) << "the panel shows over the drawing";
    ASSERT_TRUE(user_.doubleClick(full->id, QPoint(640, 400)));
    EXPECT_TRUE(eventually([&] { return x_->isViewable(main->id); })) << "not back" << logs();
    EXPECT_TRUE(eventually([&] { return !x_->isViewable(full->id); })) << "the drawing stayed";
    screenshot(QStringLiteral("4-back-by-double-click"));
    EXPECT_TRUE(stillRunning(player(me_))) << logs();
}

INSTANTIATE_TEST_SUITE_P(Desktops, FullScreen,
                         ::testing::Values(DesktopSetup{}, DesktopSetup{true, true}),
                         [](const ::testing::TestParamInfo<DesktopSetup>& info) {
                             return std::string(info.param.windowManager ? "OpenboxStrutPanel"
                                                                         : "BareScreen");
                         });

} // namespace
