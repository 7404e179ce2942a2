// Journey: the player in a desktop panel that shows tray icons as
// StatusNotifier items over D-Bus, as KDE Plasma, GNOME (with AppIndicator),
// Xfce and LXQt do. Such a host only ever asks an icon to activate (a left
// click) or for its menu, never passes a double-click on, so there one left
// click on the icon must bring the hidden window back. Beside it, an XEmbed
// tray, which passes every click on, keeps a single click a mere press.
// Each desktop runs on a session bus of the test's own.
#include "Desktop.h"
#include "EndPlayer.h"
#include "StatusNotifierHost.h"

namespace {

using namespace zelvora::testing;

const QPoint kMinimiseButton(357, 13); // the main window's "-"
const QPoint kScreenArea(200, 150);     // the black area where the effects draw

class TrayOnPrivateBus : public Desktop {
protected:
    explicit TrayOnPrivateBus(DesktopSetup setup) : Desktop(setup) {}

    void SetUp() override
    {
        Desktop::SetUp();
        if (HasFatalFailure())
            return;
        bus_ = std::make_unique<StatusNotifierBus>();
        ASSERT_TRUE(bus_->started()) << "no session bus daemon";
    }

    void TearDown() override
    {
        panel_.reset();
        Desktop::TearDown();
        bus_.reset();
    }

    void addEnvironment(QProcessEnvironment& env) override
    {
        Desktop::addEnvironment(env);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_->address());
    }

    // Sends the window to the tray with its "-" and waits until it is gone.
    // The pointer comes to "-" across the window, as a hand brings it: the
    // window saw no pointer since its last click, on that same "-", and would
    // take a quick second click there for a double-click.
    void minimise(uint32_t main)
    {
        // A window just mapped again takes the click once its program has
        // caught up with the mapping, as a person's slower hand would find it.
        ASSERT_TRUE(answersPing(main)) << "the window does not answer" << logs();
        ASSERT_TRUE(user_.move(main, kScreenArea));
        ASSERT_TRUE(user_.click(main, kMinimiseButton));
        ASSERT_TRUE(eventually([&] { return !x_->isViewable(main); })) << "not hidden" << logs();
    }

    // Whether the window is back as the user left it: mapped, and in the
    // normal state for the window manager, if one runs.
    bool back(uint32_t main)
    {
        return x_->isViewable(main) && !x_->hasState(main, "_NET_WM_STATE_HIDDEN")
            && (!wm_ || x_->wmState(main) == zelvora::x11::XWatcher::kNormalState);
    }

    std::string panelLog() const
    {
        QFile f(work_.filePath(QStringLiteral("panel.log")));
        return f.open(QIODevice::ReadOnly) ? "\n--- panel ---\n" + f.readAll().toStdString()
                                           : std::string();
    }

    std::unique_ptr<StatusNotifierBus> bus_;
    std::unique_ptr<StatusNotifierPanel> panel_;
    const QString me_ = QStringLiteral("player");
};

class StatusNotifierTray : public TrayOnPrivateBus, public ::testing::WithParamInterface<bool> {
protected:
    StatusNotifierTray() : TrayOnPrivateBus({.windowManager = GetParam()}) {}

    // Starts the panel and waits until it serves as the bus's tray host and
    // its window is on the screen; that window.
    std::optional<MappedWindow> startPanel()
    {
        panel_ = std::make_unique<StatusNotifierPanel>(
            xvfb_.display(), *bus_, work_.filePath(QStringLiteral("panel-home")), privateTemp(),
            work_.filePath(QStringLiteral("panel.log")));
        EXPECT_TRUE(panel_->running()) << "lxqt-panel did not start";
        EXPECT_TRUE(eventually([&] { return bus_->hostRegistered(); }, kWindowWait))
            << "no StatusNotifier host on the bus" << panelLog();
        const qint64 owner = panel_->pid();
        return x_->waitForMapped(
            [&](const MappedWindow& w) { return w.pid == owner && w.title == "LXQt Panel"; },
            kWindowWait);
    }

    // What the screen shows in `area`, once two looks in a row agree.
    std::vector<uint32_t> settled(QRect area)
    {
        std::vector<uint32_t> last;
        eventually([&] {
            auto now = x_->screenPixels(area).value_or(std::vector<uint32_t>{});
            const bool same = !now.empty() && now == last;
            last = std::move(now);
            return same;
        });
        return last;
    }

    // Where in `area` the screen has come to differ from `before`: the
    // bounding box, in `area`'s own pixels.
    std::optional<QRect> changeWithin(QRect area, const std::vector<uint32_t>& before)
    {
        std::optional<QRect> box;
        eventually(
            [&] {
                const std::vector<uint32_t> now = settled(area);
                if (now.size() != before.size())
                    return false;
                QRect changed;
                for (size_t i = 0; i < now.size(); ++i)
                    if (now[i] != before[i])
                        changed |= QRect(int(i % size_t(area.width())),
                                         int(i / size_t(area.width())), 1, 1);
                if (changed.isEmpty())
                    return false;
                box = changed;
                return true;
            },
            kWindowWait);
        return box;
    }

