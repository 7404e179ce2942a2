// Measures the player from outside, the way a user meets it:
//   start-up  time from starting the executable to its main window being
//             mapped on the X server, over many fresh starts;
//   memory    resident and proportional set size while it plays an mp3.
// It runs on a private Xvfb unless --display names a bare X server (one with
// no window manager, whose frames would hide the player's own map).
//
// Exit status: 0 all measured and within target, 1 measured but a target
// missed, 2 could not measure.
#include <signal.h>
#include <sys/prctl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "BenchSupport.h"
#include "XScreen.h"

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using zelvora::bench::percentile;
using zelvora::bench::procKiB;

namespace {

constexpr double kStartupTargetMs = 80.0;
constexpr double kRssTargetMiB = 60.0;
const char* const kMainTitle = "ZelvoraPlayer";

void killWithUs()
{
    // Nothing we start may outlive the bench, even if it is killed.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

void stop(QProcess& p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.kill();
    p.waitForFinished(10000);
}

using zelvora::x11::MappedWindow;
using zelvora::x11::XWatcher;

// The moment `p`'s main window was mapped, or nothing after `timeout`. The
// watcher reads the clock as soon as the map arrives, before it asks the
// window anything.
std::optional<Clock::time_point> waitForMainWindow(XWatcher& x, const QProcess& p,
                                                   std::chrono::milliseconds timeout)
{
    const qint64 pid = p.processId();
    const auto w = x.waitForMapped(
        [&](const MappedWindow& m) { return m.pid == pid && m.title == kMainTitle; }, timeout);
    if (!w)
        return std::nullopt;
    return w->seenAt;
}

struct Bench {
    QString player;
    QString display;
    QString scratch; // private folder for the players' temporary folders and the mp3

    // A fresh, empty TMPDIR and runtime folder per start: no lock is left
    // from the previous round, so every start is a first instance.
    void startPlayer(QProcess& p, const QString& tmp, const QStringList& args) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("TMPDIR"), tmp);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), tmp);
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        p.setProcessEnvironment(env);
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        p.setChildProcessModifier(killWithUs);
        p.start(player, args);
    }
};

// Returns 0, 1 or 2 as the exit status.
int benchStartup(const Bench& b, XWatcher& x, int runs)
{
    std::vector<double> ms;
    for (int i = -1; i < runs; ++i) { // round -1 warms the page cache; not counted
        QTemporaryDir tmp(QDir(b.scratch).filePath(QStringLiteral("tmp-XXXXXX")));
        QProcess p;
        x.forgetMapped();
        const auto t0 = Clock::now();
        b.startPlayer(p, tmp.path(), {});
        const auto mapped = waitForMainWindow(x, p, 10s);
        stop(p);
        if (!mapped) {
            std::fprintf(stderr, "bench_startup: the main window did not appear within 10 s\n");
            return 2;
        }
        if (i >= 0)
            ms.push_back(std::chrono::duration<double, std::milli>(*mapped - t0).count());
    }
    const double median = percentile(ms, 0.5);
    std::printf("start-up to main window mapped (%d runs)\n", runs);
    std::printf("  %-10s %10s\n", "", "ms");
    std::printf("  %-10s %10.1f\n", "min", *std::min_element(ms.begin(), ms.end()));
    std::printf("  %-10s %10.1f\n", "median", median);
    std::printf("  %-10s %10.1f\n", "p90", percentile(ms, 0.9));
    std::printf("  %-10s %10.1f\n", "max", *std::max_element(ms.begin(), ms.end()));
    const bool met = median < kStartupTargetMs;
    std::printf("  target: median < %.0f ms -> %s\n\n", kStartupTargetMs, met ? "met" : "MISSED");
    return met ? 0 : 1;
}

// Whether the process has mapped a GStreamer plugin that decodes mp3: a hint
// that the device really plays, since the numbers mean little otherwise.
bool mp3DecoderLoaded(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray maps = f.readAll();
    return maps.contains("libgstmpg123") || maps.contains("libgstlibav") || maps.contains("libgstmad");
}

bool makeMp3(const QString& path, int seconds)
{
    // A typical song file: 44.1 kHz stereo at a constant 128 kbit/s, with
    // 2048 samples per buffer.
    const int buffers = seconds * 44100 / 2048 + 1;
    const QString pipeline = QStringLiteral(
        "audiotestsrc wave=sine num-buffers=%1 samplesperbuffer=2048 ! audioconvert ! "
        "audio/x-raw,rate=44100,channels=2 ! lamemp3enc target=bitrate bitrate=128 cbr=true ! "
        "filesink location=%2").arg(buffers).arg(path);
    QProcess gst;
    gst.setChildProcessModifier(killWithUs);
    gst.setStandardOutputFile(QProcess::nullDevice());
    gst.start(QStringLiteral("gst-launch-1.0"),
              QStringList{QStringLiteral("-q")} + pipeline.split(QLatin1Char(' ')));
    if (!gst.waitForFinished(60000)) {
        stop(gst);
        return false;
    }
    return gst.exitStatus() == QProcess::NormalExit && gst.exitCode() == 0 && QFileInfo::exists(path);
}

struct Memory {
    double rss = 0, hwm = 0, pss = 0; // KiB
    int threads = 0;
    bool decoder = false;
};

