#include "PlayOne.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMetaEnum>
#include <QTimer>

#include "platform/GstMediaDevice.h"

namespace zelvora::mutants {

namespace {

using Clock = std::chrono::steady_clock;

// --- Reporting ---------------------------------------------------------------

std::mutex printing;

void say(const QString& key, const QString& value)
{
    QString v = value;
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::lock_guard lock(printing);
    std::printf("%s=%s\n", qPrintable(key), qPrintable(v));
    std::fflush(stdout);
}

void say(const QString& key, double value) { say(key, QString::number(value, 'f', 1)); }

// --- Stacks by gdb, attached to this very process ---------------------------

// Everything the crash handler needs, made before any crash: it may only
// call what is safe in a signal handler.
char gdbPath[] = "/usr/bin/gdb";
char pidText[24];
char stackPath[PATH_MAX];
char* gdbArgs[] = {const_cast<char*>("gdb"), const_cast<char*>("-p"), pidText, const_cast<char*>("-batch"),
                   const_cast<char*>("-nx"), const_cast<char*>("-ex"), const_cast<char*>("info threads"),
                   const_cast<char*>("-ex"), const_cast<char*>("thread apply all bt 40"), nullptr};

// Appends every thread's stack to the stack file; safe in a signal handler.
void writeStacks(const char* heading)
{
    const int fd = ::open(stackPath, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0)
        return;
    (void)!::write(fd, "=== ", 4);
    (void)!::write(fd, heading, std::strlen(heading));
    (void)!::write(fd, "\n", 1);
    // vfork, not fork: fork takes malloc's locks first, and a crash found
    // by malloc itself (a corrupted heap) holds them, which would leave the
    // handler waiting for good.
    const pid_t child = ::vfork();
    if (child == 0) {
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::execv(gdbPath, gdbArgs);
        ::_exit(127);
    }
    ::close(fd);
    if (child > 0)
        ::waitpid(child, nullptr, 0);
}

std::atomic<qint64> lastBeatMs{0};
std::atomic<const char*> stageNow{"start"};

qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

// Stacks of a process that goes on afterwards. gdb stops every thread while
// it reads them, the main thread too, for seconds: that pause is ours, not a
// stall of the device's, and the heartbeat is told to leave it out.
std::mutex dumpingOne;
std::atomic<int> dumpsDone{0};
std::atomic<bool> dumping{false};

void stacksWhileRunning(const char* heading)
{
    std::lock_guard lock(dumpingOne);
    dumping = true;
    writeStacks(heading);
    lastBeatMs = nowMs();
    ++dumpsDone;
    dumping = false;
}

void onCrash(int sig)
{
    char line[48] = "crash_signal=";
    char digits[8];
    int n = 0;
    for (int s = sig; s > 0 || n == 0; s /= 10)
        digits[n++] = char('0' + s % 10);
    std::size_t len = std::strlen(line);
    while (n > 0)
        line[len++] = digits[--n];
    line[len++] = '\n';
    (void)!::write(1, line, len);
    writeStacks("crash");
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void catchCrashes(const QString& stackFile)
{
    std::snprintf(pidText, sizeof pidText, "%d", int(::getpid()));
    std::snprintf(stackPath, sizeof stackPath, "%s", QFile::encodeName(stackFile).constData());
    // Where Yama is on, a process may only be traced by its ancestors; gdb
    // is our child, so say it may.
    ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY);
    // A stack overflow (a demuxer recursing without end) leaves no stack
    // for the handler but this one.
    static char altStack[256 * 1024];
    stack_t ss{};
    ss.ss_sp = altStack;
    ss.ss_size = sizeof altStack;
    ::sigaltstack(&ss, nullptr);
    struct sigaction sa{};
    sa.sa_handler = onCrash;
    sa.sa_flags = SA_ONSTACK | SA_RESETHAND;
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP})
        ::sigaction(sig, &sa, nullptr);
}

// --- /proc readings ----------------------------------------------------------

double statusKiB(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).simplified().split(' ').value(0).toDouble();
    return -1;
}

// Time a thread has spent on a CPU, in nanoseconds (from its schedstat,
// finer than the clock ticks of its stat).
qint64 threadCpuNs(const QString& tid)
{
    QFile f(QStringLiteral("/proc/self/task/%1/schedstat").arg(tid));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').value(0).toLongLong() : 0;
}

