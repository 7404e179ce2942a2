#pragma once

#include <functional>

#include <QObject>
#include <QSystemTrayIcon>

namespace zelvora::platform {

// Whether the desktop has a tray to show icons in, right now.
bool SystemTrayAvailable();

// The program's icon in the desktop's tray. What the user does with the mouse
// over it reaches the program as the numbers of mouse messages: a left-button
// press, a left double-click (which follows the press of its first click) and
// a right-button release.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    static constexpr int kLeftButtonDown = 513;
    static constexpr int kLeftDoubleClick = 515;
    static constexpr int kRightButtonUp = 517;

    // `deliver` receives the message numbers, in the order the user made
    // them, each from the event loop of its own.
    TrayIcon(QObject* parent, const QIcon& icon, const QString& tip,
             std::function<void(int message)> deliver);

    // The message number an activation stands for; 0 for those the program
    // has no number for.
    static int MessageFor(QSystemTrayIcon::ActivationReason reason);

    void add();
    void remove();
    bool shown() const;

private:
    QSystemTrayIcon* icon_;
    std::function<void(int)> deliver_;
};

} // namespace zelvora::platform
