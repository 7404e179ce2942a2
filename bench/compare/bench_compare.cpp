// Our player side by side with others that play the same tone, the way a
// user meets them, on one private X server, one private sound server and one
// private session bus: audacious with its default GTK interface, with its
// classic skinned one and with the Qt build of that skinned one, qmmp (its
// default skinned interface) and gst-play-1.0 (no window).
//   window   starting the executable with the mp3 to its first top-level
//            window mapped;
//   sound    starting the executable to the first audible sample on the sound
//            server's null output, once with the mp3 and once with the same
//            tone as a 16-bit 44.1 kHz stereo wav;
//   change   a running player, playing a silent mp3, asked over the session
//            bus to open the tone (mp3, and wav): from just before the call
//            to the first audible sample, and whether it opened a new
//            playback stream for it;
//   memory   anonymous (Pss_Anon, RssAnon) and peak resident (VmHWM) memory
//            of the player's processes after some seconds of the mp3, and for
//            reference PSS, RSS and USS;
//   CPU      user plus system time over a stretch of the mp3, as % of one
//            core (ours with its spiral running, as it does by default), and
//            of a start without a file, window shown.
// Every target but the idle CPU's is the best other player's: ours divided
// by, or for the track change less, the least median among the others of the
// same run.
// The players take turns run by run (A B C A B C ...), so that a slow spell of
// the machine falls on all of them alike; the table shows medians. Every
// start is warm: an uncounted round has filled the page cache first.
//
// It measures as the shared peer harness (../shared/peers/bench.py) does,
// and agrees with it on the same machine; where the two once differed, the
// reason is at the setting: the mp3's gapless tag (tone.mp3 in main), the
// session bus (environment()), the audible threshold (kLoud) and how a sound
// is timed (MonitorRecorder). Where they still differ on purpose: each start
// gets a fresh runtime folder (the harness shares one across starts), and
// the players find the sound server through PULSE_SERVER (the harness:
// through that runtime folder).
//
// Each player starts from a home of its own that is prepared as a user's is:
// by a first start that ends normally, so that the player writes its settings
// and caches on the way out (audacious its plugin registry; without one it
// loads every plugin it has on each start), then the settings that pick its
// interface and output, then one more start that ends normally. Each
// measured start gets a fresh copy of that home, so that nothing one start
// leaves (a saved playlist, say) reaches the next.
//
// Exit status: 0 all measured and every target met, 1 measured but a target
// missed, 2 could not measure.
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include "BenchSupport.h"
#include "NullAudio.h"
#include "XScreen.h"
#include "e2e/SessionBus.h"

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using zelvora::bench::cpuSeconds;
using zelvora::bench::median;
using zelvora::bench::processTree;
using zelvora::bench::sumKiB;
using zelvora::bench::Verdicts;

namespace {

// Our first sound against the best other's, at most.
constexpr double kSoundRatioTarget = 0.8;
// Our track change behind the best other's, at most.
constexpr double kChangeBehindMs = 5.0;
// How long a player plays the silent file, ready for the change, before it
// is asked to change: whatever it does once its start is over (scanning the
// file's tags, drawing its playlist) is done by then.
constexpr auto kChangeSettle = 2s;
// How long the stream events of a change may trail its first sound.
constexpr auto kChangeLinger = 300ms;
// With its window shown and nothing playing (our spiral running), at most.
constexpr double kIdleCpuTargetPercent = 0.4;
// How long a player started without a file settles before its idle CPU is
// read.
constexpr auto kIdleSettle = 3s;
// How long a player preparing its home runs after its window shows, and how
// long it may take to end when asked.
constexpr auto kPrepareSettle = 2s;
constexpr int kPrepareEndMs = 5000;

constexpr int kRate = 44100;
// A sample louder than this (about -54 dBFS) is sound: the first sample a
// listener could hear at all, the shared peer harness's threshold. The null
// output's silence is exactly 0 (and so is the silent mp3's), the tone peaks
// near 26,000.
constexpr int kLoud = 64;
// The fragment size asked of the recorder, as the shared peer harness asks
// of its own: a sound is timed by the arrival of the fragment that holds it,
// at most about this much after it was played, alike for every player.
constexpr int kRecordLatencyMs = 5;

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Records the null output's monitor from before a player starts, and tells
// when it first carried sound after a given moment.
//
// It reads parec's raw output through a pipe, and times a sound by the
// arrival of the fragment that holds it, as the shared peer harness does.
// Dating each sample by counting samples from the monitor's start instead
// (sample n played at origin + n / rate) fails where the sound server
// rewinds its output to mix a new stream, or new data of a kept one, in
// sooner, as it does on a track change: the monitor then carries more
// samples than time has passed, and the new sound was dated up to a
// fragment before the request that started it (an instant track change).
class MonitorRecorder {
public:
    explicit MonitorRecorder(const QString& server) : server_(server) {}
    ~MonitorRecorder()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }

    // Starts recording; false when parec could not start or sent nothing.
    bool start()
    {
        thread_ = std::thread([this] { run(); });
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [this] { return samples_ > 0 || failed_; }) && !failed_;
    }

    // Waits until the output has been silent for `quiet`.
    bool waitForSilence(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout)
    {
        const auto deadline = Clock::now() + timeout;
        std::unique_lock lock(mutex_);
        while (Clock::now() < deadline && !failed_) {
            const auto lastLoud = lastLoud_.value_or(Clock::time_point{});
            if (samples_ > 0 && Clock::now() - lastLoud >= quiet)
                return true;
            changed_.wait_for(lock, 20ms);
        }
        return false;
    }

    // Starts listening for the first loud sample arriving at or after
    // `since`. Called before the player starts (or is asked to change), so
    // that none of its sound can come before we listen.
    void listenFrom(Clock::time_point since)
    {
        std::lock_guard lock(mutex_);
        since_ = since;
        firstLoud_.reset();
    }

    // The time of that sample, waiting at most until `deadline` for it.
    std::optional<Clock::time_point> firstSound(Clock::time_point deadline)
    {
        std::unique_lock lock(mutex_);
        changed_.wait_until(lock, deadline, [this] { return firstLoud_.has_value() || failed_; });
        return firstLoud_;
    }

    // Whether a loud sample arrived within the last `within`.
    bool soundingNow(std::chrono::milliseconds within)
    {
        std::lock_guard lock(mutex_);
        return lastLoud_ && Clock::now() - *lastLoud_ <= within;
    }

