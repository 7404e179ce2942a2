/*
 * Reads process figures from /proc, keeps a benchmark's declared targets and prints their
 * verdicts, writes tone files through GStreamer and ffmpeg, and ends process groups. A Verdicts
 * entry is declared by expect, then decided once by judge, atMost or notMeasured, all of which go
 * through report, where only the first outcome counts. finish decides whatever is left and turns
 * the outcomes into an exit status. statFields serves groupHasMembers, processTree and cpuSeconds.
 * ownGroupDyingWithUs, run in the child, makes its pid its group id, and killGroup relies on that.
 */
#include "BenchSupport.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "device/TestMedia.h"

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
    // The last ')' is taken because the command name may itself hold one, as in "12 (a) b) S 1
    // ..."; mid(close + 2) skips ") ", so index 0 is the state.
    const int close = stat.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // Indices used below: 1 parent pid, 2 process group, 11 utime, 12 stime.
    return stat.mid(close + 2).split(' ');
}

// Whether any process still belongs to process group `group`; a zombie
// counts too, as its parent has not yet collected it.
bool groupHasMembers(qint64 group)
{
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        bool numeric = false;
        // Only numeric entries are processes; /proc also holds folders such as "self" and "sys".
        pid.toLongLong(&numeric);
        if (!numeric)
            continue;
        const auto fields = statFields(QStringLiteral("/proc/%1/stat").arg(pid));
        // A process that ended between the listing and the read yields no fields and is skipped.
        if (fields && fields->size() > 2 && fields->at(2).toLongLong() == group)
            return true;
    }
    return false;
}

} // namespace

Verdicts::Id Verdicts::expect(const QString& what, const QString& target)
{
    entries_.push_back({what, target, std::nullopt, std::nullopt});
    // An Id is an index into entries_; entries are only appended, so it stays valid for the
    // object's life.
    return entries_.size() - 1;
}

Verdicts::Id Verdicts::expect(const QString& what, const Ceiling& ceiling)
{
    // For example, Ceiling{0.8, 2, "x"} that is not strict shows as "<= 0.80 x".
    const QString target = (ceiling.strict ? QStringLiteral("< ") : QStringLiteral("<= "))
        + amount(ceiling.limit, ceiling.decimals, ceiling.unit);
    entries_.push_back({what, target, ceiling, std::nullopt});
    return entries_.size() - 1;
}

double Verdicts::limitScale()
{
    bool ok = false;
    const double scale = qEnvironmentVariable("BENCH_LIMIT_SCALE").toDouble(&ok);
    // An unset, unparsable or negative value gives 1.0; "0.5" halves every limit.
    return ok && scale >= 0 ? scale : 1.0;
}

void Verdicts::report(Entry& e, Outcome outcome, const QString& measured)
{
    if (e.outcome)
        return; // the first word on a target stands
    e.outcome = outcome;
    // A reference figure that was measured is no verdict on anything.
    if (e.target.isEmpty() && outcome != Outcome::NotMeasured)
        return;
    const char* word = outcome == Outcome::Met ? "met" : outcome == Outcome::Missed ? "missed" : "not measured";
    std::printf("verdict: %s: %s = %s; target %s\n", word, qPrintable(e.what), qPrintable(measured),
                e.target.isEmpty() ? "none (for reference)" : qPrintable(e.target));
    // Flushed so that a reader on a pipe gets each verdict line at once, even if the process dies
    // later.
    std::fflush(stdout);
}

void Verdicts::judge(Id id, const QString& measured, bool met)
{
    report(entries_.at(id), met ? Outcome::Met : Outcome::Missed, measured);
}

void Verdicts::atMost(Id id, std::optional<double> value)
{
    if (!value) {
        notMeasured(id, QStringLiteral("no value"));
        return;
    }
    Entry& e = entries_.at(id);
    // Requires an entry declared with a Ceiling; value() throws std::bad_optional_access for a
    // text target or a reference.
    const Ceiling& c = e.ceiling.value();
    const double scale = limitScale();
    if (scale != 1.0)
        e.target += QStringLiteral(" scaled by %1 (BENCH_LIMIT_SCALE)").arg(scale);
    const double limit = c.limit * scale;
    // With a limit of 0.8 and a scale of 1, a value of 0.8 is met when the ceiling is not strict
    // and missed when it is.
    judge(id, amount(*value, c.decimals, c.unit), c.strict ? *value < limit : *value <= limit);
}

void Verdicts::notMeasured(Id id, const QString& why)
{
    report(entries_.at(id), Outcome::NotMeasured, QLatin1Char('(') + why + QLatin1Char(')'));
}

int Verdicts::finish(const QString& why)
{
    // notMeasured leaves decided entries as they are, because report keeps the first outcome.
    // After this loop every outcome is set, so the dereferences below are valid.
    for (Id id = 0; id < entries_.size(); ++id)
        notMeasured(id, why);
    // No declared target means nothing was checked, so the status is 2, as for a figure that was
    // not measured.
    if (entries_.empty())
        return 2;
    int status = 0;
    for (const Entry& e : entries_) {
        // The first NotMeasured returns 2 at once, even when some other target was missed.
        if (*e.outcome == Outcome::NotMeasured)
            return 2;
        if (*e.outcome == Outcome::Missed)
            status = 1;
    }
    return status;
}

QString amount(double value, int decimals, const char* unit)
{
    return QString::number(value, 'f', decimals) + QLatin1Char(' ') + QString::fromUtf8(unit);
}

