// The screen-area drawings on a real X server (the DISPLAY bench/run sets):
//   spiral   CPU used by the real player, its main window shown and the
//            spiral running, over several 30 s windows; the player finds a
//            private null-output sound server, as it would find a real one;
//   squares  wall time of one whole run of the converging squares (40,000
//            lines, letting events through every few milliseconds) on a
//            shown main window in this process, run after run (warm); for
//            reference, with no target.
//
// Exit status: 0 all measured and within target, 1 measured but a target
// missed, 2 could not measure.
#include <signal.h>
#include <sys/prctl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/DesktopServices.h"
#include "app/Form1.h"
#include "app/Program.h"
#include "base/Services.h"
#include "BenchSupport.h"
#include "common/FakeMediaDevice.h"
#include "NullAudio.h"
#include "platform/Process.h"
#include "XScreen.h"

using namespace std::chrono_literals;
using zelvora::bench::cpuSeconds;
using zelvora::bench::median;
using zelvora::bench::Verdicts;

namespace {

// The ceiling for the player's median CPU, in percent of one core; main reports it to two
// decimals.
constexpr double kSpiralCpuTargetPercent = 0.4;

// Runs the real player against a private sound server, waits for its main window, then measures
// its CPU over `windows` stretches of `seconds` each. The median goes to `target`. Any failure
// marks the target as not measured and returns early.
void benchSpiral(const QString& player, const QString& display, int windows, int seconds, Verdicts& v,
                 Verdicts::Id target)
{
    zelvora::audio::NullAudioServer audio;
    if (!audio.started()) {
        std::fprintf(stderr, "bench_effects: the sound server did not start:\n%s\n", qPrintable(audio.log()));
        v.notMeasured(target, QStringLiteral("no sound server"));
        return;
    }
    // Locals are destroyed in reverse order, so the process object goes before the temporary
    // folder and the sound server it uses.
    QTemporaryDir tmp;
    QProcess p;
    p.setProcessEnvironment(zelvora::bench::playerEnvironment(display, audio.address(), tmp.path()));
    // Sending output to the null device keeps anything from piling up in unread pipes during long
    // windows.
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    // SIGKILL reaches the player when the thread that started it ends, so a bench that dies leaves
    // no player behind.
    p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });

    // Created before the start, so it is already watching when the player maps its window.
    zelvora::x11::XWatcher x(display);
    p.start(player, {});
    const qint64 pid = p.processId();
    const auto main = x.waitForMapped(
        [&](const zelvora::x11::MappedWindow& m) {
            // Matching the pid as well as the title skips windows of other programs on the same
            // display.
            return m.pid == pid && m.title == "ZelvoraPlayer";
        },
        20s);
    if (!main) {
        std::fprintf(stderr, "bench_effects: the player's window did not appear\n");
        p.kill();
        p.waitForFinished();
        v.notMeasured(target, QStringLiteral("the player's window did not appear"));
        return;
    }
    std::this_thread::sleep_for(2s); // past start-up's own work

    std::vector<double> percent;
    for (int i = 0; i < windows; ++i) {
        const auto c0 = cpuSeconds(pid);
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const auto c1 = cpuSeconds(pid);
        // Dividing by the measured wall time rather than `seconds` keeps the figure right when the
        // sleep overruns. For example, 0.06 s of CPU over 30 s gives 0.2%.
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // An empty reading means the process is gone.
        if (!c0 || !c1) {
            std::fprintf(stderr, "bench_effects: the player ended while measured\n");
            v.notMeasured(target, QStringLiteral("the player ended while measured"));
            return;
        }
        percent.push_back(100.0 * (*c1 - *c0) / wall);
    }
    p.kill();
    p.waitForFinished();

    // With the default three windows, this is the middle value.
    const double m = median(percent);
    std::printf("spiral running, main window shown: CPU over %d s windows (%% of one core)\n", seconds);
    for (size_t i = 0; i < percent.size(); ++i)
        std::printf("  window %zu    %6.2f\n", i + 1, percent[i]);
    std::printf("  median      %6.2f\n\n", m);
    v.atMost(target, m);
}