private:
    void run()
    {
        QProcess parec;
        parec.setChildProcessModifier(zelvora::bench::ownGroupDyingWithUs);
        parec.setStandardErrorFile(QProcess::nullDevice());
        // One channel: the server mixes the tone's two equal channels down,
        // and there is half as much to read.
        parec.start(QStringLiteral("parec"),
                    {QStringLiteral("--server=") + server_,
                     QStringLiteral("--device=") + zelvora::audio::NullAudioServer::monitorSource(),
                     QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                     QStringLiteral("--rate=%1").arg(kRate), QStringLiteral("--channels=1"),
                     QStringLiteral("--latency-msec=%1").arg(kRecordLatencyMs)});
        const qint64 group = parec.processId();
        if (!parec.waitForStarted(10000)) {
            fail();
            return;
        }
        QByteArray pending;
        while (!stop_) {
            if (!parec.waitForReadyRead(100)) {
                if (parec.state() == QProcess::NotRunning) {
                    fail();
                    break;
                }
                continue;
            }
            const auto arrival = Clock::now();
            pending += parec.readAllStandardOutput();
            const qsizetype n = pending.size() / 2;
            consume(arrival, reinterpret_cast<const qint16*>(pending.constData()), n);
            pending.remove(0, n * 2);
        }
        zelvora::bench::killGroup(parec, group);
    }

    void consume(Clock::time_point arrival, const qint16* s, qsizetype n)
    {
        std::lock_guard lock(mutex_);
        samples_ += n;
        const bool loud = std::any_of(s, s + n, [](qint16 v) { return std::abs(int(v)) > kLoud; });
        if (loud) {
            lastLoud_ = arrival;
            if (!firstLoud_ && arrival >= since_)
                firstLoud_ = arrival;
        }
        changed_.notify_all();
    }

    void fail()
    {
        std::lock_guard lock(mutex_);
        failed_ = true;
        changed_.notify_all();
    }

    const QString server_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    Clock::time_point since_ = Clock::time_point::max();
    std::optional<Clock::time_point> firstLoud_;
    std::optional<Clock::time_point> lastLoud_;
    qint64 samples_ = 0;
    bool failed_ = false;
};

// How a running player is asked over the session bus to open a file, as a
// desktop (or a second start of the player) asks it.
enum class OpenCall {
    // MPRIS 2: org.mpris.MediaPlayer2.Player.OpenUri("file://...") on the
    // org.mpris.MediaPlayer2.* name its processes own.
    Mpris,
    // Audacious' own org.atheme.audacious.OpenList(["file://..."]), what
    // `audacious FILE` sends to a running instance: its MPRIS server (4.2)
    // has no OpenUri.
    AudaciousOpenList,
};

struct Player {
    QString name;
    QString program;
    // What comes before the file, if any, on its command line.
    QStringList options = {};
    bool hasWindow = true;
    // Changes the settings its first start wrote into `home`; an error text,
    // empty on success.
    std::function<QString(const QString& home)> configure = {};
    // Asks the running player to end, where a signal would cut it short
    // before it saves its settings; empty: SIGTERM does.
    QStringList quit = {};
    // A socket through which a running instance takes over every later
    // start, whatever its environment; empty when it has none.
    QString instanceSocket = {};
    // Another build of ours, shown beside for a before and after: not one
    // of the others that ours is measured against.
    bool baseline = false;
    // How it is asked to change tracks; none: it cannot be (no bus server).
    std::optional<OpenCall> open = {};
    // Changes the fresh copy of its home for a track change only, an error
    // text, empty on success: what a user turns on to drive it over the bus.
    std::function<QString(const QString& home)> forChange = {};
};

// Reads `path`, has `edit` change its text, and writes it back; an error
// text, empty on success.
QString editFile(const QString& path, const std::function<QString(QByteArray&)>& edit)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("its first start wrote no %1").arg(path);
    QByteArray text = f.readAll();
    f.close();
    if (const QString e = edit(text); !e.isEmpty())
        return e;
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
        return QStringLiteral("cannot write %1").arg(path);
    return {};
}

// Audacious picks its interface by the "enabled" line of each "iface" entry
// in the plugin registry its first start writes, among those of the toolkit
// it runs with (GTK, or Qt with --qt). Enables `iface` (a plugin's file name)
// and disables the other interface of its toolkit; the other toolkit's are
// left as that start set them.
QString enableAudaciousInterface(const QString& home, const QByteArray& iface)
{
    static const QList<QList<QByteArray>> toolkits = {{"gtkui.so", "skins.so"}, {"qtui.so", "skins-qt.so"}};
    const auto toolkit = std::find_if(toolkits.begin(), toolkits.end(),
                                      [&](const QList<QByteArray>& t) { return t.contains(iface); });
    if (toolkit == toolkits.end())
        return QStringLiteral("%1 is no audacious interface").arg(QString::fromLatin1(iface));
    return editFile(home + QStringLiteral("/.config/audacious/plugin-registry"), [&](QByteArray& text) {
        QList<QByteArray> lines = text.split('\n');
        QByteArray entry;
        bool found = false;
        for (QByteArray& line : lines) {
            if (!line.isEmpty() && !line.startsWith(' ') && line.contains(" /"))
                entry = line; // "<kind> <plugin path>" opens an entry
            const QByteArray name = entry.mid(entry.lastIndexOf('/') + 1);
            if (!entry.startsWith("iface ") || !line.startsWith("enabled ") || !toolkit->contains(name))
                continue;
            found = found || name == iface;
            line = name == iface ? "enabled 1" : "enabled 0";
        }
        text = lines.join('\n');
        return found ? QString()
                     : QStringLiteral("its plugin registry has no interface %1").arg(QString::fromLatin1(iface));
    });
}

