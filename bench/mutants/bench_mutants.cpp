// Damaged media of every format the player opens, played on the real media
// device one by one, each in a child process of its own, to find what bad
// input does to the device and the engine under it: crashes, hangs, CPU
// that keeps burning and memory that is kept once the medium is stopped.
//
//   bench_mutants [--seed N] [--count N] [--out DIR]     a run (make mutants)
//   bench_mutants --replay MUTANT --good FILE            one file again
//   bench_mutants --remake ORIGINAL --format F --subseed N --to FILE
//
// A run makes the test media with GStreamer's encoders, plays each original
// once as a control (what a good file looks like on this machine), and then
// COUNT mutants, the formats in turn. Each mutant comes from its original
// and a seed of its own drawn from the run's seed (std::mt19937); both are
// kept, in DIR/mutants/ and DIR/results.tsv, and DIR/report.md sums up the
// findings by kind and format. Every child plays into a private sound server
// with a null output and shows its pictures on a private Xvfb. See PlayOne.h
// for what a child does and measures.
//
// Exit status: 0 the run completed (findings or not), 2 it could not run.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <vector>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include "BenchSupport.h"
#include "Mutator.h"
#include "NullAudio.h"
#include "PlayOne.h"
#include "XScreen.h"
#include "device/TestMedia.h"

namespace {

using Clock = std::chrono::steady_clock;
using zelvora::mutants::Mutant;

// Findings: what counts as stuck once everything is stopped.
constexpr double kStuckCpuPct = 2.0;
// With the CPU threshold above, this is checked at both the stop and the close checkpoint in
// judge, as `now - base` on RssAnon; 50 * 1024 KiB is 51200 KiB, so a child whose RssAnon grows
// from 80000 to 140000 KiB (a difference of 60000) is reported.
constexpr double kStuckMemoryKiB = 50 * 1024;
// A peak this far over the baseline while the mutant played is reported too,
// though it is given back afterwards.
constexpr double kPeakMemoryKiB = 300 * 1024;
// A child that goes over this is killed and the memory reported; it keeps
// the machine, which others share, from swapping.
constexpr double kRunawayMemoryKiB = 1500 * 1024;

// The order sets the rotation of mutants, since mutant i uses kFormats[i % 8]; with the default
// count of 300 the first four formats get 38 mutants and the other four 37. The run exits with 2
// when any of these has no original.
const QStringList kFormats{QStringLiteral("mp3"), QStringLiteral("wma"), QStringLiteral("wav"),
                           QStringLiteral("mid"), QStringLiteral("rm"),  QStringLiteral("avi"),
                           QStringLiteral("wmv"), QStringLiteral("dat")};

// One original, read into memory once so that every mutant made from it starts from the same
// bytes.
struct Source {
    QString name; // the test media's name, e.g. WmvBadIndex
    // Path of the original on disk; it is also played as the good file around each of its mutants.
    QString file;
    // The lowercased suffix, which is the key the originals are grouped by.
    QString format;
    QByteArray bytes;
};

// One child's run and what came of it.
struct Run {
    QString id; // "0012", or "C-Mp3" for a control
    bool control = false;
    // `good` is the file played before and after the medium under test; for a control it equals
    // `file`, so the original plays three times.
    QString format, source, operation, description, file, good;
    // Drawn from the run's generator for a mutant; it stays 0 for controls and replays.
    std::uint32_t subseed = 0;

    // A later line with the same key overwrites an earlier one.
    std::map<QString, QString> said; // the child's last word on each key
    // Unlike `said`, these keep every `failed` and stall line, in the order the child printed
    // them.
    QStringList failures, stalls;
    bool finished = false; // reached its last stage
    bool crashed = false;
    // Taken from Qt's exit code on a crash exit, or else from the child's own crash_signal line.
    int signal = 0;
    // Set only when the child ended by itself without crashing.
    int exitCode = 0;
    QString killed; // why we ended it, empty when it ended by itself
    // Wall time from start to end, including any gdb attach and the kill.
    double seconds = 0;
    double peakRssKiB = 0; // as the parent saw it
    // The number of stderr lines containing "CRITICAL"; firstCritical is the first of them with
    // its whitespace simplified.
    int criticals = 0;
    QString firstCritical;
    // Cleared when the file is missing or empty, so a non-empty path means stacks exist.
    QString stackFile;

    // kind -> detail
    std::vector<std::pair<QString, QString>> findings;

