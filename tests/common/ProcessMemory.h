#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace zelvora::testing {

// The anonymous memory of process `pid` (0: this one) that is resident, in
// KiB: what the machine pays for it, whatever its allocator says. -1 when it
// cannot be read.
inline qint64 AnonymousResidentKiB(qint64 pid = 0)
{
    QFile status(pid ? QStringLiteral("/proc/%1/status").arg(pid)
                     : QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').first().toLongLong();
    return -1;
}

} // namespace zelvora::testing