std::optional<Memory> measureMemory(const Bench& b, XWatcher& x, const QStringList& args, int settleSeconds)
{
    QTemporaryDir tmp(QDir(b.scratch).filePath(QStringLiteral("tmp-XXXXXX")));
    QProcess p;
    x.forgetMapped();
    b.startPlayer(p, tmp.path(), args);
    if (!waitForMainWindow(x, p, 10s)) {
        stop(p);
        return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::seconds(settleSeconds));
    const qint64 pid = p.processId();
    const QString proc = QStringLiteral("/proc/%1/").arg(pid);
    Memory m;
    const auto rss = procKiB(proc + QStringLiteral("status"), "VmRSS");
    const auto hwm = procKiB(proc + QStringLiteral("status"), "VmHWM");
    const auto pss = procKiB(proc + QStringLiteral("smaps_rollup"), "Pss");
    const auto threads = procKiB(proc + QStringLiteral("status"), "Threads");
    m.decoder = mp3DecoderLoaded(pid);
    stop(p);
    // An ended child is a zombie, whose status has no VmRSS.
    if (!rss || !pss) {
        std::fprintf(stderr, "bench_startup: the player ended before its memory could be read\n");
        return std::nullopt;
    }
    m.rss = *rss;
    m.hwm = hwm.value_or(0);
    m.pss = *pss;
    m.threads = int(threads.value_or(0));
    return m;
}

int benchMemory(const Bench& b, XWatcher& x, int mp3Seconds, int settleSeconds)
{
    const QString mp3 = QDir(b.scratch).filePath(QStringLiteral("tone.mp3"));
    if (!makeMp3(mp3, mp3Seconds)) {
        std::fprintf(stderr, "bench_startup: could not make the mp3 with gst-launch-1.0\n");
        return 2;
    }
    const auto idle = measureMemory(b, x, {}, settleSeconds);
    const auto playing = measureMemory(b, x, {mp3}, settleSeconds);
    if (!idle || !playing)
        return 2;
    auto mib = [](double kib) { return kib / 1024.0; };
    std::printf("memory after %d s (MiB)\n", settleSeconds);
    std::printf("  %-22s %8s %8s %8s %8s\n", "", "VmRSS", "VmHWM", "Pss", "threads");
    std::printf("  %-22s %8.1f %8.1f %8.1f %8d\n", "idle, no medium", mib(idle->rss), mib(idle->hwm),
                mib(idle->pss), idle->threads);
    std::printf("  %-22s %8.1f %8.1f %8.1f %8d\n", "playing a 20 s mp3", mib(playing->rss),
                mib(playing->hwm), mib(playing->pss), playing->threads);
    if (!playing->decoder)
        std::printf("  note: no mp3 decoder was loaded, so the device did not really play\n");
    const bool met = mib(playing->rss) < kRssTargetMiB;
    std::printf("  target: VmRSS while playing < %.0f MiB -> %s\n\n", kRssTargetMiB, met ? "met" : "MISSED");
    return met ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Start-up time and memory of the player."));
    cli.addHelpOption();
    const QCommandLineOption playerOpt(QStringLiteral("player"), QStringLiteral("Player executable."),
                                       QStringLiteral("path"), QStringLiteral(ZELVORA_PLAYER));
    const QCommandLineOption displayOpt(QStringLiteral("display"),
                                        QStringLiteral("Use this bare X server instead of a private Xvfb."),
                                        QStringLiteral(":N"));
    const QCommandLineOption runsOpt(QStringLiteral("runs"), QStringLiteral("Timed starts."),
                                     QStringLiteral("n"), QStringLiteral("30"));
    const QCommandLineOption settleOpt(QStringLiteral("settle"),
                                       QStringLiteral("Seconds to play before reading memory."),
                                       QStringLiteral("s"), QStringLiteral("5"));
    const QCommandLineOption skipMemOpt(QStringLiteral("no-memory"), QStringLiteral("Time start-up only."));
    cli.addOptions({playerOpt, displayOpt, runsOpt, settleOpt, skipMemOpt});
    cli.process(app);

    Bench b;
    b.player = cli.value(playerOpt);
    const int runs = std::max(1, cli.value(runsOpt).toInt());
    const int settle = std::max(1, cli.value(settleOpt).toInt());

    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        std::fprintf(stderr, "bench_startup: no scratch folder\n");
        return 2;
    }
    b.scratch = scratch.path();

    std::optional<zelvora::x11::Xvfb> xvfb;
    b.display = cli.value(displayOpt);
    if (b.display.isEmpty()) {
        xvfb.emplace();
        if (xvfb->display().isEmpty()) {
            std::fprintf(stderr, "bench_startup: Xvfb did not start\n");
            return 2;
        }
        b.display = xvfb->display();
    }
    XWatcher x(b.display);
    if (!x.connected()) {
        std::fprintf(stderr, "bench_startup: cannot connect to %s\n", qPrintable(b.display));
        return 2;
    }

    std::printf("player %s on display %s\n\n", qPrintable(b.player), qPrintable(b.display));
    std::fflush(stdout);
    const int startup = benchStartup(b, x, runs);
    std::fflush(stdout);
    const int memory = cli.isSet(skipMemOpt) ? 0 : benchMemory(b, x, 20, settle);
    return std::max(startup, memory);
}
