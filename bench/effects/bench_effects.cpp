// The screen-area drawings on a real X server (the DISPLAY bench/run sets):
//   spiral   CPU used by the real player, its main window shown and the
//            spiral running, over several 30 s windows;
//   squares  wall time of one whole run of the converging squares (40,000
//            lines, letting events through every few milliseconds) on a
//            shown main window in this process.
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

#include "BenchSupport.h"
#include "XScreen.h"
#include "app/Form1.h"
#include "app/Program.h"
#include "app/Services.h"
#include "common/FakeMediaDevice.h"
#include "platform/Process.h"

using namespace std::chrono_literals;
using zelvora::bench::cpuSeconds;
using zelvora::bench::median;

namespace {

constexpr double kSpiralCpuTargetPercent = 0.4;

int benchSpiral(const QString& player, const QString& display, int windows, int seconds)
{
    QTemporaryDir tmp;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("TMPDIR"), tmp.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), tmp.path());
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });

    zelvora::x11::XWatcher x(display);
    p.start(player, {});
    const qint64 pid = p.processId();
    const auto main = x.waitForMapped(
        [&](const zelvora::x11::MappedWindow& m) {
            return m.pid == pid && m.title == "ZelvoraPlayer";
        },
        20s);
    if (!main) {
        std::fprintf(stderr, "bench_effects: the player's window did not appear\n");
        p.kill();
        p.waitForFinished();
        return 2;
    }
    std::this_thread::sleep_for(2s); // past start-up's own work

    std::vector<double> percent;
    for (int i = 0; i < windows; ++i) {
        const auto c0 = cpuSeconds(pid);
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const auto c1 = cpuSeconds(pid);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!c0 || !c1) {
            std::fprintf(stderr, "bench_effects: the player ended while measured\n");
            return 2;
        }
        percent.push_back(100.0 * (*c1 - *c0) / wall);
    }
    p.kill();
    p.waitForFinished();

    const double m = median(percent);
    std::printf("spiral running, main window shown: CPU over %d s windows (%% of one core)\n", seconds);
    for (size_t i = 0; i < percent.size(); ++i)
        std::printf("  window %zu    %6.2f\n", i + 1, percent[i]);
    std::printf("  median      %6.2f\n", m);
    const bool met = m <= kSpiralCpuTargetPercent;
    std::printf("  target: median <= %.1f %% -> %s\n\n", kSpiralCpuTargetPercent, met ? "met" : "MISSED");
    return met ? 0 : 1;
}

int benchSquares(int runs)
{
    using namespace zelvora;
    QTemporaryDir folder;
    services().makeMediaDevice = [] { return std::make_unique<fakes::FakeMediaDevice>(); };
    services().programFolder = [&folder] { return folder.path(); };
    Form1& f = form1();
    f.show();
    if (!QTest::qWaitForWindowExposed(&f)) {
        std::fprintf(stderr, "bench_effects: the main window was not shown\n");
        return 2;
    }
    // Only the run draws; every tick of the timers is left out.
    f.Timer2().stop();
    f.Timer3().stop();

    std::vector<double> shownMs;
    std::vector<double> hiddenMs;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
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
    std::printf("one converging-squares run: 40,000 lines (%d runs, ms)\n", runs);
    std::printf("  %-22s %8s %8s %8s\n", "", "min", "median", "max");
    for (const auto& [name, v] : {std::pair{"window shown", shownMs}, std::pair{"window hidden", hiddenMs}}) {
        std::printf("  %-22s %8.1f %8.1f %8.1f\n", name, *std::min_element(v.begin(), v.end()),
                    median(v), *std::max_element(v.begin(), v.end()));
    }
    std::printf("\n");
    DiscardWindows();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "bench_effects: needs an X server in DISPLAY; run it through bench/run\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    // Painted the way the player paints.
    zelvora::platform::PrepareEnvironment();
    QApplication app(argc, argv);
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("CPU of the spiral and time of a squares run."));
    cli.addHelpOption();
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
    const int spiral = benchSpiral(cli.value(playerOpt), display,
                                   std::max(1, cli.value(windowsOpt).toInt()),
                                   std::max(1, cli.value(secondsOpt).toInt()));
    std::fflush(stdout);
    const int squares = benchSquares(std::max(1, cli.value(runsOpt).toInt()));
    std::fflush(stdout);
    return std::max(spiral, squares);
}
