#pragma once

// A session bus of the test's own: the players and the tools that drive them
// (playerctl, gdbus) meet there, and nothing reaches the user's own session.
#include <QProcess>
#include <QString>

namespace zelvora::testing {

class SessionBus {
public:
    SessionBus()
    {
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1")});
        if (!daemon_.waitForStarted(10000))
            return;
        while (!daemon_.canReadLine() && daemon_.waitForReadyRead(10000)) {
        }
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~SessionBus()
    {
        daemon_.terminate();
        if (!daemon_.waitForFinished(5000)) {
            daemon_.kill();
            daemon_.waitForFinished(5000);
        }
    }
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // Empty when the daemon did not start.
    const QString& address() const { return address_; }
    QString log() { return QString::fromUtf8(daemon_.readAllStandardError()); }

private:
    QProcess daemon_;
    QString address_;
};

} // namespace zelvora::testing
