#pragma once

// A session bus of the test's own: the players and whatever drives or hosts
// them (playerctl, gdbus, a tray panel) meet there, and nothing reaches the
// user's own session.
#include <signal.h>
#include <sys/prctl.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QVariant>

namespace zelvora::testing {

// The child goes when the test process goes, however it ends.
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
    }
    ~SessionBus()
    {
        QDBusConnection::disconnectFromBus(connectionName());
        Stop(daemon_);
    }
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // Empty when the daemon did not start.
    const QString& address() const { return address_; }
    QString log() { return QString::fromUtf8(daemon_.readAllStandardError()); }

    // A property of the player's media controls on this bus; invalid while
    // no player is there to answer, or when it does not answer in time.
    QVariant playerProperty(const QString& name, int timeoutMs = 5000)
    {
        QDBusMessage get = QDBusMessage::createMethodCall(
            QStringLiteral("org.mpris.MediaPlayer2.zelvora"), QStringLiteral("/org/mpris/MediaPlayer2"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.mpris.MediaPlayer2.Player") << name;
        const QDBusMessage reply =
            QDBusConnection::connectToBus(address_, connectionName()).call(get, QDBus::Block, timeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().constFirst().value<QDBusVariant>().variant();
    }

    // Calls a method of the player's media controls; whether it answered
    // without an error.
    bool callPlayer(const QString& method, const QVariantList& args = {})
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.mpris.MediaPlayer2.zelvora"), QStringLiteral("/org/mpris/MediaPlayer2"),
            QStringLiteral("org.mpris.MediaPlayer2.Player"), method);
        call.setArguments(args);
        const QDBusMessage reply =
            QDBusConnection::connectToBus(address_, connectionName()).call(call, QDBus::Block, 5000);
        return reply.type() == QDBusMessage::ReplyMessage;
    }

private:
    QString connectionName() const { return QStringLiteral("test ") + address_; }

    QProcess daemon_;
    QString address_;
};

} // namespace zelvora::testing