    // The panel, the player's main window, and where in the panel the
    // player's icon shows, in the panel's pixels.
    struct PlayerInPanel {
        uint32_t panel;
        uint32_t main;
        QRect icon;
    };

    // Starts the panel, then the player, and waits until the watcher lists
    // the player's item and the panel shows its icon.
    std::optional<PlayerInPanel> playerInPanel()
    {
        const auto panel = startPanel();
        EXPECT_TRUE(panel) << "no panel window" << panelLog();
        const auto strip = panel ? x_->screenGeometry(panel->id) : std::nullopt;
        if (!strip)
            return std::nullopt;
        const std::vector<uint32_t> empty = settled(*strip);
        const auto main = launch(me_);
        if (empty.empty() || !main)
            return std::nullopt;
        EXPECT_TRUE(eventually([&] { return bus_->itemRegisteredBy(pid(me_)); }, kWindowWait))
            << "the watcher lists no item of the player's" << logs() << panelLog();
        const auto icon = changeWithin(*strip, empty);
        EXPECT_TRUE(icon) << "the panel shows no icon" << panelLog();
        if (!icon)
            return std::nullopt;
        return PlayerInPanel{panel->id, main->id, *icon};
    }

    // The menu the player's item exports, as the host finds it.
    ItemMenu itemMenu()
    {
        const auto item = bus_->itemOf(pid(me_));
        EXPECT_TRUE(item) << "the watcher lists no item of the player's";
        return item ? ItemMenu(*bus_, item->first, item->second)
                    : ItemMenu(*bus_, QString(), QString());
    }

    // Right-clicks the icon; the menu window the panel then maps.
    std::optional<MappedWindow> rightClickIcon(const PlayerInPanel& desk)
    {
        x_->forgetMapped();
        EXPECT_TRUE(user_.click(desk.panel, desk.icon.center(), 3));
        const qint64 owner = panel_->pid();
        return x_->waitForMapped(
            [&](const MappedWindow& w) { return w.pid == owner && w.id != desk.panel; },
            kWindowWait);
    }

    // Asks the player's item for its menu, as a host does that shows none of
    // its own: the call is answered once the player has taken the request.
    bool askForMenu()
    {
        const auto item = bus_->itemOf(pid(me_));
        return item
            && bus_->call(item->first, item->second, QStringLiteral("org.kde.StatusNotifierItem"),
                          QStringLiteral("ContextMenu"), {20, 20})
                       .type()
            == QDBusMessage::ReplyMessage;
    }

    // The windows other than its main window that the player mapped since
    // the last right click: its own pop-up menu.
    std::vector<MappedWindow> ownPopUps()
    {
        x_->drain();
        std::vector<MappedWindow> out;
        for (const MappedWindow& w : x_->mapped())
            if (w.pid == pid(me_) && w.title != kMainTitle)
                out.push_back(w);
        return out;
    }
};

// The icon shows in the panel and the watcher lists it; after "-", one left
// click on it brings the window back, every time.
TEST_P(StatusNotifierTray, OneClickOnTheIconBringsTheWindowBack)
{
    const auto desk = playerInPanel();
    ASSERT_TRUE(desk);
    screenshot(QStringLiteral("icon-in-panel"));
    // An icon, not a redrawn panel.
    EXPECT_LE(desk->icon.width(), StatusNotifierPanel::kHeight);
    EXPECT_LE(desk->icon.height(), StatusNotifierPanel::kHeight);

    for (int cycle = 1; cycle <= 3; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        minimise(desk->main);
        ASSERT_TRUE(user_.click(desk->panel, desk->icon.center()));
        EXPECT_TRUE(eventually([&] { return back(desk->main); }))
            << "not back after a click on the icon" << logs() << panelLog();
        if (!back(desk->main)) {
            screenshot(QStringLiteral("cycle-%1").arg(cycle));
            return;
        }
    }
    EXPECT_FALSE(x_->embeddedWindowOf(pid(me_)))
        << "the icon went to the XEmbed tray too, so the toolkit's tray was not the D-Bus one";
    EXPECT_TRUE(stillRunning(player(me_))) << logs();
}