// Times whole squares runs on the main window in this process: first shown, then hidden. Only the
// shown median is judged, as a reference figure; the hidden runs are only printed.
void benchSquares(int runs, Verdicts& v, Verdicts::Id figure)
{
    using namespace zelvora;
    QTemporaryDir folder;
    InstallDesktopServices();
    // A fake media device keeps GStreamer out of this process, so the times cover drawing alone.
    mediaDeviceMaker() = [] { return std::make_unique<fakes::FakeMediaDevice>(); };
    // The program folder is the temporary folder while the bench runs.
    services().programFolder = [&folder] { return folder.path(); };
    Form1& f = form1();
    f.show();
    // A window that is not exposed would not paint, and the times would not measure drawing.
    if (!QTest::qWaitForWindowExposed(&f)) {
        std::fprintf(stderr, "bench_effects: the main window was not shown\n");
        v.notMeasured(figure, QStringLiteral("the main window was not shown"));
        return;
    }
    // Only the run draws; every tick of the timers is left out.
    f.Timer2().stop();
    f.Timer3().stop();

    std::vector<double> shownMs;
    std::vector<double> hiddenMs;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        // Each call performs one whole run; nanoseconds divided by 1e6 give milliseconds.
        f.squaresTick();
        shownMs.push_back(t.nsecsElapsed() / 1e6);
    }
    f.hide();
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f.squaresTick();
        hiddenMs.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("one converging-squares run: 40,000 lines (%d runs in one process, ms)\n", runs);
    std::printf("  %-22s %8s %8s %8s\n", "", "min", "median", "max");
    for (const auto& [name, v] : {std::pair{"window shown", shownMs}, std::pair{"window hidden", hiddenMs}}) {
        std::printf("  %-22s %8.1f %8.1f %8.1f\n", name, *std::min_element(v.begin(), v.end()),
                    median(v), *std::max_element(v.begin(), v.end()));
    }
    std::printf("\n");
    v.judge(figure, zelvora::bench::amount(median(shownMs), 1, "ms"), true);
    DiscardWindows();
}

} // namespace

int main(int argc, char** argv)
{
    Verdicts v;
    const auto spiral = v.expect(QStringLiteral("spiral running, window shown: player CPU, median"),
                                 Verdicts::Ceiling{kSpiralCpuTargetPercent, 2, "% of a core"});
    const auto squares = v.reference(QStringLiteral("one squares run, window shown, warm, median"));
    // Checked before QApplication exists, because with the xcb platform it cannot start without a
    // display.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "bench_effects: needs an X server in DISPLAY; run it through bench/run\n");
        return v.finish(QStringLiteral("no X server in DISPLAY"));
    }
    // Forces drawing through the X server, not an offscreen or other platform.
    qputenv("QT_QPA_PLATFORM", "xcb");
    // Painted the way the player paints.
    zelvora::platform::PrepareEnvironment();
    QApplication app(argc, argv);
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("CPU of the spiral and time of a squares run."));
    cli.addHelpOption();
    // The default path is the player built with the bench, through ZELVORA_PLAYER.
    const QCommandLineOption playerOpt(QStringLiteral("player"), QStringLiteral("Player executable."),
                                       QStringLiteral("path"), QStringLiteral(ZELVORA_PLAYER));
    const QCommandLineOption windowsOpt(QStringLiteral("windows"),
                                        QStringLiteral("How many CPU windows to measure."),
                                        QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption secondsOpt(QStringLiteral("seconds"),
                                        QStringLiteral("Length of each CPU window."),
                                        QStringLiteral("s"), QStringLiteral("30"));
    const QCommandLineOption runsOpt(QStringLiteral("runs"), QStringLiteral("Timed squares runs."),
                                     QStringLiteral("n"), QStringLiteral("5"));
    cli.addOptions({playerOpt, windowsOpt, secondsOpt, runsOpt});
    cli.process(app);

    const QString display = qEnvironmentVariable("DISPLAY");
    std::printf("display %s\n\n", qPrintable(display));
    std::fflush(stdout);
    // max(1, ...) turns 0 or a non-number, both of which toInt reads as 0, into 1.
    benchSpiral(cli.value(playerOpt), display, std::max(1, cli.value(windowsOpt).toInt()),
                std::max(1, cli.value(secondsOpt).toInt()), v, spiral);
    // Flushed so the spiral table appears before the squares runs begin.
    std::fflush(stdout);
    benchSquares(std::max(1, cli.value(runsOpt).toInt()), v, squares);
    std::fflush(stdout);
    // Gives 0, 1 or 2 as described at the top.
    return v.finish();
}