// Qmmp plays through the output named by [Output] current_plugin in the
// settings it saves on the way out; its first choice is ALSA, which reaches
// the sound server only if ALSA's own configuration routes it there. Points
// it at PulseAudio directly, as the others play.
QString useQmmpPulseOutput(const QString& home)
{
    return editFile(home + QStringLiteral("/.qmmp/qmmprc"), [](QByteArray& text) {
        QList<QByteArray> lines = text.split('\n');
        QByteArray section;
        qsizetype header = -1;
        bool set = false;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].startsWith('[')) {
                section = lines[i].trimmed();
                if (section == "[Output]")
                    header = i;
            } else if (section == "[Output]" && lines[i].startsWith("current_plugin=")) {
                lines[i] = "current_plugin=pulse";
                set = true;
            }
        }
        if (!set) {
            if (header < 0) {
                lines << QByteArray() << "[Output]";
                header = lines.size() - 1;
            }
            lines.insert(header + 1, "current_plugin=pulse");
        }
        text = lines.join('\n');
        if (!text.endsWith('\n'))
            text += '\n';
        return QString();
    });
}

// Qmmp's MPRIS server is a plugin it ships turned off; a user who wants the
// desktop's media controls turns it on: "mpris" in [General]
// enabled_plugins (QSettings writes a group named General as "[%General]").
QString enableQmmpMpris(const QString& home)
{
    return editFile(home + QStringLiteral("/.qmmp/qmmprc"), [](QByteArray& text) {
        QList<QByteArray> lines = text.split('\n');
        const auto line = std::find_if(lines.begin(), lines.end(),
                                       [](const QByteArray& l) { return l.startsWith("enabled_plugins="); });
        if (line != lines.end()) {
            QList<QByteArray> names;
            for (const QByteArray& n : line->mid(int(qstrlen("enabled_plugins="))).split(','))
                if (!n.trimmed().isEmpty())
                    names << n.trimmed();
            if (!names.contains("mpris"))
                names << "mpris";
            *line = "enabled_plugins=" + names.join(", ");
        } else {
            const auto general = std::find(lines.begin(), lines.end(), QByteArray("[%General]"));
            if (general != lines.end())
                lines.insert(general + 1, "enabled_plugins=mpris");
            else
                lines << QByteArray() << "[%General]" << "enabled_plugins=mpris";
        }
        text = lines.join('\n');
        if (!text.endsWith('\n'))
            text += '\n';
        return QString();
    });
}