    // Gives `otherwise` when the key was never said or does not parse as a number: "opened=1"
    // gives 1, and a missing key or "abc" gives -1. The `== 0` tests in judge therefore fire only
    // when the child really printed 0.
    double num(const char* key, double otherwise = -1) const
    {
        const auto it = said.find(QLatin1String(key));
        bool ok = false;
        const double v = it == said.end() ? 0 : it->second.toDouble(&ok);
        return ok ? v : otherwise;
    }
    // An empty string when the child never printed the key.
    QString text(const char* key) const
    {
        const auto it = said.find(QLatin1String(key));
        return it == said.end() ? QString() : it->second;
    }
};

// sigabbrev_np gives the abbreviation without its "SIG" prefix, so 11 becomes "SIGSEGV"; a number
// it does not know comes out as "signal N".
QString signalName(int sig)
{
    const char* abbrev = sigabbrev_np(sig);
    return abbrev ? QStringLiteral("SIG%1").arg(QLatin1String(abbrev)) : QStringLiteral("signal %1").arg(sig);
}

// Every thread's stack of a running process, by gdb from outside.
void stacksFromOutside(qint64 pid, const QString& stackFile, const QString& heading)
{
    // Appends, so the stacks taken at kill time follow any the child wrote into the same file
    // itself.
    QFile out(stackFile);
    if (!out.open(QIODevice::Append))
        return;
    // Each section starts with a "=== heading" line.
    out.write(QStringLiteral("=== %1\n").arg(heading).toUtf8());
    QProcess gdb;
    gdb.setProcessChannelMode(QProcess::MergedChannels);
    // Attaches to the live process in batch mode without init files, lists its threads, then
    // prints up to 40 frames of each thread's backtrace.
    gdb.start(QStringLiteral("gdb"), {QStringLiteral("-p"), QString::number(pid), QStringLiteral("-batch"),
                                      QStringLiteral("-nx"), QStringLiteral("-ex"), QStringLiteral("info threads"),
                                      QStringLiteral("-ex"), QStringLiteral("thread apply all bt 40")});
    // Waits up to 90 s and kills gdb if it is still going, then allows 5 s more to reap it;
    // whatever output gdb produced is kept either way.
    if (!gdb.waitForFinished(90000))
        gdb.kill();
    gdb.waitForFinished(5000);
    out.write(gdb.readAll());
}

// Turns what the child printed and what the parent saw into findings. Several findings can apply
// to one run, and their order here is the order they appear in the progress line and the tables.
void judge(Run& r)
{
    const auto find = [&r](const char* kind, const QString& detail) { r.findings.emplace_back(QLatin1String(kind), detail); };
    // The last stage the child reported, which shows how far it got.
    const QString stage = r.text("stage");
    // A signal without a crash exit can only come from the child's crash_signal line, which means
    // its handler printed but the process did not end as a crash.
    if (r.crashed)
        find("crash", QStringLiteral("%1 at stage %2").arg(signalName(r.signal), stage));
    else if (r.signal)
        find("crash", QStringLiteral("%1 at stage %2 (its handler did not finish)").arg(signalName(r.signal), stage));
    // Any kill reason that does not begin with "memory" counts as a hang, "did not start"
    // included. A killed child that printed crash_signal is reported as a crash instead of a hang.
    if (!r.killed.isEmpty() && !r.signal)
        find(r.killed.startsWith(QLatin1String("memory")) ? "memory-runaway" : "hang",
             QStringLiteral("%1, at stage %2").arg(r.killed, stage));
    if (!r.stalls.isEmpty())
        find("stall", QStringLiteral("main thread away from its event loop: %1").arg(r.stalls.join(QStringLiteral("; "))));
    // Only runs that neither crashed nor were killed are checked here: a run that never reached
    // "exit" is incomplete, and one that reached it with a non-zero code is an exit error.
    if (!r.crashed && r.killed.isEmpty() && !r.finished)
        find("incomplete", QStringLiteral("exit %1 at stage %2").arg(r.exitCode).arg(stage));
    else if (!r.crashed && r.killed.isEmpty() && r.exitCode != 0)
        find("exit-error", QStringLiteral("exit %1").arg(r.exitCode));
    // Two checkpoints: once the mutant is stopped, and once the good file has played again and
    // been closed.
    for (const char* when : {"stop", "close"}) {
        const QString w = QLatin1String(when);
        // Keys such as stop_cpu_pct and stop_cpu_later_pct; a missing key gives -1, which never
        // passes the threshold.
        const double cpu = r.num(qPrintable(w + QStringLiteral("_cpu_pct")));
        const double later = r.num(qPrintable(w + QStringLiteral("_cpu_later_pct")));
        // A child that settles is told apart from one that keeps burning: 15.0 % in the first
        // second and 0.4 % in the next 2 s gives slow-to-settle, while both over 2 % gives
        // stuck-cpu.
        if (cpu > kStuckCpuPct)
            find(later > kStuckCpuPct ? "stuck-cpu" : "slow-to-settle",
                 QStringLiteral("%1% of a core over the second after %2 (busiest thread %3), %4% over the 2 s after")
                     .arg(cpu, 0, 'f', 1)
                     .arg(w, r.text(qPrintable(w + QStringLiteral("_busiest_thread"))))
                     .arg(later, 0, 'f', 1));
        // With a base of 80000 KiB and 140000 KiB after stop, the detail reads "RssAnon 137 MB
        // after stop (baseline 78 MB)". A missing baseline (-1) skips the check.
        const double base = r.num("base_rss_anon_kb"), now = r.num(qPrintable(w + QStringLiteral("_rss_anon_kb")));
        if (base > 0 && now - base > kStuckMemoryKiB)
            find("stuck-memory", QStringLiteral("RssAnon %1 MB after %2 (baseline %3 MB)")
                                     .arg(now / 1024, 0, 'f', 0)
                                     .arg(w)
                                     .arg(base / 1024, 0, 'f', 0));
    }
    // This uses total resident memory rather than RssAnon, and takes the higher of the child's
    // high-water mark and the parent's 100 ms samples. A base of 200000 KiB and a peak of 520000
    // KiB differ by 320000 KiB, which is over the 307200 KiB threshold.
    const double base = r.num("base_rss_kb");
    const double peak = std::max(r.num("stop_hwm_kb"), r.peakRssKiB);
    if (base > 0 && peak - base > kPeakMemoryKiB)
        find("memory-peak", QStringLiteral("peak resident %1 MB while the mutant played (baseline %2 MB)")
                                .arg(peak / 1024, 0, 'f', 0)
                                .arg(base / 1024, 0, 'f', 0));
    // Any non-empty text the child gives for threads_left is passed through as the detail.
    if (!r.text("threads_left").isEmpty())
        find("threads-left", r.text("threads_left"));
    // A missing warm_plays (-1) gives no setup finding. good-file-fails is checked only for
    // finished runs, and its detail collects the failure lines that mention "good-after".
    if (r.num("warm_plays") == 0)
        find("setup", QStringLiteral("the good file did not play before the mutant"));
    else if (r.finished && r.num("good_plays") == 0)
        find("good-file-fails", QStringLiteral("the good file did not play after the mutant: %1")
                                    .arg(r.failures.filter(QStringLiteral("good-after")).join(QStringLiteral("; "))));
}

// Runs one child on `r.file` and fills in what it saw.
void runChild(Run& r, const QString& logDir, int playMs, int limitMs)
{
    // The .out, .err and .stack files all share this logs/ID base path.
    const QString base = QDir(logDir).filePath(r.id);
    r.stackFile = base + QStringLiteral(".stack");
    // Removed first, so a file left by an earlier run with the same id cannot count as stacks of
    // this one.
    QFile::remove(r.stackFile);
    QProcess child;
    // The child is this same program started with five arguments, which main recognises by its
    // argc == 6 check.
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("--play"), r.file, r.good, r.stackFile, QString::number(playMs)});
    // Output goes to files that are read only after the child ends; because the child flushes each
    // line, a crash still leaves everything it printed before dying.
    child.setStandardOutputFile(base + QStringLiteral(".out"));
    child.setStandardErrorFile(base + QStringLiteral(".err"));
    child.setChildProcessModifier(zelvora::bench::ownGroupDyingWithUs);
    const auto start = Clock::now();
    child.start();
    // A child that does not start within 10 s is marked killed with "did not start", which judge
    // reports as a hang. No numbers are read for it, since the function returns here.
    if (!child.waitForStarted(10000)) {
        r.killed = QStringLiteral("did not start");
        return;
    }
    // The pid is kept for /proc sampling, gdb and killGroup.
    const qint64 pid = child.processId();
    // Polls every 100 ms, sampling VmRSS each time. Memory is checked before time, so a child that
    // is both over memory and late is reported as memory.
    while (!child.waitForFinished(100)) {
        // Gives nothing once /proc has no status for the pid, so the peak keeps its last value.
        if (const auto rss = zelvora::bench::procKiB(QStringLiteral("/proc/%1/status").arg(pid), "VmRSS"))
            r.peakRssKiB = std::max(r.peakRssKiB, *rss);
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        if (r.peakRssKiB > kRunawayMemoryKiB)
            r.killed = QStringLiteral("memory over %1 MB").arg(kRunawayMemoryKiB / 1024, 0, 'f', 0);
        else if (elapsed > limitMs)
            r.killed = QStringLiteral("not done after %1 s").arg(limitMs / 1000);
        // Stacks are taken while the process is still alive, before the group is killed. gdb may
        // take up to 95 s, and that time is counted in `seconds`.
        if (!r.killed.isEmpty()) {
            stacksFromOutside(pid, r.stackFile, QStringLiteral("killed: ") + r.killed);
            zelvora::bench::killGroup(child, pid);
            break;
        }
    }
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Exit status is read only for runs that ended by themselves; a killed run keeps crashed false
    // and signal and exitCode at 0.
    if (r.killed.isEmpty()) {
        r.crashed = child.exitStatus() == QProcess::CrashExit;
        // Qt gives the signal's number as the exit code of a crash.
        r.signal = r.crashed ? child.exitCode() : 0;
        r.exitCode = r.crashed ? 0 : child.exitCode();
    }

    // A line without '=', or one starting with it, is skipped. A value may itself contain '=':
    // "failed=mutant: x=y" gives the key "failed" and the value "mutant: x=y".
    QFile out(base + QStringLiteral(".out"));
    if (out.open(QIODevice::ReadOnly))
        for (const QByteArray& raw : out.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw);
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq <= 0)
                continue;
            const QString key = line.left(eq), value = line.mid(eq + 1);
            r.said[key] = value;
            if (key == QLatin1String("failed"))
                r.failures << value;
            else if (key == QLatin1String("stall_ms") || key == QLatin1String("stall_begun"))
                r.stalls << (key == QLatin1String("stall_ms") ? value + QStringLiteral(" ms")
                                                              : QStringLiteral("over 2 s at ") + value);
            else if (key == QLatin1String("crash_signal") && !r.signal)
                r.signal = value.toInt();
        }
    // A run counts as finished only if its last stage line said "exit".
    r.finished = r.text("stage") == QLatin1String("exit");
    QFile err(base + QStringLiteral(".err"));
    if (err.open(QIODevice::ReadOnly))
        for (const QByteArray& raw : err.readAll().split('\n'))
            if (raw.contains("CRITICAL")) {
                if (r.criticals++ == 0)
                    r.firstCritical = QString::fromUtf8(raw).simplified();
            }
    // A missing file also has size 0, so both cases leave the reports with no stack link.
    if (QFileInfo(r.stackFile).size() == 0)
        r.stackFile.clear();
    // Runs last, once every field it reads has been filled in.
    judge(r);
}

