#include "platform/TrayIcon.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QMenu>
#include <QScopedValueRollback>

namespace zelvora::platform {

namespace {

// Whether the session bus has a StatusNotifier watcher that a host has
// registered with, asked the way the toolkit asks it.
bool StatusNotifierHostRegistered()
{
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    QDBusInterface bus(watcher, QStringLiteral("/StatusNotifierWatcher"), watcher,
                       QDBusConnection::sessionBus());
    return bus.isValid() && bus.property("IsStatusNotifierHostRegistered").toBool();
}

} // namespace

TrayKind TrayKindInUse()
{
    static const TrayKind kind =
        StatusNotifierHostRegistered() ? TrayKind::StatusNotifier : TrayKind::XEmbed;
    return kind;
}

bool SystemTrayAvailable()
{
    TrayKindInUse();
    return QSystemTrayIcon::isSystemTrayAvailable();
}

TrayIcon::TrayIcon(QObject* parent, const QIcon& icon, const QString& tip,
                   std::function<void(TrayMessage)> deliver, TrayKind kind)
    : QObject(parent),
      kind_(kind),
      icon_(new QSystemTrayIcon(icon, this)),
      deliver_(std::move(deliver))
{
    icon_->setToolTip(tip);
    // Each message is handled from the event loop, not from inside the tray
    // icon's own mouse handling: handling one may pop up a menu with a loop of
    // its own, or take the icon away. An activation that stands for two
    // messages posts both at once, in order.
    connect(icon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                for (const TrayMessage message : MessagesFor(reason, kind_))
                    QMetaObject::invokeMethod(
                        this, [this, message] { this->deliver(message); }, Qt::QueuedConnection);
            });
}

void TrayIcon::setHostMenu(QMenu* menu)
{
    if (!wantsHostMenu() || !menu || hostMenu_)
        return;
    hostMenu_ = menu;
    // The toolkit exports the menu on the bus and relays the host's opening
    // and closing of it as the menu's own signals, which the program's pop-up
    // sends too.
    icon_->setContextMenu(menu);
    connect(menu, &QMenu::aboutToShow, this, &TrayIcon::menuShowing);
    connect(menu, &QMenu::aboutToHide, this, &TrayIcon::menuHiding);
}

void TrayIcon::deliver(TrayMessage message)
{
    if (message != TrayMessage::RightButtonUp) {
        deliver_(message);
        return;
    }
    if (hostShowsMenu_)
        return;
    // The pop-up, if the program makes one, opens within this call.
    QScopedValueRollback coming(ownPopUpComing_, true);
    deliver_(message);
}

void TrayIcon::menuShowing()
{
    if (ownPopUpComing_ && !ownPopUpShown_) {
        ownPopUpComing_ = false;
        ownPopUpShown_ = true;
        return;
    }
    hostShowsMenu_ = true;
    if (ownPopUpShown_)
        hostMenu_->hide();
}

void TrayIcon::menuHiding()
{
    // The pop-up is hidden by the time it tells; the host's menu is in
    // another process, and the pop-up may still be up when that one closes.
    if (ownPopUpShown_ && !hostMenu_->isVisible()) {
        ownPopUpShown_ = false;
        return;
    }
    hostShowsMenu_ = false;
}

std::vector<TrayMessage> TrayIcon::MessagesFor(QSystemTrayIcon::ActivationReason reason,
                                               TrayKind kind)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        if (kind == TrayKind::StatusNotifier)
            return {TrayMessage::LeftButtonDown, TrayMessage::LeftDoubleClick};
        return {TrayMessage::LeftButtonDown};
    case QSystemTrayIcon::DoubleClick: return {TrayMessage::LeftDoubleClick};
    case QSystemTrayIcon::Context: return {TrayMessage::RightButtonUp};
    default: return {};
    }
}

void TrayIcon::add() { icon_->show(); }
void TrayIcon::remove() { icon_->hide(); }
bool TrayIcon::shown() const { return icon_->isVisible(); }

} // namespace zelvora::platform