// The whole process's, threads that have ended included.
qint64 processCpuNs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

QString threadName(const QString& tid)
{
    QFile f(QStringLiteral("/proc/self/task/%1/comm").arg(tid));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll().trimmed()) : QString();
}

QStringList threadIds() { return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot); }

std::multiset<QString> threadNames()
{
    std::multiset<QString> names;
    for (const QString& tid : threadIds())
        names.insert(threadName(tid));
    return names;
}

// Forgets the peak resident size so far: VmHWM counts from here.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// --- The event loop, and how long the main thread was away from it -----------


void stage(const char* name)
{
    stageNow = name;
    say(QStringLiteral("stage"), QString::fromLatin1(name));
}

// Runs the event loop until `done` or `ms` have passed; whether `done`.
template <typename Pred>
bool runUntil(Pred done, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void runFor(int ms)
{
    runUntil([] { return false; }, ms);
}

// Watches the main thread's heartbeat from a thread of its own: a main
// thread away from its event loop for over 2 s is a hang the user sees as a
// frozen window. The first such stall also takes every thread's stack.
class Watcher {
public:
    Watcher()
        : thread_([this] {
              std::unique_lock lock(mutex_);
              bool stacked = false;
              int dumpsSeen = dumpsDone;
              while (!woken_.wait_for(lock, std::chrono::milliseconds(100), [this] { return done_; })) {
                  if (dumping || dumpsSeen != dumpsDone) {
                      dumpsSeen = dumpsDone;
                      continue;
                  }
                  const qint64 gap = nowMs() - lastBeatMs;
                  if (gap > 2000 && !stacked) {
                      stacked = true;
                      say(QStringLiteral("stall_begun"), QString::fromLatin1(stageNow.load()));
                      stacksWhileRunning("main thread away from its event loop for over 2 s");
                  }
              }
          })
    {
    }
    ~Watcher()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        woken_.notify_one();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable woken_;
    bool done_ = false;
    std::thread thread_;
};

// CPU use of the whole process over `ms` of an idle event loop, in percent
// of one core, and the thread that used most.
double idleCpu(int ms, QString* busiest)
{
    std::map<QString, qint64> before;
    for (const QString& tid : threadIds())
        before[tid] = threadCpuNs(tid);
    const qint64 startNs = processCpuNs();
    const auto start = Clock::now();
    runFor(ms);
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    qint64 topNs = 0;
    for (const QString& tid : threadIds()) {
        const qint64 used = threadCpuNs(tid) - before[tid];
        if (used > topNs) {
            topNs = used;
            *busiest = QStringLiteral("%1 (%2%)").arg(threadName(tid)).arg(100.0 * double(topNs) / ns, 0, 'f', 2);
        }
    }
    return 100.0 * double(processCpuNs() - startNs) / ns;
}

// The CPU used over the second after `prefix`; when that is over 2 %, the
// stacks, and 2 s more, which tell a medium still settling (a seek back
// from far away takes a MIDI synthesizer a second) from one stuck for good.
void measureIdleCpu(const QString& prefix, int ms)
{
    QString busiest;
    const double pct = idleCpu(ms, &busiest);
    say(prefix + QStringLiteral("_cpu_pct"), QString::number(pct, 'f', 2));
    say(prefix + QStringLiteral("_busiest_thread"), busiest);
    if (pct <= 2.0)
        return;
    stacksWhileRunning(qPrintable(QStringLiteral("CPU still in use after %1: %2% of a core").arg(prefix).arg(pct)));
    const double later = idleCpu(2000, &busiest);
    say(prefix + QStringLiteral("_cpu_later_pct"), QString::number(later, 'f', 2));
    say(prefix + QStringLiteral("_busiest_thread_later"), busiest);
}

void sayMemory(const QString& prefix)
{
    say(prefix + QStringLiteral("_rss_kb"), statusKiB("VmRSS"));
    say(prefix + QStringLiteral("_rss_anon_kb"), statusKiB("RssAnon"));
    say(prefix + QStringLiteral("_hwm_kb"), statusKiB("VmHWM"));
    say(prefix + QStringLiteral("_threads"), double(threadIds().size()));
}

} // namespace

