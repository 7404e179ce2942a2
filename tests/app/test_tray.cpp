// The tray icon's messages as the main window decodes them, and the tray menu.
#include <QAction>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

#include "app/Form2.h"
#include "common/ProgramFixture.h"
#include "platform/TrayIcon.h"
#include "playlist/Form4.h"
#include "playlist/PlaylistFile.h"
#include "ui/Label.h"
#include "ui/ListBox.h"
#include "ui/PictureBox.h"

using namespace zelvora;
using zelvora::platform::TrayMessage;

namespace {

class Tray : public fakes::ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        form1();
        device->commands.clear();
    }

    // The window as minimise leaves it: minimised and hidden.
    Form1& hiddenInTray()
    {
        Form1& f = form1();
        f.show();
        f.hideToTray();
        return f;
    }

    static void frameAHotSpot(Form1& f) { f.Label1(4).setBorder(true); }

    QAction* item(const char* name)
    {
        return form2().xMenu().findChild<QAction*>(QString::fromLatin1(name));
    }

    // Pops the menu up through the tray and chooses `name` while it is open.
    void choose(const char* name)
    {
        answerMenu = [this, name](QMenu&, const QPoint&) {
            QAction* a = item(name);
            ASSERT_NE(a, nullptr) << name;
            a->trigger();
        };
        form1().trayMouseMessage(TrayMessage::RightButtonUp);
    }
};

// Where the host reports no double-clicks, its activation (a left click)
// stands for the whole double-click; in an XEmbed tray it is the press alone.
TEST(TrayIconAdapter, ActivationsBecomeTheTrayMessagesTheWindowActsOn)
{
    using R = QSystemTrayIcon::ActivationReason;
    using K = platform::TrayKind;
    using Messages = std::vector<TrayMessage>;
    const Messages press = {TrayMessage::LeftButtonDown};
    const Messages doubleClick = {TrayMessage::LeftButtonDown, TrayMessage::LeftDoubleClick};
    struct Row {
        R reason;
        K kind;
        Messages messages;
    };
    const std::vector<Row> table = {
        {QSystemTrayIcon::Trigger, K::XEmbed, press},
        {QSystemTrayIcon::Trigger, K::StatusNotifier, doubleClick},
        {QSystemTrayIcon::DoubleClick, K::XEmbed, {TrayMessage::LeftDoubleClick}},
        {QSystemTrayIcon::DoubleClick, K::StatusNotifier, {TrayMessage::LeftDoubleClick}},
        {QSystemTrayIcon::Context, K::XEmbed, {TrayMessage::RightButtonUp}},
        {QSystemTrayIcon::Context, K::StatusNotifier, {TrayMessage::RightButtonUp}},
        {QSystemTrayIcon::MiddleClick, K::XEmbed, {}},
        {QSystemTrayIcon::MiddleClick, K::StatusNotifier, {}},
        {QSystemTrayIcon::Unknown, K::XEmbed, {}},
        {QSystemTrayIcon::Unknown, K::StatusNotifier, {}},
    };
    for (const Row& row : table)
        EXPECT_EQ(platform::TrayIcon::MessagesFor(row.reason, row.kind), row.messages)
            << int(row.reason) << (row.kind == K::XEmbed ? " XEmbed" : " StatusNotifier");
}

// The icon's activations reach the window later, from the event loop, each
// as the messages it stands for in the tray in use, in the order they came.
TEST(TrayIconAdapter, DeliversActivationsFromTheEventLoopInOrder)
{
    std::vector<TrayMessage> delivered;
    platform::TrayIcon tray(nullptr, QIcon(), QStringLiteral("tip"),
                            [&](TrayMessage m) { delivered.push_back(m); });
    auto* icon = tray.findChild<QSystemTrayIcon*>();
    ASSERT_NE(icon, nullptr);
    std::vector<TrayMessage> expected;
    for (const auto reason : {QSystemTrayIcon::Context, QSystemTrayIcon::Trigger,
                              QSystemTrayIcon::MiddleClick, QSystemTrayIcon::DoubleClick}) {
        emit icon->activated(reason);
        for (const TrayMessage m : platform::TrayIcon::MessagesFor(reason, platform::TrayKindInUse()))
            expected.push_back(m);
    }
    EXPECT_TRUE(delivered.empty()) << "delivered from inside the icon's own handling";
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, expected);
}

// Only a StatusNotifier tray is given the menu to show by itself: the toolkit
// would pop it up on a right click in an XEmbed tray, besides the program.
TEST(TrayIconAdapter, OnlyAStatusNotifierTrayTakesTheMenu)
{
    using K = platform::TrayKind;
    for (const K kind : {K::XEmbed, K::StatusNotifier}) {
        SCOPED_TRACE(kind == K::XEmbed ? "XEmbed" : "StatusNotifier");
        QMenu menu;
        platform::TrayIcon tray(nullptr, QIcon(), QStringLiteral("tip"), [](TrayMessage) {}, kind);
        EXPECT_EQ(tray.wantsHostMenu(), kind == K::StatusNotifier);
        tray.setHostMenu(&menu);
        auto* icon = tray.findChild<QSystemTrayIcon*>();
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->contextMenu(), kind == K::StatusNotifier ? &menu : nullptr);
    }
}

