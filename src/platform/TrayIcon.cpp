#include "platform/TrayIcon.h"

namespace zelvora::platform {

bool SystemTrayAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

TrayIcon::TrayIcon(QObject* parent, const QIcon& icon, const QString& tip,
                   std::function<void(TrayMessage)> deliver)
    : QObject(parent), icon_(new QSystemTrayIcon(icon, this)), deliver_(std::move(deliver))
{
    icon_->setToolTip(tip);
    // Each message is handled from the event loop, not from inside the tray
    // icon's own mouse handling: handling one may pop up a menu with a loop of
    // its own, or take the icon away.
    connect(icon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (const auto message = MessageFor(reason))
                    deliver_(*message);
            },
            Qt::QueuedConnection);
}

std::optional<TrayMessage> TrayIcon::MessageFor(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger: return TrayMessage::LeftButtonDown;
    case QSystemTrayIcon::DoubleClick: return TrayMessage::LeftDoubleClick;
    case QSystemTrayIcon::Context: return TrayMessage::RightButtonUp;
    default: return std::nullopt;
    }
}

void TrayIcon::add() { icon_->show(); }
void TrayIcon::remove() { icon_->hide(); }
bool TrayIcon::shown() const { return icon_->isVisible(); }

} // namespace zelvora::platform
