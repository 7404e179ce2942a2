#include "BenchSupport.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <QDir>
#include <QFile>

namespace zelvora::bench {

namespace {

// The fields of /proc/PID/stat after the command name, which may itself hold
// spaces and parentheses; field 3 of the man page is index 0 here.
std::optional<QList<QByteArray>> statFields(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray stat = f.readAll();
    const int close = stat.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    return stat.mid(close + 2).split(' ');
}

// Whether any process still belongs to process group `group`; a zombie
// counts too, as its parent has not yet collected it.
bool groupHasMembers(qint64 group)
{
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        bool numeric = false;
        pid.toLongLong(&numeric);
        if (!numeric)
            continue;
        const auto fields = statFields(QStringLiteral("/proc/%1/stat").arg(pid));
        if (fields && fields->size() > 2 && fields->at(2).toLongLong() == group)
            return true;
    }
    return false;
}

} // namespace

std::optional<double> procKiB(const QString& path, const char* key)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(prefix)) {
            const QList<QByteArray> parts = line.mid(prefix.size()).simplified().split(' ');
            bool ok = false;
            const double v = parts.value(0).toDouble(&ok);
            if (ok)
                return v;
        }
    }
    return std::nullopt;
}

std::optional<double> cpuSeconds(qint64 pid)
{
    const auto fields = statFields(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!fields || fields->size() < 13)
        return std::nullopt;
    const double ticks = fields->at(11).toDouble() + fields->at(12).toDouble(); // utime, stime
    return ticks / double(::sysconf(_SC_CLK_TCK));
}

double percentile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    const double pos = q * double(v.size() - 1);
    const size_t lo = size_t(pos);
    const size_t hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (v[hi] - v[lo]) * (pos - double(lo));
}

void ownGroupDyingWithUs()
{
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

bool killGroup(QProcess& p, qint64 group)
{
    if (group > 0) // kill(0) or kill(-1) would reach far more than the group
        ::kill(-pid_t(group), SIGKILL);
    if (p.state() != QProcess::NotRunning)
        p.waitForFinished(10000);
    if (group <= 0)
        return true;
    // Grandchildren are collected by init, a moment after they die.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (groupHasMembers(group)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace zelvora::bench
