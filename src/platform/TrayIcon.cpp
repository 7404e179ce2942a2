#include "platform/TrayIcon.h"

#include <QDBusConnection>
#include <QDBusInterface>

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
                   std::function<void(TrayMessage)> deliver)
    : QObject(parent),
      kind_(TrayKindInUse()),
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
                        this, [this, message] { deliver_(message); }, Qt::QueuedConnection);
            });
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
