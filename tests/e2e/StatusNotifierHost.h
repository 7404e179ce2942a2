#pragma once

// A session bus of the test's own, and a desktop panel on it that shows tray
// icons as a StatusNotifier host (Debian's lxqt-panel with only its
// status-notifier plugin): the tray that KDE Plasma, GNOME's AppIndicator
// extension, Xfce and LXQt give their users, where icons are items on the bus
// rather than windows embedded in a tray window.
#include <signal.h>
#include <sys/prctl.h>

#include <chrono>
#include <optional>
#include <string>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QUuid>

namespace zelvora::testing {

inline void DieWithTheTest(QProcess& p)
{
    p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

inline void Stop(QProcess& p)
{
    if (p.state() != QProcess::NotRunning) {
        p.terminate();
        if (!p.waitForFinished(5000)) {
            p.kill();
            p.waitForFinished(5000);
        }
    }
}

// A private session bus daemon for as long as this object lives, so that
// neither the developer's own desktop nor another test sees what runs on it.
class SessionBus {
public:
    SessionBus()
    {
        DieWithTheTest(daemon_);
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"),
                       QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        // The daemon prints its address once it listens.
        QElapsedTimer waited;
        waited.start();
        while (daemon_.waitForStarted(10000) && !daemon_.canReadLine()
               && waited.elapsed() < 10000)
            daemon_.waitForReadyRead(500);
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        if (!address_.isEmpty())
            bus_ = QDBusConnection::connectToBus(address_, name_);
    }

    ~SessionBus()
    {
        QDBusConnection::disconnectFromBus(name_);
        Stop(daemon_);
    }

    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    bool started() const { return bus_ && bus_->isConnected(); }
    const QString& address() const { return address_; }
    QDBusConnection& connection() { return *bus_; }

    // A property of the StatusNotifier watcher's; invalid while no watcher is
    // on the bus.
    QVariant watcherProperty(const char* name)
    {
        const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
        QDBusMessage get = QDBusMessage::createMethodCall(
            watcher, QStringLiteral("/StatusNotifierWatcher"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << watcher << QString::fromLatin1(name);
        const QDBusMessage reply = bus_->call(get, QDBus::Block, 2000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().first().value<QDBusVariant>().variant();
    }

    bool hostRegistered() { return watcherProperty("IsStatusNotifierHostRegistered").toBool(); }

    // Whether the watcher lists an item of process `pid`'s. Items are listed
    // as the bus name that serves them, with or without the object's path.
    bool itemRegisteredBy(qint64 pid)
    {
        const QStringList items = watcherProperty("RegisteredStatusNotifierItems").toStringList();
        for (const QString& item : items) {
            const QString service = item.section(QLatin1Char('/'), 0, 0);
            if (service.isEmpty())
                continue;
            const QDBusReply<uint> owner = bus_->interface()->servicePid(service);
            if (owner.isValid() && qint64(owner.value()) == pid)
                return true;
        }
        return false;
    }

private:
    QProcess daemon_;
    QString address_;
    const QString name_ = QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    std::optional<QDBusConnection> bus_;
};

// lxqt-panel along the top edge of `display`, on `bus`, holding nothing but
// its status-notifier plugin, which also serves as the bus's watcher. It
// reads its settings from a scratch home under `home`, written here, and
// writes what it prints to `log`.
class StatusNotifierPanel {
public:
    static constexpr int kHeight = 32;

    StatusNotifierPanel(const QString& display, const SessionBus& bus, const QString& home,
                        const QString& runtimeFolder, const QString& log)
    {
        const QString config = home + QStringLiteral("/.config");
        QDir().mkpath(config + QStringLiteral("/lxqt"));
        QFile settings(config + QStringLiteral("/lxqt/panel.conf"));
        if (settings.open(QIODevice::WriteOnly)) {
            settings.write("[General]\n"
                           "__userfile__=true\n"
                           "\n"
                           "[panel1]\n"
                           "plugins=statusnotifier\n"
                           "position=Top\n"
                           "alignment=-1\n"
                           "width=100\n"
                           "width-percent=true\n"
                           "hidable=false\n"
                           "lineCount=1\n"
                           "iconSize=22\n"
                           "panelSize="
                           + QByteArray::number(kHeight)
                           + "\n"
                             "\n"
                             "[statusnotifier]\n"
                             "type=statusnotifier\n");
            settings.close();
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        DieWithTheTest(process_);
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.setStandardOutputFile(log);
        process_.start(QStringLiteral("lxqt-panel"), {});
        process_.waitForStarted(10000);
    }

    ~StatusNotifierPanel() { Stop(process_); }

    StatusNotifierPanel(const StatusNotifierPanel&) = delete;
    StatusNotifierPanel& operator=(const StatusNotifierPanel&) = delete;

    bool running() const { return process_.state() == QProcess::Running; }
    qint64 pid() const { return process_.processId(); }

private:
    QProcess process_;
};

} // namespace zelvora::testing
