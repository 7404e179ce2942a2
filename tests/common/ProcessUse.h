#pragma once

#include <sys/resource.h>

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

// The processor time this process has spent so far, user and system, in
// seconds.
inline double ProcessorSeconds()
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec)
        + double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

} // namespace zelvora::testing