// The host reads the icon's menu over the bus and shows it on a right click:
// the program's menu, item for item, whose choices act as from the program's
// own pop-up. The menu is worked with the keyboard, as the panel's menu
// takes it: "最大化" is the fifth item from the top, "退出" the last.
TEST_P(StatusNotifierTray, ARightClickOnTheIconShowsTheMenuWhoseItemsAct)
{
    const auto desk = playerInPanel();
    ASSERT_TRUE(desk);
    ItemMenu menu = itemMenu();
    EXPECT_FALSE(menu.path().isEmpty() || menu.path() == QLatin1String("/NO_DBUSMENU"))
        << "the item offers no menu: " << menu.path().toStdString();
    EXPECT_EQ(menu.captions().join(QLatin1Char('|')).toStdString(),
              "打开|播放|暂停|停止|最大化|最小化|关于|退出");

    minimise(desk->main);
    const auto shown = rightClickIcon(*desk);
    ASSERT_TRUE(shown) << "no menu on a right click on the icon" << logs() << panelLog();
    screenshot(QStringLiteral("menu"));
    for (int down = 0; down < 5; ++down)
        ASSERT_TRUE(user_.key(QStringLiteral("Down")));
    ASSERT_TRUE(user_.key(QStringLiteral("Return")));
    EXPECT_TRUE(eventually([&] { return back(desk->main); }))
        << "\"最大化\" did not bring the window back" << logs() << panelLog();
    EXPECT_TRUE(ownPopUps().empty()) << "the program popped its own menu up too";

    ASSERT_TRUE(rightClickIcon(*desk)) << "no menu on a second right click" << panelLog();
    QProcess* p = player(me_);
    expectEnd(p);
    ASSERT_TRUE(user_.key(QStringLiteral("Up")));
    ASSERT_TRUE(user_.key(QStringLiteral("Return")));
    ASSERT_TRUE(p->waitForFinished(kEndWaitMs)) << "\"退出\" did not end the player" << logs();
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0) << logs();
}

// A host may still ask the icon to pop its menu up, as hosts do for icons that
// export none. The program then pops its own up, as in an XEmbed tray, but
// not while the host shows the menu itself: the two never show together.
TEST_P(StatusNotifierTray, TheProgramPopsItsOwnMenuUpOnlyWhileTheHostShowsNone)
{
    const auto desk = playerInPanel();
    ASSERT_TRUE(desk);
    const auto hosts = rightClickIcon(*desk);
    ASSERT_TRUE(hosts) << "no menu on a right click on the icon" << panelLog();
    ASSERT_TRUE(askForMenu());
    // A second request, answered once the player's event loop has come
    // round again, by when the first has been acted on or dropped.
    ASSERT_TRUE(askForMenu());
    ASSERT_TRUE(user_.key(QStringLiteral("Escape")));
    ASSERT_TRUE(eventually([&] { return !x_->isViewable(hosts->id); })) << "the menu stays open";
    EXPECT_TRUE(ownPopUps().empty()) << "the program popped its menu up over the host's";

    ASSERT_TRUE(askForMenu());
    const qint64 me = pid(me_);
    const auto own = x_->waitForMapped(
        [&](const MappedWindow& w) { return w.pid == me && w.title != kMainTitle; }, kWindowWait);
    ASSERT_TRUE(own) << "no pop-up when the host asks for one and shows none" << logs();
    screenshot(QStringLiteral("own-pop-up"));
    EXPECT_EQ(ownPopUps().size(), 1u);
    ASSERT_TRUE(user_.key(QStringLiteral("Escape")));
    EXPECT_TRUE(eventually([&] { return !x_->isViewable(own->id); })) << "the pop-up stays open";
    EXPECT_TRUE(stillRunning(player(me_))) << logs();
}

INSTANTIATE_TEST_SUITE_P(Desktops, StatusNotifierTray, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Openbox" : "NoWindowManager");
                         });

class XEmbedTray : public TrayOnPrivateBus {
protected:
    XEmbedTray() : TrayOnPrivateBus({}) {}
};

// An XEmbed tray passes double-clicks on, so a single click stays a press
// that shows nothing. The menu's pop-up, asked for after the click and
// handled after it, tells when the click has been handled.
TEST_F(XEmbedTray, ASingleClickOnTheIconShowsNothing)
{
    const auto main = launch(me_);
    ASSERT_TRUE(main);
    const auto icon = trayIcon(me_);
    ASSERT_TRUE(icon) << "no tray icon" << logs();
    minimise(main->id);

    ASSERT_TRUE(user_.click(*icon, QPoint(10, 10)));
    const auto menu = openTrayMenu(me_);
    ASSERT_TRUE(menu) << "no tray menu" << logs();
    EXPECT_FALSE(x_->isViewable(main->id)) << "a single click brought the window back";
    ASSERT_TRUE(user_.key(QStringLiteral("Escape")));
    ASSERT_TRUE(eventually([&] { return !x_->isViewable(menu->id); })) << "the menu stays open";

    ASSERT_TRUE(user_.doubleClick(*icon, QPoint(10, 10)));
    EXPECT_TRUE(eventually([&] { return back(main->id); })) << "not back after a double-click" << logs();
}

} // namespace