// The host's menu and the program's own pop-up never show together, in
// either order: a request for the pop-up while the host shows the menu is
// dropped, and the host's opening of the menu closes the pop-up. The host's
// opening and closing reach the menu as its own signals, which the pop-up
// sends as well.
TEST(TrayIconAdapter, TheHostsMenuAndTheProgramsPopUpNeverShowTogether)
{
    QMenu menu;
    menu.addAction(QStringLiteral("item"));
    int popUps = 0;
    std::function<void()> whileOpen;
    platform::TrayIcon tray(
        nullptr, QIcon(), QStringLiteral("tip"),
        [&](TrayMessage m) {
            if (m != TrayMessage::RightButtonUp)
                return;
            ++popUps;
            QTimer::singleShot(0, [&] {
                whileOpen();
                menu.hide(); // whatever the case, so that the pop-up returns
            });
            menu.exec(QPoint(10, 10));
        },
        platform::TrayKind::StatusNotifier);
    tray.setHostMenu(&menu);
    auto* icon = tray.findChild<QSystemTrayIcon*>();
    ASSERT_NE(icon, nullptr);
    auto askForMenu = [&] {
        emit icon->activated(QSystemTrayIcon::Context);
        QCoreApplication::processEvents();
    };

    // The program's own pop-up is no menu of the host's.
    whileOpen = [&] {
        EXPECT_TRUE(menu.isVisible());
        EXPECT_FALSE(tray.hostShowsMenu());
    };
    askForMenu();
    EXPECT_EQ(popUps, 1);
    EXPECT_FALSE(tray.hostShowsMenu());

    // The host shows the menu: requests meanwhile pop nothing up.
    emit menu.aboutToShow();
    EXPECT_TRUE(tray.hostShowsMenu());
    askForMenu();
    EXPECT_EQ(popUps, 1);
    emit menu.aboutToHide();
    EXPECT_FALSE(tray.hostShowsMenu());

    // The host opens the menu while the pop-up is up: the pop-up closes.
    whileOpen = [&] {
        emit menu.aboutToShow();
        EXPECT_FALSE(menu.isVisible()) << "the pop-up stayed up under the host's menu";
    };
    askForMenu();
    EXPECT_EQ(popUps, 2);
    EXPECT_TRUE(tray.hostShowsMenu());
    askForMenu();
    EXPECT_EQ(popUps, 2);
    emit menu.aboutToHide();
    whileOpen = [] {};
    askForMenu();
    EXPECT_EQ(popUps, 3);
}

// What each message does to a window hidden in the tray. Every message is
// remembered and takes the hot-spots' frames away.
TEST_F(Tray, DecodingTable)
{
    struct Row {
        TrayMessage message;
        bool shown;
        bool minimised;
        int popUps;
    };
    const std::vector<Row> table = {
        {TrayMessage::LeftButtonDown, false, false, 0}, // the state alone: nothing is shown
        {TrayMessage::LeftDoubleClick, true, true, 0},  // shown, in whatever state it had
        {TrayMessage::RightButtonUp, false, true, 1},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(int(row.message));
        Form1& f = hiddenInTray();
        frameAHotSpot(f);
        menuPopUps = 0;
        f.trayMouseMessage(row.message);
        EXPECT_EQ(f.isVisible(), row.shown);
        EXPECT_EQ(f.isMinimised(), row.minimised);
        EXPECT_EQ(menuPopUps, row.popUps);
        EXPECT_EQ(f.TrayMessage, row.message);
        EXPECT_FALSE(f.TrayBusy);
        EXPECT_FALSE(f.Label1(4).hasBorder());
    }
}

// A double-click reaches the window as a press and then the double-click:
// the state is restored, then the window is shown.
TEST_F(Tray, DoubleClickRestoresThenShows)
{
    Form1& f = hiddenInTray();
    f.trayMouseMessage(TrayMessage::LeftButtonDown);
    f.trayMouseMessage(TrayMessage::LeftDoubleClick);
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(f.isMinimised());
    EXPECT_FALSE(f.windowState() & Qt::WindowMinimized);
}

// An ordinary move takes the frames away and is no tray message.
TEST_F(Tray, PointerMovesAreNeverTakenForTrayMessages)
{
    Form1& f = shown();
    for (const int x : {0, 200, 400}) {
        frameAHotSpot(f);
        QTest::mouseMove(f.windowHandle(), QPoint(x, 10));
        EXPECT_EQ(f.TrayMessage, std::nullopt);
        EXPECT_FALSE(f.Label1(4).hasBorder());
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(menuPopUps, 0);
    }
}

