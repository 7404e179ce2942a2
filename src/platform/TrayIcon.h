#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QSystemTrayIcon>

namespace zelvora::platform {

// Whether the desktop has a tray to show icons in, right now.
bool SystemTrayAvailable();

// What the user did with the mouse over the tray icon.
enum class TrayMessage {
    LeftButtonDown,
    LeftDoubleClick, // follows the press of its first click
    RightButtonUp,
};

// The program's icon in the desktop's tray. What the user does with the mouse
// over it reaches the program as tray messages.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    // `deliver` receives the messages, in the order the user made them, each
    // from the event loop of its own.
    TrayIcon(QObject* parent, const QIcon& icon, const QString& tip,
             std::function<void(TrayMessage message)> deliver);

    // The message an activation stands for; none for those the program does
    // not act on.
    static std::optional<TrayMessage> MessageFor(QSystemTrayIcon::ActivationReason reason);

    void add();
    void remove();
    bool shown() const;

private:
    QSystemTrayIcon* icon_;
    std::function<void(TrayMessage)> deliver_;
};

} // namespace zelvora::platform