QString progressLine(const Run& r)
{
    // Picks what the run amounted to. "refused" means a failure line containing "mutant:" and not
    // opened, and "played N ms" means opened, with a missing furthest_ms shown as -1. Anything
    // else shows "-".
    QString what;
    if (r.failures.filter(QStringLiteral("mutant:")).size() > 0 && r.num("opened") != 1)
        what = QStringLiteral("refused");
    else if (r.num("opened") == 1)
        what = QStringLiteral("played %1 ms").arg(r.num("furthest_ms"));
    else
        what = QStringLiteral("-");
    QStringList kinds;
    for (const auto& [kind, detail] : r.findings)
        kinds << kind.toUpper();
    // Negative field widths left-align and pad: 6 for the id, 4 for the format, 10 for the
    // operation, 60 for the description (cut to 60 first) and 16 for the outcome.
    return QStringLiteral("%1 %2 %3 %4 | %5 | %6 s %7")
        .arg(r.id, -6)
        .arg(r.format, -4)
        .arg(r.operation, -10)
        .arg(r.description.left(60), -60)
        .arg(what, -16)
        .arg(r.seconds, 0, 'f', 1)
        .arg(kinds.join(QLatin1Char(' ')));
}

// Twenty-three columns, which must stay in the same order as the cells in tsvLine.
QString tsvHeader()
{
    return QStringLiteral("id\tformat\tsource\tsubseed\toperation\tmutation\tfile\topened\tfurthest_ms\tfailed\t"
                          "crash_signal\tkilled\tstop_cpu_pct\tclose_cpu_pct\tbase_rss_anon_kb\tstop_rss_anon_kb\t"
                          "close_rss_anon_kb\tpeak_kb\tthreads_left\tgood_after\tcriticals\tseconds\tfindings\n");
}