// While the menu is open, tray messages are remembered but not acted on, and
// the frames still go; once it closes, the next one is acted on again.
TEST_F(Tray, MessagesWhileTheMenuIsOpenAreOnlyRemembered)
{
    Form1& f = hiddenInTray();
    bool busyInside = false;
    answerMenu = [&](QMenu& menu, const QPoint&) {
        EXPECT_EQ(&menu, &form2().xMenu());
        busyInside = f.TrayBusy;
        frameAHotSpot(f);
        f.trayMouseMessage(TrayMessage::LeftDoubleClick);
        f.trayMouseMessage(TrayMessage::RightButtonUp);
        EXPECT_EQ(f.TrayMessage, TrayMessage::RightButtonUp);
        EXPECT_FALSE(f.Label1(4).hasBorder());
    };
    f.trayMouseMessage(TrayMessage::RightButtonUp);
    EXPECT_TRUE(busyInside);
    EXPECT_EQ(menuPopUps, 1) << "no nested menu";
    EXPECT_FALSE(f.isVisible()) << "the nested double-click was not acted on";
    EXPECT_FALSE(f.TrayBusy);
    EXPECT_EQ(f.TrayMessage, TrayMessage::RightButtonUp);

    answerMenu = nullptr;
    f.trayMouseMessage(TrayMessage::LeftDoubleClick);
    EXPECT_TRUE(f.isVisible());
}

TEST_F(Tray, MenuHasItsNineItemsInOrder)
{
    const QList<QAction*> items = form2().xMenu().actions();
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"xOpen", "打开"}, {"xPlay", "播放"},   {"xPause", "暂停"},
        {"xStop", "停止"}, {"xMax", "最大化"}, {"xMin", "最小化"},
        {"xx", ""},        {"xAbout", "关于"}, {"xExit", "退出"},
    };
    ASSERT_EQ(items.size(), qsizetype(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(items[i]->objectName(), QString::fromLatin1(expected[i].first));
        EXPECT_EQ(items[i]->text(), QString::fromUtf8(expected[i].second));
        EXPECT_EQ(items[i]->isSeparator(), i == 6);
    }
    EXPECT_FALSE(form2().isVisible()) << "the menu's window is never shown";
}

TEST_F(Tray, TransportItemsGiveTheDeviceTheirWords)
{
    for (const auto& [name, word] : std::vector<std::pair<const char*, const char*>>{
             {"xPlay", "play"}, {"xPause", "pause"}, {"xStop", "stop"}}) {
        device->commands.clear();
        choose(name);
        EXPECT_EQ(device->commands, QStringList{QString::fromLatin1(word)}) << name;
    }
}

TEST_F(Tray, OpenItemRunsTheOpenDialog)
{
    dialogAnswer = "/m/chosen.mp3";
    choose("xOpen");
    EXPECT_EQ(device->openedFile, QString("/m/chosen.mp3"));
    EXPECT_FALSE(dialogFilter.isEmpty());
}

// "最大化" brings the window back at its normal size with a cleared screen.
TEST_F(Tray, RestoreItemShowsTheWindowNormalWithAClearScreen)
{
    Form1& f = hiddenInTray();
    QImage drawn(f.Picture1().size(), QImage::Format_RGB32);
    drawn.fill(Qt::white);
    f.Picture1().setPicture(drawn);

    choose("xMax");
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(f.isMinimised());
    EXPECT_FALSE(f.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized));
    const QImage& screen = f.Picture1().surface();
    ASSERT_FALSE(screen.isNull());
    EXPECT_EQ(screen.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(screen.pixelColor(screen.width() - 1, screen.height() - 1), QColor(Qt::black));
}

TEST_F(Tray, MinimiseItemHidesTheWindowOnlyWhereATrayLeadsBack)
{
    for (const bool tray : {true, false}) {
        SCOPED_TRACE(tray ? "tray" : "no tray");
        trayAvailable = tray;
        Form1& f = form1();
        f.setMinimised(false);
        f.show();
        choose("xMin");
        EXPECT_EQ(f.isVisible(), !tray);
        EXPECT_TRUE(f.isMinimised());
    }
}

// "退出" ends at once: the icon stays (the end takes it), and an open
// playlist is written first.
TEST_F(Tray, ExitItemEndsAtOnceAfterSavingAnOpenPlaylist)
{
    ShowPlaylist();
    form4().List1().AddItem("/m/kept.mp3");
    choose("xExit");
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(form1().trayIconShown());
    EXPECT_EQ(ReadPlaylistFile(programFolder.filePath(kPlaylistFileName)),
              std::optional<QStringList>(QStringList{"/m/kept.mp3"}));
}

} // namespace