// Whether a process listens on the unix socket at `path`.
bool socketAnswers(const QString& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    if (bytes.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::copy(bytes.begin(), bytes.end(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return answers;
}

// One run's figures; nothing where the player has no such thing.
struct Figures {
    std::optional<double> windowMs, soundMs, wavSoundMs;
    // Whole process tree, after some seconds of the mp3.
    std::optional<double> pssAnonMiB, rssAnonMiB, hwmMiB, rssMiB, pssMiB, ussMiB;
    std::optional<double> cpuPercent, idleCpuPercent;
    // Track change: request to first sound, and whether the player opened a
    // new playback stream for the new file rather than keep its own.
    std::optional<double> changeMs, wavChangeMs;
    std::optional<bool> changeNewStream, wavChangeNewStream;
};

struct Settings {
    QString display;
    QString pulseServer;
    QString busAddress;
    QString scratch;
    QString mp3, wav, silence;
    int playSeconds = 10;
    int cpuSeconds = 30;
    int idleSeconds = 20;
};

class Bench {
public:
    Bench(const Settings& s, zelvora::x11::XWatcher& x, MonitorRecorder& recorder,
          zelvora::audio::NullAudioServer& audio, QDBusConnection bus)
        : s_(s), x_(x), recorder_(recorder), audio_(audio), bus_(std::move(bus))
    {
    }

    // Prepares `p`'s home (see the top of this file); false with an error
    // text on failure. A window-less player is started with the mp3, as it
    // does nothing without a file.
    bool prepare(const Player& p, QString* error)
    {
        const QString home = preparedHome(p);
        QDir().mkpath(home);
        for (int pass = 0; pass < (p.configure ? 2 : 1); ++pass) {
            const auto f = start(p, p.hasWindow ? QString() : s_.mp3, home, error,
                                 [&](QProcess& proc, qint64 pid, Clock::time_point t0) {
                                     return endNormally(p, proc, pid, t0, error);
                                 });
            if (!f)
                return false;
            if (pass == 0 && p.configure) {
                *error = p.configure(home);
                if (!error->isEmpty())
                    return false;
            }
        }
        return true;
    }

    // One run of `p` with `file`; an error text on failure. With `full` false
    // it only waits for the window and the sound.
    std::optional<Figures> run(const Player& p, const QString& file, bool full, QString* error)
    {
        return start(p, file, freshHome(p, error), error,
                     [&](QProcess& proc, qint64 pid, Clock::time_point t0) {
                         return measure(p, proc, pid, t0, full, error);
                     });
    }

    // A windowed player started without a file: its CPU with the window shown
    // and nothing playing, over the idle seconds.
    std::optional<double> idle(const Player& p, QString* error)
    {
        const QString home = freshHome(p, error);
        const auto f = start(p, QString(), home, error, [&](QProcess& proc, qint64 pid, Clock::time_point) {
            std::optional<Figures> out;
            if (!proc.waitForStarted(10000)
                || !x_.waitForMapped([&](const zelvora::x11::MappedWindow& m) { return m.pid == pid; },
                                     20s)) {
                *error = QStringLiteral("no window of it was mapped within 20 s (idle)");
                return out;
            }
            std::this_thread::sleep_for(kIdleSettle);
            if (const auto cpu = cpuOver(proc, pid, s_.idleSeconds, error)) {
                out.emplace();
                out->idleCpuPercent = cpu;
            }
            return out;
        });
        return f ? f->idleCpuPercent : std::nullopt;
    }

    // A track change on request: `p` started with the silent mp3 and, once
    // it plays it (its playback stream running, its window mapped, its bus
    // name up) and has settled, asked over the session bus to open `file`.
    // Timed from just before the call to the first sound: the silent file
    // makes none, so that is `file`'s (a run that made any before the call is
    // rejected). The call is made from this process, so no client's start
    // is counted.
    std::optional<Figures> change(const Player& p, const QString& file, QString* error)
    {
        const QString home = freshHome(p, error);
        if (!home.isEmpty() && p.forChange) {
            *error = p.forChange(home);
            if (!error->isEmpty())
                return std::nullopt;
        }
        return start(p, s_.silence, home, error, [&](QProcess& proc, qint64 pid, Clock::time_point t0) {
            return measureChange(p, proc, pid, t0, file, error);
        });
    }

private:
    using Measure = std::function<std::optional<Figures>(QProcess&, qint64, Clock::time_point)>;

    // The playback streams on the sound server now, by their numbers, and
    // whether one of `tree` runs (is not corked); nothing when the server
    // could not be asked.
    std::optional<std::pair<std::set<int>, bool>> streams(const std::vector<qint64>& tree)
    {
        const auto all = audio_.streams();
        if (!all)
            return std::nullopt;
        std::pair<std::set<int>, bool> out{{}, false};
        for (const auto& st : *all) {
            out.first.insert(st.index);
            out.second = out.second
                || (!st.corked && std::find(tree.begin(), tree.end(), st.pid) != tree.end());
        }
        return out;
    }

    // The bus name `p`'s processes (`tree`) own that takes its open call;
    // empty while there is none.
    QString openName(const Player& p, const std::vector<qint64>& tree)
    {
        QDBusConnectionInterface* bus = bus_.interface();
        const QStringList names = bus->registeredServiceNames().value();
        for (const QString& n : names) {
            const bool fits = *p.open == OpenCall::AudaciousOpenList
                ? n == QStringLiteral("org.atheme.audacious")
                : n.startsWith(QStringLiteral("org.mpris.MediaPlayer2."));
            if (fits && std::find(tree.begin(), tree.end(), qint64(bus->servicePid(n).value())) != tree.end())
                return n;
        }
        return {};
    }

    std::optional<Figures> measureChange(const Player& p, QProcess& proc, qint64 pid, Clock::time_point t0,
                                         const QString& file, QString* error)
    {
        if (!proc.waitForStarted(10000)) {
            *error = QStringLiteral("it did not start");
            return std::nullopt;
        }
        const auto deadline = t0 + 20s;
        if (p.hasWindow
            && !x_.waitForMapped([&](const zelvora::x11::MappedWindow& m) { return m.pid == pid; }, 20s)) {
            *error = QStringLiteral("no window of it was mapped within 20 s (track change)");
            return std::nullopt;
        }
        QString name;
        bool running = false;
        while (Clock::now() < deadline && (name.isEmpty() || !running)) {
            const auto tree = processTree(pid);
            const auto now = streams(tree);
            running = now && now->second;
            name = openName(p, tree);
            if (name.isEmpty() || !running)
                std::this_thread::sleep_for(50ms);
        }
        if (name.isEmpty() || !running) {
            *error = QStringLiteral("not ready for the track change within 20 s (stream running: %1, bus name: %2)")
                         .arg(running ? "yes" : "no", name.isEmpty() ? QStringLiteral("none") : name);
            return std::nullopt;
        }
        std::this_thread::sleep_for(kChangeSettle);
        if (const auto early = recorder_.firstSound(Clock::now())) {
            *error = QStringLiteral("the silent file was audible %1 ms after the start").arg(msBetween(t0, *early), 0,
                                                                                              'f', 0);
            return std::nullopt;
        }
        const auto before = streams(processTree(pid));
        if (!before || !before->second) {
            *error = QStringLiteral("it was not playing the silent file when asked to change");
            return std::nullopt;
        }
        const QString uri = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
        QDBusMessage call;
        if (*p.open == OpenCall::AudaciousOpenList) {
            call = QDBusMessage::createMethodCall(name, QStringLiteral("/org/atheme/audacious"),
                                                  QStringLiteral("org.atheme.audacious"), QStringLiteral("OpenList"));
            call << QStringList{uri};
        } else {
            call = QDBusMessage::createMethodCall(name, QStringLiteral("/org/mpris/MediaPlayer2"),
                                                  QStringLiteral("org.mpris.MediaPlayer2.Player"),
                                                  QStringLiteral("OpenUri"));
            call << uri;
        }
        const auto asked = Clock::now();
        recorder_.listenFrom(asked);
        const QDBusMessage reply = bus_.call(call, QDBus::Block, 20000);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            *error = QStringLiteral("%1 refused the request: %2").arg(name, reply.errorMessage());
            return std::nullopt;
        }
        const auto sound = recorder_.firstSound(asked + 20s);
        if (!sound) {
            *error = QStringLiteral("nothing was heard within 20 s of the request");
            return std::nullopt;
        }
        // A stream it opens for the new file may come a moment after the
        // sound, if the sound came from the old one.
        std::this_thread::sleep_until(*sound + kChangeLinger);
        const auto after = streams(processTree(pid));
        if (!after || proc.state() != QProcess::Running) {
            *error = QStringLiteral("it ended after the track change");
            return std::nullopt;
        }
        Figures f;
        f.changeMs = msBetween(asked, *sound);
        f.changeNewStream = std::any_of(after->first.begin(), after->first.end(),
                                        [&](int index) { return !before->first.contains(index); });
        return f;
    }

    QString preparedHome(const Player& p) const { return s_.scratch + QStringLiteral("/homes/") + p.name; }

    // A fresh copy of `p`'s prepared home; empty, with an error text, when it
    // cannot be made (the start that follows then fails).
    QString freshHome(const Player& p, QString* error) const
    {
        namespace fs = std::filesystem;
        const fs::path home = (s_.scratch + QStringLiteral("/run-home")).toStdString();
        std::error_code e;
        fs::remove_all(home, e);
        fs::copy(preparedHome(p).toStdString(), home, fs::copy_options::recursive | fs::copy_options::copy_symlinks,
                 e);
        if (e) {
            *error = QStringLiteral("cannot copy its home: %1").arg(QString::fromStdString(e.message()));
            return {};
        }
        return QString::fromStdString(home.string());
    }

    // Lets a player that prepares its home show itself and settle, then asks
    // it to end as a closing session does and waits for it.
    std::optional<Figures> endNormally(const Player& p, QProcess& proc, qint64 pid, Clock::time_point t0,
                                       QString* error)
    {
        if (!proc.waitForStarted(10000)
            || (p.hasWindow
                && !x_.waitForMapped([&](const zelvora::x11::MappedWindow& m) { return m.pid == pid; }, 20s))
            || (!p.hasWindow && !recorder_.firstSound(t0 + 20s))) {
            *error = QStringLiteral("it did not show itself while preparing its home");
            return std::nullopt;
        }
        std::this_thread::sleep_for(kPrepareSettle);
        if (p.quit.isEmpty()) {
            ::kill(pid_t(pid), SIGTERM);
        } else {
            QProcess quit;
            quit.setProcessEnvironment(proc.processEnvironment());
            quit.setStandardOutputFile(QProcess::nullDevice());
            quit.setStandardErrorFile(QProcess::nullDevice());
            quit.start(p.quit.first(), p.quit.mid(1));
            quit.waitForFinished(kPrepareEndMs);
        }
        if (!proc.waitForFinished(kPrepareEndMs)) {
            *error = QStringLiteral("it did not end when asked, while preparing its home");
            return std::nullopt;
        }
        return Figures{};
    }

    // Starts `p` with `file` (none when empty) and `home` in a fresh runtime
    // folder, has `measure` read it, and ends it with everything it started.
    std::optional<Figures> start(const Player& p, const QString& file, const QString& home, QString* error,
                                 const Measure& measure)
    {
        if (home.isEmpty())
            return std::nullopt;
        // An instance started outside this benchmark, under the same user,
        // would take the start over: ours would hand it the file and end.
        if (!p.instanceSocket.isEmpty() && socketAnswers(p.instanceSocket)) {
            *error = QStringLiteral("another instance of it, outside this benchmark, answers at %1")
                         .arg(p.instanceSocket);
            return std::nullopt;
        }
        if (!recorder_.waitForSilence(300ms, 10s)) {
            *error = QStringLiteral("the null output did not fall silent before the start");
            return std::nullopt;
        }
        QTemporaryDir runtime(QDir(s_.scratch).filePath(QStringLiteral("run-XXXXXX")));
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcess proc;
        proc.setProcessEnvironment(environment(runtime.path(), home));
        proc.setStandardOutputFile(QProcess::nullDevice());
        proc.setStandardErrorFile(QProcess::nullDevice());
        proc.setChildProcessModifier(zelvora::bench::ownGroupDyingWithUs);
        x_.forgetMapped();
        const auto t0 = Clock::now();
        recorder_.listenFrom(t0);
        proc.start(p.program, file.isEmpty() ? p.options : p.options + QStringList{file});
        const qint64 pid = proc.processId();
        std::optional<Figures> f = measure(proc, pid, t0);
        if (!zelvora::bench::killGroup(proc, pid) && f) {
            *error = QStringLiteral("a process it started outlived it");
            f.reset();
        }
        return f;
    }

    // The share of a core `pid` used over `seconds`.
    static std::optional<double> cpuOver(QProcess& proc, qint64 pid, int seconds, QString* error)
    {
        const auto c0 = cpuSeconds(pid);
        const auto w0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const auto c1 = cpuSeconds(pid);
        const double wall = std::chrono::duration<double>(Clock::now() - w0).count();
        if (!c0 || !c1 || proc.state() != QProcess::Running) {
            *error = QStringLiteral("it ended while its CPU was measured");
            return std::nullopt;
        }
        return 100.0 * (*c1 - *c0) / wall;
    }

    QProcessEnvironment environment(const QString& runtime, const QString& home) const
    {
        QProcessEnvironment env = zelvora::bench::playerEnvironment(s_.display, s_.pulseServer, runtime);
        // Settings of their own; the cache stays the user's, so that
        // GStreamer's plugin registry (scanned by scripts/setup) serves the
        // GStreamer players alike.
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        env.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        // Every start finds the private session bus, as in a desktop session
        // and as the shared peer harness runs them all: a player takes
        // another path without one (ours leaves out its media controls, and
        // audacious its own bus server), which would leave out of its start
        // what a user's start pays. A bus of our own, so that nothing a
        // player starts through it (bus activation) reaches the user's, and
        // nothing of the user's answers.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), s_.busAddress);
        return env;
    }

    std::optional<Figures> measure(const Player& p, QProcess& proc, qint64 pid, Clock::time_point t0,
                                   bool full, QString* error)
    {
        if (!proc.waitForStarted(10000)) {
            *error = QStringLiteral("it did not start");
            return std::nullopt;
        }
        Figures f;
        if (p.hasWindow) {
            const auto w = x_.waitForMapped(
                [&](const zelvora::x11::MappedWindow& m) { return m.pid == pid; }, 20s);
            if (!w) {
                *error = QStringLiteral("no window of it was mapped within 20 s");
                return std::nullopt;
            }
            f.windowMs = msBetween(t0, w->seenAt);
        }
        const auto sound = recorder_.firstSound(t0 + 20s);
        if (!sound) {
            *error = QStringLiteral("nothing was heard on the null output within 20 s");
            return std::nullopt;
        }
        f.soundMs = msBetween(t0, *sound);
        if (!full)
            return f;

        std::this_thread::sleep_until(t0 + std::chrono::seconds(s_.playSeconds));
        // Summed over every process of the player, as one that hands work to
        // a helper process still pays for it.
        const auto tree = processTree(pid);
        const auto rollup = [&](const char* key) { return sumKiB(tree, "smaps_rollup", key); };
        const auto status = [&](const char* key) { return sumKiB(tree, "status", key); };
        const auto pssAnon = rollup("Pss_Anon"), rssAnon = status("RssAnon"), hwm = status("VmHWM");
        const auto rss = rollup("Rss"), pss = rollup("Pss");
        const auto clean = rollup("Private_Clean"), dirty = rollup("Private_Dirty");
        if (!pssAnon || !rssAnon || !hwm || !rss || !pss || !clean || !dirty
            || proc.state() != QProcess::Running) {
            *error = QStringLiteral("it ended before its memory could be read");
            return std::nullopt;
        }
        f.pssAnonMiB = *pssAnon / 1024;
        f.rssAnonMiB = *rssAnon / 1024;
        f.hwmMiB = *hwm / 1024;
        f.rssMiB = *rss / 1024;
        f.pssMiB = *pss / 1024;
        f.ussMiB = (*clean + *dirty) / 1024;

        f.cpuPercent = cpuOver(proc, pid, s_.cpuSeconds, error);
        if (!f.cpuPercent)
            return std::nullopt;
        // CPU of a player that has stopped playing says nothing.
        if (!recorder_.soundingNow(1s)) {
            *error = QStringLiteral("it had stopped playing by the end of the CPU window");
            return std::nullopt;
        }
        return f;
    }

    const Settings& s_;
    zelvora::x11::XWatcher& x_;
    MonitorRecorder& recorder_;
    zelvora::audio::NullAudioServer& audio_;
    QDBusConnection bus_;
};

QString cell(const std::optional<double>& v, int decimals)
{
    return v ? QString::number(*v, 'f', decimals) : QStringLiteral("n/a");
}

struct Row {
    QString name;
    std::optional<double> Figures::*field;
    int decimals;
    const char* unit;
    // Ours / the best other's, at most; none: the ratio is shown for
    // reference only.
    std::optional<double> ratioCeiling;
    // Ours, at most; none: no target of its own.
    std::optional<double> ownCeiling;
    // Ours - the best other's, at most; none: shown for reference only.
    std::optional<double> behindCeiling = {};
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    cli.setApplicationDescription(
        QStringLiteral("Our player beside audacious (three interfaces), qmmp and gst-play-1.0, run by run on "
                       "the same mp3 and wav."));
    cli.addHelpOption();
    const QCommandLineOption playerOpt(QStringLiteral("player"), QStringLiteral("Our player's executable."),
                                       QStringLiteral("path"), QStringLiteral(ZELVORA_PLAYER));
    const QCommandLineOption displayOpt(QStringLiteral("display"),
                                        QStringLiteral("Use this bare X server instead of a private Xvfb."),
                                        QStringLiteral(":N"));
    const QCommandLineOption runsOpt(QStringLiteral("runs"), QStringLiteral("Measured runs of each player."),
                                     QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption playOpt(QStringLiteral("play-seconds"),
                                     QStringLiteral("Seconds from the start to reading memory."),
                                     QStringLiteral("s"), QStringLiteral("10"));
    const QCommandLineOption cpuOpt(QStringLiteral("cpu-seconds"),
                                    QStringLiteral("Seconds of play over which CPU is measured."),
                                    QStringLiteral("s"), QStringLiteral("30"));
    const QCommandLineOption idleOpt(QStringLiteral("idle-seconds"),
                                     QStringLiteral("Seconds over which the CPU of a player started without a "
                                                    "file, its window shown, is measured."),
                                     QStringLiteral("s"), QStringLiteral("20"));
    const QCommandLineOption baselineOpt(QStringLiteral("baseline"),
                                         QStringLiteral("Another build of our player, measured beside ours "
                                                        "(before and after a change) but not as one of the others."),
                                         QStringLiteral("path"));
    const QCommandLineOption peersOpt(QStringLiteral("peers"),
                                      QStringLiteral("Only these others, a comma list of audacious, aud-skins, "
                                                     "aud-qt-skin, qmmp, gst-play (default: all)."),
                                      QStringLiteral("names"));
    cli.addOptions({playerOpt, displayOpt, runsOpt, playOpt, cpuOpt, idleOpt, baselineOpt, peersOpt});
    cli.process(app);

    Settings s;
    const int runs = std::max(1, cli.value(runsOpt).toInt());
    s.playSeconds = std::max(2, cli.value(playOpt).toInt());
    s.cpuSeconds = std::max(1, cli.value(cpuOpt).toInt());
    s.idleSeconds = std::max(1, cli.value(idleOpt).toInt());

    const QString afterPlay = QStringLiteral("after %1 s of mp3").arg(s.playSeconds);
    const std::vector<Row> rows = {
        {QStringLiteral("exec -> window mapped"), &Figures::windowMs, 1, "ms", 1.0, {}},
        {QStringLiteral("exec -> first audible sample, mp3"), &Figures::soundMs, 1, "ms", kSoundRatioTarget, {}},
        {QStringLiteral("exec -> first audible sample, wav"), &Figures::wavSoundMs, 1, "ms", kSoundRatioTarget, {}},
        {QStringLiteral("track change -> audible, mp3"), &Figures::changeMs, 1, "ms", {}, {}, kChangeBehindMs},
        {QStringLiteral("track change -> audible, wav"), &Figures::wavChangeMs, 1, "ms", {}, {}, kChangeBehindMs},
        // What the machine pays for the player: its anonymous memory (heap,
        // stacks, buffers) and the most it ever had resident. Neither moves
        // with who else maps the same libraries, nor with whether a player
        // gives back clean file pages it will read again.
        {QStringLiteral("Pss_Anon ") + afterPlay, &Figures::pssAnonMiB, 1, "MiB", 1.0, {}},
        {QStringLiteral("RssAnon ") + afterPlay, &Figures::rssAnonMiB, 1, "MiB", {}, {}},
        {QStringLiteral("VmHWM (peak RSS) ") + afterPlay, &Figures::hwmMiB, 1, "MiB", 1.0, {}},
        // For reference: PSS also depends on who else maps the same
        // libraries at the time, USS is what is the player's alone.
        {QStringLiteral("PSS ") + afterPlay, &Figures::pssMiB, 1, "MiB", {}, {}},
        {QStringLiteral("RSS ") + afterPlay, &Figures::rssMiB, 1, "MiB", {}, {}},
        {QStringLiteral("USS ") + afterPlay, &Figures::ussMiB, 1, "MiB", {}, {}},
        {QStringLiteral("CPU playing mp3, spiral shown"), &Figures::cpuPercent, 2, "% of a core", 1.0, {}},
        {QStringLiteral("CPU idle, window shown"), &Figures::idleCpuPercent, 2, "% of a core", {},
         kIdleCpuTargetPercent},
    };
    // Every target, declared before anything is measured; see the verdicts
    // at the end.
    Verdicts verdicts;
    std::vector<std::optional<Verdicts::Id>> ratioTargets, ownTargets, behindTargets;
    const auto target = [&](const QString& what, const std::optional<double>& ceiling, const char* unit) {
        return ceiling ? std::optional(verdicts.expect(what, Verdicts::Ceiling{*ceiling, 2, unit})) : std::nullopt;
    };
    for (const Row& r : rows) {
        ratioTargets.push_back(
            target(QStringLiteral("%1, median: ours / the best other's").arg(r.name), r.ratioCeiling, "x"));
        ownTargets.push_back(target(QStringLiteral("%1, median: ours").arg(r.name), r.ownCeiling, r.unit));
        behindTargets.push_back(
            target(QStringLiteral("%1, median: ours - the best other's").arg(r.name), r.behindCeiling, r.unit));
    }
    const auto cannot = [&](const QString& why) {
        std::fprintf(stderr, "bench_compare: %s\n", qPrintable(why));
        return verdicts.finish(why);
    };

    QTemporaryDir scratch;
    if (!scratch.isValid())
        return cannot(QStringLiteral("no scratch folder"));
    s.scratch = scratch.path();

    for (const char* tool : {"audacious", "qmmp", "gst-play-1.0", "parec", "dbus-daemon", "ffmpeg"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return cannot(QStringLiteral("%1 is not installed (make bench installs it)").arg(tool));
    }

    // The tone outlasts the whole run, so that no player reaches its end
    // (and ours, which starts over there, is measured playing like the rest).
    // With a gapless tag, as the shared peer harness's mp3 and the files of
    // LAME-based encoders have: a player that reads it skips the encoder's 25 ms of
    // lead-in and sounds 25 ms sooner than one that does not, as it would
    // with those files (see makeTaggedMp3). The untagged mp3 this used to
    // play made every player sound those 25 ms late, which hid that.
    const int toneSeconds = s.playSeconds + s.cpuSeconds + 10;
    s.mp3 = scratch.filePath(QStringLiteral("tone.mp3"));
    if (const QString e = zelvora::bench::makeTaggedMp3(s.mp3, toneSeconds); !e.isEmpty())
        return cannot(QStringLiteral("could not make the mp3: %1").arg(e));
    // Only its first sound is measured.
    s.wav = scratch.filePath(QStringLiteral("tone.wav"));
    if (const QString e = zelvora::bench::makeToneWav(s.wav, 30); !e.isEmpty())
        return cannot(QStringLiteral("could not make the wav: %1").arg(e));
    // What a player plays before its track change: it runs its stream as
    // with any file, and makes no sound, so that the first one is the new
    // file's.
    s.silence = scratch.filePath(QStringLiteral("silence.mp3"));
    if (const QString e = zelvora::bench::makeTaggedMp3(s.silence, 30, true); !e.isEmpty())
        return cannot(QStringLiteral("could not make the silent mp3: %1").arg(e));

    std::optional<zelvora::x11::Xvfb> xvfb;
    s.display = cli.value(displayOpt);
    if (s.display.isEmpty()) {
        xvfb.emplace();
        if (xvfb->display().isEmpty())
            return cannot(QStringLiteral("Xvfb did not start"));
        s.display = xvfb->display();
    }
    zelvora::x11::XWatcher x(s.display);
    if (!x.connected())
        return cannot(QStringLiteral("cannot connect to %1").arg(s.display));
    zelvora::audio::NullAudioServer audio;
    if (!audio.started())
        return cannot(QStringLiteral("the sound server did not start:\n%1").arg(audio.log()));
    s.pulseServer = audio.address();
    MonitorRecorder recorder(audio.address());
    if (!recorder.start())
        return cannot(QStringLiteral("parec could not record the null output"));
    // A session bus of our own, as a desktop session has: the track change
    // is asked for there, and every player finds it as it would at home.
    zelvora::testing::SessionBus sessionBus;
    if (sessionBus.address().isEmpty())
        return cannot(QStringLiteral("dbus-daemon did not start: %1").arg(sessionBus.log()));
    s.busAddress = sessionBus.address();
    QDBusConnection bus = QDBusConnection::connectToBus(s.busAddress, QStringLiteral("bench"));
    if (!bus.isConnected())
        return cannot(QStringLiteral("cannot connect to the private session bus"));

    // Ours runs from a program folder of its own, where it keeps its files.
    const QString program = scratch.filePath(QStringLiteral("program"));
    QDir().mkpath(program);
    const QString ours = program + QStringLiteral("/zelvora-player");
    if (!QFile::copy(cli.value(playerOpt), ours))
        return cannot(QStringLiteral("cannot copy %1").arg(cli.value(playerOpt)));
    // Audacious plays through PulseAudio, the output it ranks first
    // (reachable through PULSE_SERVER), under every interface.
    const auto audaciousWith = [](const char* iface) {
        return [iface](const QString& home) { return enableAudaciousInterface(home, iface); };
    };
    // Qmmp saves its settings only when asked to quit through its own
    // command line, and keeps one instance per user through a fixed socket.
    const QStringList qmmpQuit = {QStringLiteral("qmmp"), QStringLiteral("--quit")};
    const QString qmmpSocket = QStringLiteral("/tmp/qmmp.sock.%1").arg(::getuid());
    const auto audacious = OpenCall::AudaciousOpenList;
    std::vector<Player> players = {
        {.name = QStringLiteral("ours"), .program = ours, .open = OpenCall::Mpris},
        {.name = QStringLiteral("audacious"), .program = QStringLiteral("audacious"),
         .configure = audaciousWith("gtkui.so"), .open = audacious},
        {.name = QStringLiteral("aud-skins"), .program = QStringLiteral("audacious"),
         .configure = audaciousWith("skins.so"), .open = audacious},
        {.name = QStringLiteral("aud-qt-skin"), .program = QStringLiteral("audacious"),
         .options = {QStringLiteral("--qt")}, .configure = audaciousWith("skins-qt.so"), .open = audacious},
        {.name = QStringLiteral("qmmp"), .program = QStringLiteral("qmmp"), .configure = useQmmpPulseOutput,
         .quit = qmmpQuit, .instanceSocket = qmmpSocket, .open = OpenCall::Mpris, .forChange = enableQmmpMpris},
        // No bus server: no track change on request.
        {.name = QStringLiteral("gst-play"), .program = QStringLiteral("gst-play-1.0"),
         .options = {QStringLiteral("--no-interactive")}, .hasWindow = false},
    };

    if (cli.isSet(peersOpt)) {
        const QStringList chosen = cli.value(peersOpt).split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString& name : chosen) {
            if (std::none_of(players.begin() + 1, players.end(), [&](const Player& p) { return p.name == name; }))
                return cannot(QStringLiteral("no other player is called %1").arg(name));
        }
        std::erase_if(players, [&](const Player& p) { return p.name != QStringLiteral("ours") && !chosen.contains(p.name); });
    }
    if (cli.isSet(baselineOpt)) {
        const QString folder = scratch.filePath(QStringLiteral("baseline"));
        QDir().mkpath(folder);
        const QString before = folder + QStringLiteral("/zelvora-player");
        if (!QFile::copy(cli.value(baselineOpt), before))
            return cannot(QStringLiteral("cannot copy %1").arg(cli.value(baselineOpt)));
        players.insert(players.begin() + 1, {.name = QStringLiteral("ours-before"), .program = before,
                                             .baseline = true, .open = OpenCall::Mpris});
    }

    std::printf("the same 440 Hz tone: a %d s mp3 (128 kbit/s) and a 30 s wav (16-bit, 44.1 kHz, stereo);\n"
                "display %s; sound server %s\n",
                toneSeconds, qPrintable(s.display), qPrintable(s.pulseServer));
    std::printf("audacious: its default GTK interface; aud-skins: its classic skinned one; aud-qt-skin: that "
                "one in its Qt build (--qt);\nqmmp: its default skinned interface; gst-play: gst-play-1.0, no "
                "window\n");
    std::printf("%d runs each, taking turns; memory at %d s of the mp3, CPU over the next %d s; the wav start is "
                "timed to its first sound only\n\n",
                runs, s.playSeconds, s.cpuSeconds);
    std::fflush(stdout);

    Bench bench(s, x, recorder, audio, bus);
    for (const Player& p : players) {
        QString error;
        if (!bench.prepare(p, &error))
            return cannot(QStringLiteral("%1, preparing its home: %2").arg(p.name, error));
    }
    std::vector<std::vector<Figures>> results(players.size());
    for (int round = -1; round < runs; ++round) { // round -1 warms the page cache; not counted
        for (size_t i = 0; i < players.size(); ++i) {
            const Player& p = players[i];
            QString error;
            const auto failed = [&] {
                return cannot(QStringLiteral("%1, run %2: %3").arg(p.name).arg(round + 1).arg(error));
            };
            auto f = bench.run(p, s.mp3, round >= 0, &error);
            if (!f)
                return failed();
            const auto wav = bench.run(p, s.wav, false, &error);
            if (!wav)
                return failed();
            if (round < 0)
                continue;
            f->wavSoundMs = wav->soundMs;
            if (p.hasWindow) {
                f->idleCpuPercent = bench.idle(p, &error);
                if (!f->idleCpuPercent)
                    return failed();
            }
            if (p.open) {
                const auto mp3Change = bench.change(p, s.mp3, &error);
                if (!mp3Change)
                    return failed();
                const auto wavChange = bench.change(p, s.wav, &error);
                if (!wavChange)
                    return failed();
                f->changeMs = mp3Change->changeMs;
                f->changeNewStream = mp3Change->changeNewStream;
                f->wavChangeMs = wavChange->changeMs;
                f->wavChangeNewStream = wavChange->changeNewStream;
            }
            results[i].push_back(*f);
            const auto stream = [](const std::optional<bool>& fresh) {
                return !fresh ? "" : *fresh ? " (new stream)" : " (kept stream)";
            };
            std::printf("run %2d %-11s window %7s ms  mp3 sound %7s ms  wav sound %7s ms  change mp3 %6s ms%s  "
                        "wav %6s ms%s\n"
                        "                   Pss_Anon %5s MiB  RssAnon %5s MiB  VmHWM %5s MiB  PSS %5s MiB  "
                        "RSS %5s MiB  USS %5s MiB  CPU %5s %%  idle CPU %5s %%\n",
                        round + 1, qPrintable(p.name), qPrintable(cell(f->windowMs, 1)),
                        qPrintable(cell(f->soundMs, 1)), qPrintable(cell(f->wavSoundMs, 1)),
                        qPrintable(cell(f->changeMs, 1)), stream(f->changeNewStream),
                        qPrintable(cell(f->wavChangeMs, 1)), stream(f->wavChangeNewStream),
                        qPrintable(cell(f->pssAnonMiB, 1)), qPrintable(cell(f->rssAnonMiB, 1)),
                        qPrintable(cell(f->hwmMiB, 1)), qPrintable(cell(f->pssMiB, 1)), qPrintable(cell(f->rssMiB, 1)),
                        qPrintable(cell(f->ussMiB, 1)), qPrintable(cell(f->cpuPercent, 2)),
                        qPrintable(cell(f->idleCpuPercent, 2)));
            std::fflush(stdout);
        }
    }

    const auto medianOf = [&](size_t player, std::optional<double> Figures::*field) -> std::optional<double> {
        std::vector<double> v;
        for (const Figures& f : results[player])
            if (f.*field)
                v.push_back(*(f.*field));
        if (v.empty())
            return std::nullopt;
        return median(v);
    };

    std::printf("\nmedians of %d runs (lower is better); ours/best and ours-best: ours over and less the least of "
                "the others\n  %-38s",
                runs, "");
    for (const Player& p : players)
        std::printf(" %11s", qPrintable(p.name));
    std::printf(" %10s %10s\n", "ours/best", "ours-best");
    for (size_t row = 0; row < rows.size(); ++row) {
        const Row& r = rows[row];
        const auto ourMedian = medianOf(0, r.field);
        std::optional<double> best; // the best other's median
        std::printf("  %-38s", qPrintable(r.name));
        for (size_t i = 0; i < players.size(); ++i) {
            const auto m = medianOf(i, r.field);
            std::printf(" %11s", qPrintable(cell(m, r.decimals)));
            if (i > 0 && !players[i].baseline && m)
                best = best ? std::min(*best, *m) : *m;
        }
        std::optional<double> ratio, behind;
        if (ourMedian && best && *best > 0)
            ratio = *ourMedian / *best;
        if (ourMedian && best)
            behind = *ourMedian - *best;
        std::printf(" %10s %10s\n", qPrintable(cell(ratio, 2)), qPrintable(cell(behind, r.decimals)));

        if (ratioTargets[row])
            verdicts.atMost(*ratioTargets[row], ratio);
        if (ownTargets[row])
            verdicts.atMost(*ownTargets[row], ourMedian);
        if (behindTargets[row])
            verdicts.atMost(*behindTargets[row], behind);
    }
    // Whether a player keeps its playback stream through a track change
    // (flushing it and playing on), or opens a new one for the new file.
    std::printf("  %-38s", "new stream on track change (mp3+wav)");
    for (size_t i = 0; i < players.size(); ++i) {
        int fresh = 0, changes = 0;
        for (const Figures& f : results[i]) {
            for (const auto& n : {f.changeNewStream, f.wavChangeNewStream}) {
                changes += n.has_value();
                fresh += n.value_or(false);
            }
        }
        std::printf(" %11s", changes ? qPrintable(QStringLiteral("%1/%2").arg(fresh).arg(changes)) : "n/a");
    }
    std::printf("\n\n");
    return verdicts.finish();
}