QString tsvLine(const Run& r)
{
    QStringList kinds;
    for (const auto& [kind, detail] : r.findings)
        kinds << kind;
    // The crash_signal cell is filled only for a crash exit, so a signal known only from
    // crash_signal leaves it blank. The peak cell falls back to the parent's sample, or 0, when
    // stop_hwm_kb is missing.
    QStringList cells{r.id,
                      r.format,
                      r.source,
                      QString::number(r.subseed),
                      r.operation,
                      r.description,
                      r.file,
                      r.text("opened"),
                      r.text("furthest_ms"),
                      r.failures.join(QStringLiteral(" | ")),
                      r.crashed ? signalName(r.signal) : QString(),
                      r.killed,
                      r.text("stop_cpu_pct"),
                      r.text("close_cpu_pct"),
                      r.text("base_rss_anon_kb"),
                      r.text("stop_rss_anon_kb"),
                      r.text("close_rss_anon_kb"),
                      QString::number(std::max(r.num("stop_hwm_kb"), r.peakRssKiB), 'f', 0),
                      r.text("threads_left"),
                      r.text("good_plays"),
                      QString::number(r.criticals),
                      QString::number(r.seconds, 'f', 1),
                      kinds.join(QLatin1Char(','))};
    // Tabs inside a cell become spaces so that they cannot split it into extra columns.
    for (QString& c : cells)
        c.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
}

