// Measures the player from outside, the way a user meets it:
//   start-up  time from starting the executable to its main window being
//             mapped on the X server, over many fresh starts. They are warm
//             starts: a first, uncounted start has filled the page cache
//             (and scripts/setup has built GStreamer's plugin registry);
//             that first start is shown apart, for reference;
//   memory    resident and proportional set size while it plays an mp3 into
//             a private sound server with a null output, so that the sound
//             output's cost is in it. It counts only when the player has an
//             mp3 decoder loaded and a stream running on that server.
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
#include <QProcess>
#include <QTemporaryDir>

#include "BenchSupport.h"
#include "NullAudio.h"
#include "XScreen.h"

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using zelvora::bench::percentile;
using zelvora::bench::procKiB;
using zelvora::bench::Verdicts;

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
    QString pulseServer;
    QString scratch; // private folder for the players' temporary folders and the mp3

    void startPlayer(QProcess& p, const QString& tmp, const QStringList& args) const
    {
        p.setProcessEnvironment(zelvora::bench::playerEnvironment(display, pulseServer, tmp));
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        p.setChildProcessModifier(killWithUs);
        p.start(player, args);
    }
};

void benchStartup(const Bench& b, XWatcher& x, int runs, Verdicts& v, Verdicts::Id target)
{
    std::vector<double> ms;
    double first = 0;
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
            v.notMeasured(target, QStringLiteral("the main window did not appear within 10 s"));
            return;
        }
        const double took = std::chrono::duration<double, std::milli>(*mapped - t0).count();
        if (i >= 0)
            ms.push_back(took);
        else
            first = took;
    }
    const double median = percentile(ms, 0.5);
    std::printf("start-up to main window mapped\n");
    std::printf("  first start, page cache as found (not counted): %.1f ms\n", first);
    std::printf("  warm starts (%d runs):\n", runs);
    std::printf("  %-10s %10s\n", "", "ms");
    std::printf("  %-10s %10.1f\n", "min", *std::min_element(ms.begin(), ms.end()));
    std::printf("  %-10s %10.1f\n", "median", median);
    std::printf("  %-10s %10.1f\n", "p90", percentile(ms, 0.9));
    std::printf("  %-10s %10.1f\n", "max", *std::max_element(ms.begin(), ms.end()));
    v.atMost(target, median);
    std::printf("\n");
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

struct Memory {
    double rss = 0, hwm = 0, pss = 0; // KiB
    int threads = 0;
    bool decoder = false;
    bool streaming = false; // a stream of it running on the sound server
};

std::optional<Memory> measureMemory(const Bench& b, XWatcher& x, zelvora::audio::NullAudioServer& audio,
                                    const QStringList& args, int settleSeconds)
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
    for (const auto& stream : audio.streamsOf(pid))
        m.streaming = m.streaming || !stream.corked;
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

void benchMemory(const Bench& b, XWatcher& x, zelvora::audio::NullAudioServer& audio, int mp3Seconds,
                 int settleSeconds, Verdicts& v, Verdicts::Id target)
{
    const QString mp3 = QDir(b.scratch).filePath(QStringLiteral("tone.mp3"));
    if (const QString e = zelvora::bench::makeToneMp3(mp3, mp3Seconds); !e.isEmpty()) {
        std::fprintf(stderr, "bench_startup: could not make the mp3: %s\n", qPrintable(e));
        v.notMeasured(target, QStringLiteral("no mp3"));
        return;
    }
    const auto idle = measureMemory(b, x, audio, {}, settleSeconds);
    const auto playing = measureMemory(b, x, audio, {mp3}, settleSeconds);
    if (!idle || !playing) {
        v.notMeasured(target, QStringLiteral("the player did not show or ended early"));
        return;
    }
    auto mib = [](double kib) { return kib / 1024.0; };
    std::printf("memory after %d s (MiB)\n", settleSeconds);
    std::printf("  %-22s %8s %8s %8s %8s\n", "", "VmRSS", "VmHWM", "Pss", "threads");
    std::printf("  %-22s %8.1f %8.1f %8.1f %8d\n", "idle, no medium", mib(idle->rss), mib(idle->hwm),
                mib(idle->pss), idle->threads);
    std::printf("  %-22s %8.1f %8.1f %8.1f %8d\n", "playing a 20 s mp3", mib(playing->rss),
                mib(playing->hwm), mib(playing->pss), playing->threads);
    std::printf("\n");
    if (!playing->decoder)
        v.notMeasured(target, QStringLiteral("no mp3 decoder was loaded: it did not play"));
    else if (!playing->streaming)
        v.notMeasured(target, QStringLiteral("no stream of it ran on the sound server: it did not play there"));
    else
        v.atMost(target, mib(playing->rss));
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

    Verdicts v;
    const auto startupTarget = v.expect(
        QStringLiteral("start-up to main window mapped, warm, median of %1").arg(runs),
        Verdicts::Ceiling{kStartupTargetMs, 1, "ms", true});
    const bool memory = !cli.isSet(skipMemOpt);
    const Verdicts::Id memoryTarget =
        memory ? v.expect(QStringLiteral("VmRSS after %1 s playing an mp3 into the sound server").arg(settle),
                          Verdicts::Ceiling{kRssTargetMiB, 1, "MiB", true})
               : 0;

    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        std::fprintf(stderr, "bench_startup: no scratch folder\n");
        return v.finish(QStringLiteral("no scratch folder"));
    }
    b.scratch = scratch.path();

    std::optional<zelvora::x11::Xvfb> xvfb;
    b.display = cli.value(displayOpt);
    if (b.display.isEmpty()) {
        xvfb.emplace();
        if (xvfb->display().isEmpty()) {
            std::fprintf(stderr, "bench_startup: Xvfb did not start\n");
            return v.finish(QStringLiteral("no X server"));
        }
        b.display = xvfb->display();
    }
    XWatcher x(b.display);
    if (!x.connected()) {
        std::fprintf(stderr, "bench_startup: cannot connect to %s\n", qPrintable(b.display));
        return v.finish(QStringLiteral("no X server"));
    }
    // Started with or without a medium, the player warms its engine up
    // against the sound server it finds; it finds this one.
    zelvora::audio::NullAudioServer audio;
    if (!audio.started()) {
        std::fprintf(stderr, "bench_startup: the sound server did not start:\n%s\n", qPrintable(audio.log()));
        return v.finish(QStringLiteral("no sound server"));
    }
    b.pulseServer = audio.address();

    std::printf("player %s on display %s, sound server %s\n\n", qPrintable(b.player), qPrintable(b.display),
                qPrintable(b.pulseServer));
    std::fflush(stdout);
    benchStartup(b, x, runs, v, startupTarget);
    std::fflush(stdout);
    if (memory)
        benchMemory(b, x, audio, 20, settle, v, memoryTarget);
    return v.finish();
}