QProcessEnvironment playerEnvironment(const QString& display, const QString& pulseServer,
                                      const QString& runtime)
{
    // Starts from our own environment, so PATH and the rest pass through. Dropping WAYLAND_DISPLAY
    // and forcing xcb keeps Qt players on the given X display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("PULSE_SERVER"), pulseServer);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("TMPDIR"), runtime);
    return env;
}

namespace {

// `seconds` of audiotestsrc's `wave` (a 440 Hz one where it has a pitch),
// 44.1 kHz stereo, through `encoder` (a pipeline tail ending in a filesink
// named "out") into `path`.
QString makeTone(const QString& path, int seconds, const char* encoder, const char* wave = "sine")
{
    // With %1 buffers of 2048 samples, floor(seconds*44100/2048)+1 always covers the full length:
    // 10 s gives 215+1 = 216 buffers, 442368 samples, about 10.03 s.
    const QString description =
        QStringLiteral("audiotestsrc wave=%3 freq=440 num-buffers=%1 samplesperbuffer=2048 "
                       "! audioconvert ! audio/x-raw,format=S16LE,rate=44100,channels=2 ! %2")
            .arg(seconds * 44100 / 2048 + 1)
            .arg(QLatin1StringView(encoder), QLatin1StringView(wave));
    return zelvora::testmedia::encode(description.toUtf8().constData(), path);
}

} // namespace

QString makeToneMp3(const QString& path, int seconds)
{
    return makeTone(path, seconds, "lamemp3enc target=bitrate bitrate=128 cbr=true ! xingmux ! filesink name=out");
}

QString makeTaggedMp3(const QString& path, int seconds, bool silent)
{
    // The intermediate wav sits beside the target and is removed once ffmpeg is done, whether it
    // succeeded, failed or timed out.
    const QString wav = path + QStringLiteral(".wav");
    if (const QString e = makeTone(wav, seconds, "wavenc ! filesink name=out", silent ? "silence" : "sine");
        !e.isEmpty())
        return e;
    QProcess ffmpeg;
    // Merged channels let the readAll below carry ffmpeg's error output into the returned text.
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                  QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-i"), wav,
                  QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"),
                  QStringLiteral("128k"), path});
    // A run that does not finish within 60 s counts as a failure.
    const bool done = ffmpeg.waitForFinished(60000);
    QFile::remove(wav);
    if (!done || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0)
        return QStringLiteral("ffmpeg could not encode it (is it installed?): %1")
            .arg(QString::fromLocal8Bit(ffmpeg.readAll()).trimmed());
    return {};
}

QString makeToneWav(const QString& path, int seconds)
{
    return makeTone(path, seconds, "wavenc ! filesink name=out");
}

std::optional<double> procKiB(const QString& path, const char* key)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The colon keeps keys apart: "Rss:" does not match a "RssAnon:" line.
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(prefix)) {
            // simplified() collapses the run of spaces, so part 0 is the number and "kB" is
            // ignored; the first line that parses wins.
            const QList<QByteArray> parts = line.mid(prefix.size()).simplified().split(' ');
            bool ok = false;
            const double v = parts.value(0).toDouble(&ok);
            if (ok)
                return v;
        }
    }
    return std::nullopt;
}

std::vector<qint64> processTree(qint64 pid)
{
    // Parent to children, from every process's stat.
    std::multimap<qint64, qint64> children;
    const QStringList all = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : all) {
        bool numeric = false;
        const qint64 child = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        const auto fields = statFields(QStringLiteral("/proc/%1/stat").arg(child));
        // Each process is filed under its parent pid (index 1).
        if (fields && fields->size() > 1)
            children.emplace(fields->at(1).toLongLong(), child);
    }
    std::vector<qint64> tree{pid};
    // Breadth-first: tree grows while it is walked, so an index is used instead of iterators,
    // which push_back could invalidate.
    for (size_t i = 0; i < tree.size(); ++i) {
        const auto [from, to] = children.equal_range(tree[i]);
        for (auto it = from; it != to; ++it)
            tree.push_back(it->second);
    }
    return tree;
}

std::optional<double> sumKiB(const std::vector<qint64>& pids, const char* file, const char* key)
{
    // Stays empty until some pid yields the key, so that an empty result and a sum of zero differ.
    std::optional<double> sum;
    for (const qint64 pid : pids) {
        if (const auto v = procKiB(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1StringView(file)), key))
            sum = sum.value_or(0) + *v;
    }
    return sum;
}

std::optional<double> cpuSeconds(qint64 pid)
{
    const auto fields = statFields(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!fields || fields->size() < 13)
        return std::nullopt;
    const double ticks = fields->at(11).toDouble() + fields->at(12).toDouble(); // utime, stime
    // utime and stime are in clock ticks; at 100 ticks per second, 250 ticks give 2.5 s.
    return ticks / double(::sysconf(_SC_CLK_TCK));
}

double percentile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    // For four values and q = 0.5, pos is 1.5 and the result lies halfway between the second and
    // third smallest. With one value, hi is clamped to lo.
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
    // Waiting reaps p itself, so its own entry has left /proc before the polling below.
    if (p.state() != QProcess::NotRunning)
        p.waitForFinished(10000);
    // Without a valid group nothing was signalled or can be checked, and the result is reported as
    // true.
    if (group <= 0)
        return true;
    // Grandchildren are collected by init, a moment after they die.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Polls every 20 ms for up to 5 s, until no process of the group is left.
    while (groupHasMembers(group)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace zelvora::bench
