#pragma once

#include <functional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

class QMenu;

namespace zelvora::platform {

// Whether the desktop has a tray to show icons in, right now.
bool SystemTrayAvailable();

// What the user did with the mouse over the tray icon.
enum class TrayMessage {
    LeftButtonDown,
    LeftDoubleClick, // follows the press of its first click
    RightButtonUp,
};

// How the toolkit shows the icon. An XEmbed tray reports every click on the
// icon, double-clicks included; a StatusNotifier host over D-Bus only asks
// the icon to activate (a left click) or for its menu, and never reports a
// double-click.
enum class TrayKind { XEmbed, StatusNotifier };

// The tray the toolkit shows icons in for this process. The toolkit chooses
// once, the first time an icon is made or the tray is asked about: the
// StatusNotifier one when the session bus has a watcher with a host
// registered, else XEmbed. Both of those first times go through here, so the
// answer is the toolkit's.
TrayKind TrayKindInUse();

// The program's icon in the desktop's tray. What the user does with the mouse
// over it reaches the program as tray messages.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    // `deliver` receives the messages, in the order the user made them, each
    // from the event loop of its own.
    // `kind` is the tray the icon shows in; only tests choose another than
    // the toolkit's.
    TrayIcon(QObject* parent, const QIcon& icon, const QString& tip,
             std::function<void(TrayMessage message)> deliver,
             TrayKind kind = TrayKindInUse());

    // The messages an activation stands for, in order, in a tray of `kind`;
    // none for those the program does not act on. Where the host reports no
    // double-clicks, its activation is the one road back to the window, so it
    // stands for a whole double-click: the press, then the double-click.
    static std::vector<TrayMessage> MessagesFor(QSystemTrayIcon::ActivationReason reason,
                                                TrayKind kind);

    // The program's menu, for a StatusNotifier host to show by itself: such a
    // host reads the icon's menu over the bus and shows it on a right click,
    // and most never ask the icon to pop one up. Its items run their actions
    // as when chosen from the program's own pop-up. An XEmbed tray is given
    // no menu (see wantsHostMenu), since the toolkit would pop it up on a
    // right click as well as the program does on RightButtonUp.
    //
    // The two menus never show together: a RightButtonUp that comes while the
    // host shows the menu is dropped, and the program's own pop-up closes when
    // the host opens the menu.
    void setHostMenu(QMenu* menu);
    // Whether the tray takes a menu to show by itself.
    bool wantsHostMenu() const { return kind_ == TrayKind::StatusNotifier; }
    // Whether a host is showing the menu given above.
    bool hostShowsMenu() const { return hostShowsMenu_; }

    void add();
    void remove();
    bool shown() const;

private:
    void deliver(TrayMessage message);
    void menuShowing();
    void menuHiding();

    TrayKind kind_;
    QSystemTrayIcon* icon_;
    std::function<void(TrayMessage)> deliver_;
    QPointer<QMenu> hostMenu_;
    // A RightButtonUp is being delivered, and the menu shown next is the
    // program's own pop-up.
    bool ownPopUpComing_ = false;
    bool ownPopUpShown_ = false;
    bool hostShowsMenu_ = false;
};

} // namespace zelvora::platform