// Where a crash happened, from gdb's stacks: the first frames below the
// crash handler, each as its function (when it has a name) and library.
QString stackSummary(const QString& stackFile)
{
    QFile f(stackFile);
    if (stackFile.isEmpty() || !f.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(f.readAll());
    // Only the first "<signal handler called>" in the file is used; stacks taken at a kill usually
    // have none and give an empty summary.
    const qsizetype from = text.indexOf(QLatin1String("<signal handler called>"));
    if (from < 0)
        return {};
    // An example frame, "#3 0x7f in gst_foo (a=1) from /usr/lib/libgstbase-1.0.so.0", captures the
    // function gst_foo and the path. The function capture may be empty.
    static const QRegularExpression frame(
        QStringLiteral(R"(^#\d+\s+(?:0x[0-9a-f]+ in )?(\S*) \(.*\) (?:at|from) (\S+))"));
    QStringList frames;
    // Reads the frames after the handler line, and stops at the first line not starting with '#',
    // which ends that thread's backtrace.
    for (const QString& line : text.mid(from).split(QLatin1Char('\n')).mid(1)) {
        if (!line.startsWith(QLatin1Char('#')))
            break;
        const auto m = frame.match(line);
        if (!m.hasMatch())
            continue;
        // "libgstbase-1.0.so.0" becomes "libgstbase-1.0". A source position such as "foo.c:120"
        // has no ".so", so left(-1) keeps all of it.
        QString lib = QFileInfo(m.captured(2)).fileName();
        lib = lib.left(lib.indexOf(QLatin1String(".so")));
        // Unnamed frames in any library whose name begins with "libc" are left out.
        if (lib.startsWith(QLatin1String("libc")) && m.captured(1).isEmpty())
            continue;
        frames << (m.captured(1).isEmpty() ? lib : QStringLiteral("%1 (%2)").arg(m.captured(1), lib));
        // Keeps at most six frames, innermost first, joined with " < ".
        if (frames.size() >= 6)
            break;
    }
    return frames.join(QStringLiteral(" < "));
}

void writeReport(const QString& path, std::uint32_t seed, const std::vector<Run>& controls,
                 const std::vector<Run>& runs, double minutes, const QString& outDir)
{
    // The report is written from scratch each time it is called, every 20 mutants and at the end.
    // If the file cannot be opened nothing is written.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QTextStream o(&file);
    o << "# Mutant run, seed " << seed << "\n\n"
      << runs.size() << " mutants in " << QString::number(minutes, 'f', 1) << " min, "
      << QDateTime::currentDateTimeUtc().toString(Qt::ISODate) << ". Files: " << outDir << "/mutants/, logs and stacks: "
      << outDir << "/logs/, every row: " << outDir << "/results.tsv.\n\n"
      << "Play one again: `bench_mutants --replay FILE --good ORIGINAL` (FILE from the tables; ORIGINAL from "
      << outDir << "/originals/, the one named in the Source column); make the file again from its original: "
      << "`bench_mutants --remake ORIGINAL --format F --subseed N --to FILE`.\n\n"
      << "Stuck means, once the medium is stopped (and again once closed after a good file played): over "
      << kStuckCpuPct << " % of a core over 1 s, or RssAnon over " << kStuckMemoryKiB / 1024
      << " MB above the baseline; a hang is a child not done in time, a stall the main thread away from its "
         "event loop for over 2 s.\n\n";

    // One row per original, with each finding spelled out in full alongside its detail.
    o << "## Controls: the originals, unharmed\n\n"
      << "| Source | opened | furthest ms | stop CPU % | close CPU % | RssAnon base/stop/close MB | threads left | good after | findings |\n"
      << "|---|---|---|---|---|---|---|---|---|\n";
    for (const Run& r : controls) {
        QStringList kinds;
        for (const auto& [kind, detail] : r.findings)
            kinds << kind + QStringLiteral(": ") + detail;
        o << "| " << r.source << " | " << r.text("opened") << " | " << r.text("furthest_ms") << " | "
          << r.text("stop_cpu_pct") << " | " << r.text("close_cpu_pct") << " | "
          << QString::number(r.num("base_rss_anon_kb") / 1024, 'f', 0) << "/"
          << QString::number(r.num("stop_rss_anon_kb") / 1024, 'f', 0) << "/"
          << QString::number(r.num("close_rss_anon_kb") / 1024, 'f', 0) << " | " << r.text("threads_left") << " | "
          << r.text("good_plays") << " | " << kinds.join(QStringLiteral("; ")) << " |\n";
    }

    // Sets the order of the count columns and the finding sections. A kind that judge emits but
    // that is not listed here is left out of both.
    const QStringList kinds{QStringLiteral("crash"),        QStringLiteral("hang"),
                            QStringLiteral("memory-runaway"), QStringLiteral("stall"),
                            QStringLiteral("stuck-cpu"),    QStringLiteral("slow-to-settle"),
                            QStringLiteral("stuck-memory"),
                            QStringLiteral("memory-peak"),  QStringLiteral("threads-left"),
                            QStringLiteral("good-file-fails"), QStringLiteral("exit-error"),
                            QStringLiteral("incomplete"),   QStringLiteral("setup")};
    // Five fixed columns, then one for each kind, and the separator row below must match them cell
    // for cell.
    o << "\n## Counts per format\n\n| Format | mutants | played ≥ 0.5 s | opened, shorter | refused |";
    for (const QString& k : kinds)
        o << " " << k << " |";
    o << "\n|---|---|---|---|---|";
    for (qsizetype i = 0; i < kinds.size(); ++i)
        o << "---|";
    o << "\n";
    // One row per format, then an "all" row totalling every mutant.
    for (const QString& format : kFormats + QStringList{QStringLiteral("all")}) {
        int n = 0, played = 0, shorter = 0, refused = 0;
        std::map<QString, int> count;
        for (const Run& r : runs) {
            if (format != QLatin1String("all") && r.format != format)
                continue;
            ++n;
            // Opened runs are split at 500 ms. An unopened run without a "mutant:" failure is
            // counted in none of the three columns.
            if (r.num("opened") == 1)
                ++(r.num("furthest_ms") >= 500 ? played : shorter);
            else if (!r.failures.filter(QStringLiteral("mutant:")).isEmpty())
                ++refused;
            // A run counts once per kind, even with two findings of it, such as stuck-cpu at both
            // stop and close.
            std::set<QString> seen;
            for (const auto& [kind, detail] : r.findings)
                if (seen.insert(kind).second)
                    ++count[kind];
        }
        o << "| " << format << " | " << n << " | " << played << " | " << shorter << " | " << refused << " |";
        for (const QString& k : kinds)
            o << " " << count[k] << " |";
        o << "\n";
    }

    o << "\n## Findings, by kind and format\n";
    // A section is printed for each kind only if some run has that finding, with rows grouped in
    // kFormats order. There is one row per finding, so one run can appear twice in a section.
    for (const QString& kind : kinds) {
        bool header = false;
        for (const QString& format : kFormats)
            for (const Run& r : runs) {
                if (r.format != format)
                    continue;
                for (const auto& [k, detail] : r.findings) {
                    if (k != kind)
                        continue;
                    if (!header) {
                        o << "\n### " << kind << "\n\n| Id | Format | Source | Subseed | Mutation | What | Where (stack) | File |\n"
                          << "|---|---|---|---|---|---|---|---|\n";
                        header = true;
                    }
                    // The link is relative to the report's folder, which holds logs/.
                    QString where = stackSummary(r.stackFile);
                    if (!r.stackFile.isEmpty())
                        where += QStringLiteral(" [stack](logs/%1)").arg(QFileInfo(r.stackFile).fileName());
                    // '|' in a detail becomes '/' so that it does not split the Markdown table
                    // cell.
                    o << "| " << r.id << " | " << r.format << " | " << r.source << " | " << r.subseed << " | `"
                      << r.description << "` | " << QString(detail).replace(QLatin1Char('|'), QLatin1Char('/'))
                      << " | " << where << " | mutants/" << QFileInfo(r.file).fileName() << " |\n";
                }
            }
    }

    o << "\n## Why the device refused the mutants (its failure reasons), per format\n\n";
    static const QRegularExpression digits(QStringLiteral(R"(\d+)"));
    for (const QString& format : kFormats) {
        std::map<QString, int> reasons;
        for (const Run& r : runs)
            if (r.format == format)
                for (const QString& f : r.failures.filter(QStringLiteral("mutant:")))
                    ++reasons[f.mid(8).replace(digits, QStringLiteral("N")).left(140)];
        std::vector<std::pair<int, QString>> sorted;
        for (const auto& [reason, n] : reasons)
            sorted.emplace_back(n, reason);
        // Sorts by count, highest first; pairs with equal counts fall in reverse order of their
        // text. Only the top six are printed.
        std::sort(sorted.rbegin(), sorted.rend());
        o << "- **" << format << "**: ";
        QStringList parts;
        for (std::size_t i = 0; i < std::min<std::size_t>(sorted.size(), 6); ++i)
            parts << QStringLiteral("%1× “%2”").arg(sorted[i].first).arg(sorted[i].second);
        o << (parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral("; "))) << "\n";
    }

    o << "\n## GLib criticals on the children's stderr\n\n";
    // Groups mutants, not controls, by their first critical with digits masked and the text cut to
    // 200 characters, listing up to eight ids before an ellipsis.
    std::map<QString, QStringList> criticals;
    for (const Run& r : runs)
        if (r.criticals > 0)
            criticals[QString(r.firstCritical).replace(digits, QStringLiteral("N")).left(200)] << r.id;
    if (criticals.empty())
        o << "None.\n";
    for (const auto& [text, ids] : criticals)
        o << "- " << ids.size() << "× `" << text << "` (" << ids.mid(0, 8).join(QStringLiteral(", "))
          << (ids.size() > 8 ? ", …" : "") << ")\n";
}

double minutesSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count() / 60;
}

QString formatOf(const QString& file)
{
    // "A.MP3" gives "mp3", matching the lowercase names in kFormats.
    return QFileInfo(file).suffix().toLower();
}

// Sets up a private X display and sound server for the children; false
// when either did not come up.
struct Stage {
    // The sound server and the X server come up with the Stage and stay up as long as it does, so
    // it must outlive every child.
    zelvora::audio::NullAudioServer audio;
    zelvora::x11::Xvfb xvfb;
    bool ready()
    {
        if (!audio.started()) {
            std::fprintf(stderr, "bench_mutants: the sound server did not start:\n%s\n", qPrintable(audio.log()));
            return false;
        }
        if (xvfb.display().isEmpty()) {
            std::fprintf(stderr, "bench_mutants: Xvfb did not start:\n%s\n", qPrintable(xvfb.log()));
            return false;
        }
        // The children are started later with this process's environment, so they reach these
        // private servers; with WAYLAND_DISPLAY unset they use the X display.
        qputenv("PULSE_SERVER", audio.address().toLocal8Bit());
        qputenv("DISPLAY", xvfb.display().toLocal8Bit());
        qunsetenv("WAYLAND_DISPLAY");
        return true;
    }
};

// Plays one file the way a run plays a mutant. The temporary log folder is kept so the printed
// path stays valid. The return is 0 whatever was found, and 2 only if the servers did not come up.
int replay(const QString& mutant, const QString& good, int playMs, int limitMs)
{
    Stage stage;
    if (!stage.ready())
        return 2;
    QTemporaryDir logs;
    logs.setAutoRemove(false);
    Run r;
    r.id = QStringLiteral("replay");
    r.file = mutant;
    r.good = good;
    r.format = formatOf(mutant);
    runChild(r, logs.path(), playMs, limitMs);
    for (const auto& [key, value] : r.said)
        std::printf("  %s=%s\n", qPrintable(key), qPrintable(value));
    for (const QString& f : r.failures)
        std::printf("  failed: %s\n", qPrintable(f));
    // Prints "findings: none", or "findings:" followed by one line per finding.
    std::printf("findings:%s\n", r.findings.empty() ? " none" : "");
    for (const auto& [kind, detail] : r.findings)
        std::printf("  %s: %s\n", qPrintable(kind), qPrintable(detail));
    std::printf("logs in %s\n", qPrintable(logs.path()));
    if (!r.stackFile.isEmpty())
        std::printf("stacks: %s\n", qPrintable(r.stackFile));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The child: --play MUTANT GOOD STACKFILE PLAY_MS
    if (argc == 6 && std::strcmp(argv[1], "--play") == 0)
        return zelvora::mutants::playOne(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                                         QString::fromLocal8Bit(argv[4]), std::atoi(argv[5]));

    // Only the parent reaches here; a child has already returned above, its arguments handed to
    // playOne.
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Plays damaged media on the real media device and reports "
                                                    "crashes, hangs and stuck resources."));
    parser.addHelpOption();
    const QCommandLineOption seedOpt(QStringLiteral("seed"), QStringLiteral("The run's seed (default: random)."), QStringLiteral("N"));
    const QCommandLineOption countOpt(QStringLiteral("count"), QStringLiteral("Mutants to play (default 300)."), QStringLiteral("N"), QStringLiteral("300"));
    const QCommandLineOption outOpt(QStringLiteral("out"), QStringLiteral("Folder for media, logs and the report."), QStringLiteral("DIR"));
    const QCommandLineOption playOpt(QStringLiteral("play-ms"), QStringLiteral("How long each mutant plays (default 3000)."), QStringLiteral("MS"), QStringLiteral("3000"));
    const QCommandLineOption limitOpt(QStringLiteral("limit-s"), QStringLiteral("A child not done by then hangs (default 40)."), QStringLiteral("S"), QStringLiteral("40"));
    const QCommandLineOption replayOpt(QStringLiteral("replay"), QStringLiteral("Play this one file as a run plays a mutant."), QStringLiteral("FILE"));
    const QCommandLineOption goodOpt(QStringLiteral("good"), QStringLiteral("With --replay: the good file played before and after."), QStringLiteral("FILE"));
    const QCommandLineOption remakeOpt(QStringLiteral("remake"), QStringLiteral("Make a mutant again from this original."), QStringLiteral("ORIGINAL"));
    const QCommandLineOption formatOpt(QStringLiteral("format"), QStringLiteral("With --remake: the original's format."), QStringLiteral("F"));
    const QCommandLineOption subseedOpt(QStringLiteral("subseed"), QStringLiteral("With --remake: the mutant's own seed."), QStringLiteral("N"));
    const QCommandLineOption toOpt(QStringLiteral("to"), QStringLiteral("With --remake: where to write it."), QStringLiteral("FILE"));
    parser.addOptions({seedOpt, countOpt, outOpt, playOpt, limitOpt, replayOpt, goodOpt, remakeOpt, formatOpt,
                       subseedOpt, toOpt});
    parser.process(app);
    const int playMs = parser.value(playOpt).toInt();
    // toInt gives 0 for input it cannot parse; the default of 40 s becomes 40000 ms.
    const int limitMs = parser.value(limitOpt).toInt() * 1000;

    // Takes precedence over --replay and a run. It calls mutate with the original's bytes, the
    // format (by default the file's suffix) and the subseed, just as a run does. A missing
    // --subseed gives 0, and a missing --to cannot be opened, so the exit is 2.
    if (parser.isSet(remakeOpt)) {
        QFile in(parser.value(remakeOpt));
        QFile out(parser.value(toOpt));
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "bench_mutants: cannot read the original or write --to\n");
            return 2;
        }
        const QString format = parser.isSet(formatOpt) ? parser.value(formatOpt) : formatOf(in.fileName());
        const Mutant m = zelvora::mutants::mutate(in.readAll(), format, parser.value(subseedOpt).toUInt());
        out.write(m.bytes);
        std::printf("%s\n", qPrintable(m.description));
        return 0;
    }
    if (parser.isSet(replayOpt)) {
        if (!parser.isSet(goodOpt)) {
            std::fprintf(stderr, "bench_mutants: --replay needs --good\n");
            return 2;
        }
        return replay(parser.value(replayOpt), parser.value(goodOpt), playMs, limitMs);
    }

    // When no seed is given one is drawn, and it is printed below and named in the report so the
    // run can be repeated.
    const std::uint32_t seed = parser.isSet(seedOpt) ? parser.value(seedOpt).toUInt() : std::random_device{}();
    const int count = parser.value(countOpt).toInt();
    // Defaults to "mutants-SEED" in the current folder, made absolute so that the paths handed to
    // the children and written into the report are absolute.
    const QString outDir = QFileInfo(parser.isSet(outOpt) ? parser.value(outOpt)
                                                          : QStringLiteral("mutants-%1").arg(seed))
                               .absoluteFilePath();
    std::printf("bench_mutants: seed %u, %d mutants, into %s\n", seed, count, qPrintable(outDir));
    std::fflush(stdout);
    for (const char* sub : {"originals", "mutants", "logs"})
        QDir().mkpath(QDir(outDir).filePath(QLatin1String(sub)));

    // The servers are started before the media are made and before any child runs.
    Stage stage;
    if (!stage.ready())
        return 2;

    QString error;
    const auto media = zelvora::testmedia::makeAll(QDir(outDir).filePath(QStringLiteral("originals")), &error);
    if (media.empty()) {
        std::fprintf(stderr, "bench_mutants: cannot make the media: %s\n", qPrintable(error));
        return 2;
    }
    // The originals are grouped by lowercased suffix, and every format in kFormats must end up
    // with at least one.
    std::map<QString, std::vector<Source>> sources;
    for (const auto& m : media) {
        QFile f(m.file);
        if (!f.open(QIODevice::ReadOnly))
            return 2;
        sources[formatOf(m.file)].push_back({m.name, m.file, formatOf(m.file), f.readAll()});
    }
    for (const QString& format : kFormats)
        if (sources[format].empty()) {
            std::fprintf(stderr, "bench_mutants: no original of %s\n", qPrintable(format));
            return 2;
        }

    // Truncated on each run, so results from an earlier run into the same folder are lost.
    QFile tsv(QDir(outDir).filePath(QStringLiteral("results.tsv")));
    if (!tsv.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 2;
    tsv.write(tsvHeader().toUtf8());
    const QString logDir = QDir(outDir).filePath(QStringLiteral("logs"));
    const auto started = Clock::now();

    std::printf("Controls (the originals):\n");
    std::vector<Run> controls;
    // Controls run in the map's order of format names, not in kFormats order.
    for (const auto& [format, list] : sources)
        for (const Source& s : list) {
            Run r;
            r.id = QStringLiteral("C-") + s.name;
            r.control = true;
            r.format = format;
            r.source = s.name;
            r.operation = QStringLiteral("none");
            r.file = s.file;
            r.good = s.file;
            runChild(r, logDir, playMs, limitMs);
            std::printf("  %s\n", qPrintable(progressLine(r)));
            std::fflush(stdout);
            tsv.write(tsvLine(r).toUtf8());
            controls.push_back(std::move(r));
        }

    std::printf("Mutants:\n");
    const QString report = QDir(outDir).filePath(QStringLiteral("report.md"));
    // Each mutant takes two draws from the generator, first for the original and then for the
    // subseed, so the same seed and original lists give the same mutants in the same order.
    std::mt19937 master(seed);
    std::vector<Run> runs;
    for (int i = 0; i < count; ++i) {
        const QString format = kFormats[i % kFormats.size()];
        const auto& list = sources[format];
        const Source& s = list[master() % list.size()];
        Run r;
        // Zero-padded to four digits: 12 gives "0012".
        r.id = QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
        r.format = format;
        r.source = s.name;
        r.subseed = master();
        const Mutant m = zelvora::mutants::mutate(s.bytes, format, r.subseed);
        r.operation = m.operation;
        r.description = m.description;
        // The file is named id-source-operation.suffix, and each '+' in the operation is written
        // as "-more".
        r.file = QDir(outDir).filePath(QStringLiteral("mutants/%1-%2-%3.%4")
                                           .arg(r.id, s.name, QString(m.operation).replace(QLatin1Char('+'), QStringLiteral("-more")),
                                                QFileInfo(s.file).suffix()));
        QFile f(r.file);
        // A failed or short write ends the run with 2, leaving only the rows and the last periodic
        // report written so far.
        if (!f.open(QIODevice::WriteOnly) || f.write(m.bytes) != m.bytes.size()) {
            std::fprintf(stderr, "bench_mutants: cannot write %s\n", qPrintable(r.file));
            return 2;
        }
        f.close();
        r.good = s.file;
        runChild(r, logDir, playMs, limitMs);
        std::printf("  [%3d/%d] %s\n", i + 1, count, qPrintable(progressLine(r)));
        std::fflush(stdout);
        tsv.write(tsvLine(r).toUtf8());
        // Flushed after every mutant, so a run cut short keeps all its rows.
        tsv.flush();
        runs.push_back(std::move(r));
        // A run cut short still leaves a report of what it got through.
        if (runs.size() % 20 == 0)
            writeReport(report, seed, controls, runs, minutesSince(started), outDir);
    }
    const double minutes = minutesSince(started);
    // Rewrites the report once more so that it covers every mutant, including those after the last
    // multiple of 20.
    writeReport(report, seed, controls, runs, minutes, outDir);
    std::printf("bench_mutants: seed %u, %zu mutants in %.1f min; report: %s\n", seed, runs.size(), minutes,
                qPrintable(report));
    return 0;
}