int playOne(int argc, char** argv, const QString& mutant, const QString& good, const QString& stackFile,
            int playMs)
{
    catchCrashes(stackFile);
    QCoreApplication app(argc, argv);
    lastBeatMs = nowMs();
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [dumpsSeen = 0]() mutable {
        const qint64 now = nowMs();
        const qint64 gap = now - lastBeatMs.exchange(now);
        const bool paused = dumpsSeen != dumpsDone;
        dumpsSeen = dumpsDone;
        if (gap > 2000 && !paused)
            say(QStringLiteral("stall_ms"), QStringLiteral("%1 at %2").arg(gap).arg(QLatin1String(stageNow.load())));
    });
    beat.start(100);
    Watcher watcher;

    using State = zelvora::MediaDevice::State;
    zelvora::platform::GstMediaDevice device;
    QString failure;
    QObject::connect(&device, &zelvora::MediaDevice::failed, [&failure](const QString& reason) {
        failure = reason;
        say(QStringLiteral("failed"), QStringLiteral("%1: %2").arg(QLatin1String(stageNow.load()), reason));
    });
    // Plays `file` until its position passes 300 ms; whether it did.
    const auto playGood = [&] {
        failure.clear();
        device.open(good);
        device.play();
        return runUntil([&] { return device.position() > 300 || !failure.isEmpty(); }, 6000)
            && failure.isEmpty();
    };

    stage("warm-up");
    say(QStringLiteral("warm_plays"), playGood() ? 1 : 0);
    device.close();
    runFor(300);
    const std::multiset<QString> baseThreads = threadNames();
    sayMemory(QStringLiteral("base"));
    resetPeak();

    stage("mutant");
    failure.clear();
    device.open(mutant);
    device.play();
    // The open resolves within the device's own time limit, or fails.
    const auto opened = Clock::now();
    const bool resolved = runUntil([&] { return device.state() != State::Opening; }, 8000);
    say(QStringLiteral("open_ms"), double(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - opened).count()));
    say(QStringLiteral("open_resolved"), resolved ? 1 : 0);
    say(QStringLiteral("opened"), device.isOpen() ? 1 : 0);
    say(QStringLiteral("length_ms"), double(device.length()));
    qint32 furthest = 0;
    bool sought = false;
    if (device.isOpen()) {
        const auto start = Clock::now();
        const auto elapsedMs = [&] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        };
        runUntil(
            [&] {
                furthest = std::max(furthest, device.position());
                if (!sought && elapsedMs() > playMs / 2 && device.length() > 0) {
                    sought = true;
                    say(QStringLiteral("seek_to_ms"), double(device.length() / 2));
                    device.seek(device.length() / 2);
                }
                return !failure.isEmpty() || device.atEnd() || device.state() == State::Closed;
            },
            playMs);
    }
    say(QStringLiteral("furthest_ms"), double(furthest));
    say(QStringLiteral("ended"), device.atEnd() ? 1 : 0);
    say(QStringLiteral("state_after_play"), QString::fromLatin1(QMetaEnum::fromType<State>().valueToKey(int(device.state()))));

    stage("stopped");
    device.stop();
    runFor(300);
    sayMemory(QStringLiteral("stop"));
    measureIdleCpu(QStringLiteral("stop"), 1000);

    stage("good-after");
    say(QStringLiteral("good_plays"), playGood() ? 1 : 0);

    stage("closed");
    device.close();
    runFor(300);
    sayMemory(QStringLiteral("close"));
    measureIdleCpu(QStringLiteral("close"), 1000);
    // A pipeline's streaming threads end with its teardown, which the
    // device runs off the main thread: they get 2 s more to go.
    const auto extraThreads = [&baseThreads] {
        std::multiset<QString> left = threadNames();
        for (const QString& name : baseThreads)
            if (const auto it = left.find(name); it != left.end())
                left.erase(it);
        return QStringList(left.begin(), left.end());
    };
    runUntil([&] { return extraThreads().isEmpty(); }, 2000);
    say(QStringLiteral("threads_left"), extraThreads().join(QLatin1Char(',')));

    stage("exit");
    return 0;
}

} // namespace zelvora::mutants
