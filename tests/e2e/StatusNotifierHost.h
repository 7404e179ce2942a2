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

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QUuid>

#include "SessionBus.h"

namespace zelvora::testing {

// A private session bus, and the test's own connection to it, from which it
// watches the StatusNotifier watcher and the items.
class StatusNotifierBus : public SessionBus {
public:
    StatusNotifierBus()
    {
        if (!address().isEmpty())
            bus_ = QDBusConnection::connectToBus(address(), name_);
    }
    ~StatusNotifierBus() { QDBusConnection::disconnectFromBus(name_); }

    bool started() const { return bus_ && bus_->isConnected(); }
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

    // The item of process `pid`'s that the watcher lists, if it lists one:
    // its bus name and object path. Items are listed as the bus name that
    // serves them, with or without the object's path.
    std::optional<std::pair<QString, QString>> itemOf(qint64 pid)
    {
        const QStringList items = watcherProperty("RegisteredStatusNotifierItems").toStringList();
        for (const QString& item : items) {
            const QString service = item.section(QLatin1Char('/'), 0, 0);
            if (service.isEmpty())
                continue;
            const QDBusReply<uint> owner = bus_->interface()->servicePid(service);
            if (owner.isValid() && qint64(owner.value()) == pid) {
                const qsizetype slash = item.indexOf(QLatin1Char('/'));
                return std::pair(service, slash < 0 ? QStringLiteral("/StatusNotifierItem")
                                                    : item.mid(slash));
            }
        }
        return std::nullopt;
    }

    bool itemRegisteredBy(qint64 pid) { return itemOf(pid).has_value(); }

    // A call on the bus that waits for its answer; an error message when it
    // fails.
    QDBusMessage call(const QString& service, const QString& path, const QString& interface,
                      const QString& method, const QVariantList& arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        return bus_->call(message, QDBus::Block, 5000);
    }

private:
    const QString name_ = QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    std::optional<QDBusConnection> bus_;
};

// One entry of a menu exported over com.canonical.dbusmenu, with the
// entries under it.
struct BusMenuEntry {
    int id = 0;
    QVariantMap properties;
    std::vector<BusMenuEntry> children;

    bool separator() const
    {
        return properties.value(QStringLiteral("type")).toString() == QLatin1String("separator");
    }
    QString label() const { return properties.value(QStringLiteral("label")).toString(); }
};

// The (ia{sv}av) layout of a menu entry, as GetLayout answers it.
inline BusMenuEntry ReadBusMenuEntry(const QDBusArgument& layout)
{
    BusMenuEntry entry;
    layout.beginStructure();
    layout >> entry.id >> entry.properties;
    layout.beginArray();
    while (!layout.atEnd()) {
        QDBusVariant child;
        layout >> child;
        entry.children.push_back(ReadBusMenuEntry(child.variant().value<QDBusArgument>()));
    }
    layout.endArray();
    layout.endStructure();
    return entry;
}

// The menu a StatusNotifier item on `bus` exports, as a host reads it: the
// item's Menu property names the menu's object on the item's bus name.
class ItemMenu {
public:
    ItemMenu(StatusNotifierBus& bus, QString service, const QString& itemPath)
        : bus_(bus), service_(std::move(service))
    {
        const QDBusMessage reply =
            bus_.call(service_, itemPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                      QStringLiteral("Get"),
                      {QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Menu")});
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            path_ = reply.arguments()
                        .first()
                        .value<QDBusVariant>()
                        .variant()
                        .value<QDBusObjectPath>()
                        .path();
    }

    // The Menu property; empty when the item has none.
    const QString& path() const { return path_; }

    // The whole menu, from its root entry down; nothing when it cannot be read.
    std::optional<BusMenuEntry> layout()
    {
        const QDBusMessage reply =
            bus_.call(service_, path_, kInterface, QStringLiteral("GetLayout"),
                      {0, -1, QStringList()});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
            return std::nullopt;
        return ReadBusMenuEntry(reply.arguments().at(1).value<QDBusArgument>());
    }

    // The captions of the menu's items, separators left out, in order.
    QStringList captions()
    {
        QStringList out;
        if (const auto root = layout())
            for (const BusMenuEntry& e : root->children)
                if (!e.separator())
                    out << e.label();
        return out;
    }

private:
    inline static const QString kInterface = QStringLiteral("com.canonical.dbusmenu");
    StatusNotifierBus& bus_;
    QString service_;
    QString path_;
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
