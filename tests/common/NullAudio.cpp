/*
 * Runs a private PulseAudio server for tests and asks it about what clients play. start() launches
 * the server in the temporary folder with an anonymous Unix socket and a null sink, then polls
 * until pactl gets an answer; only then is address_ set, and started() depends on it. streams()
 * and streamsOf() read the server's sink inputs through pactl's JSON output. loudness() records
 * the null sink's monitor with parec and reduces the raw samples to one peak per step. stop() ends
 * the process, and start() refuses to run again until it has.
 */
#include "NullAudio.h"

#include <signal.h>
#include <sys/prctl.h>

#include <algorithm>
#include <cstdlib>

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QtEndian>

namespace zelvora::audio {

namespace {

QString pactl() { return QStringLiteral("pactl"); }

// Asks the server at `address` something through pactl; the raw answer, or
// nothing when pactl failed.
std::optional<QByteArray> ask(const QString& address, const QStringList& question)
{
    QProcess p;
    p.start(pactl(), QStringList{QStringLiteral("--server=") + address} + question);
    // A timeout, a crash or a nonzero exit all count as no answer.
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return p.readAllStandardOutput();
}

} // namespace

NullAudioServer::NullAudioServer() { start(); }

bool NullAudioServer::start()
{
    // Refuses while any server process is still alive, and when the temporary folder could not be
    // made.
    if (!dir_.isValid() || server_.state() != QProcess::NotRunning)
        return false;
    // The server keeps its runtime files, and looks for its configuration,
    // under this folder only, so it never meets the user's own sound server.
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString socket = dir_.filePath(QStringLiteral("native"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir_.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.path());
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("PULSE_SERVER"));
    server_.setProcessEnvironment(env);
    server_.setProcessChannelMode(QProcess::MergedChannels);
    server_.setStandardOutputFile(dir_.filePath(QStringLiteral("server.log")));
    // This runs in the child before exec, so the kernel kills the server if the test process dies
    // without running the destructor.
    server_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // -n: none of the system's default modules (no real sound cards, no
    // desktop hooks); the clients' socket takes anyone who can reach it,
    // which is only this user, as the folder is private.
    server_.start(QStringLiteral("pulseaudio"),
                  {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                   QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                   QStringLiteral("--system=no"), QStringLiteral("--log-target=stderr"),
                   QStringLiteral("-L"),
                   QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket,
                   QStringLiteral("-L"),
                   QStringLiteral("module-null-sink sink_name=null rate=44100")});
    if (!server_.waitForStarted(10000))
        return false;
    const QString address = QStringLiteral("unix:") + socket;
    const QDeadlineTimer deadline(10000);
    // Polls every 50 ms for up to 10 s, and stops early if the server exits. The socket file
    // existing is not enough: pactl info must also succeed before the address is published.
    while (!deadline.hasExpired() && server_.state() == QProcess::Running) {
        if (QFile::exists(socket) && ask(address, {QStringLiteral("info")})) {
            address_ = address;
            return true;
        }
        QThread::msleep(50);
    }
    return false;
}

NullAudioServer::~NullAudioServer() { stop(); }

void NullAudioServer::freeze()
{
    if (server_.state() == QProcess::Running)
        ::kill(pid_t(server_.processId()), SIGSTOP);
}

void NullAudioServer::thaw()
{
    if (server_.state() == QProcess::Running)
        ::kill(pid_t(server_.processId()), SIGCONT);
}

void NullAudioServer::stop()
{
    if (server_.state() != QProcess::NotRunning) {
        // A frozen server would not see the request to end.
        thaw();
        // The server gets 5 s to end on SIGTERM before it is killed.
        server_.terminate();
        if (!server_.waitForFinished(5000)) {
            server_.kill();
            server_.waitForFinished(5000);
        }
    }
}

std::optional<std::vector<Stream>> NullAudioServer::streams()
{
    if (!started())
        return std::nullopt;
    const auto answer = ask(address_, {QStringLiteral("--format=json"), QStringLiteral("list"),
                                       QStringLiteral("sink-inputs")});
    if (!answer)
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(*answer);
    if (!doc.isArray())
        return std::nullopt;
    std::vector<Stream> out;
    for (const QJsonValue& v : doc.array()) {
        const QJsonObject o = v.toObject();
        Stream s;
        // A missing index reads as -1, Stream's own default.
        s.index = o.value(QStringLiteral("index")).toInt(-1);
        s.corked = o.value(QStringLiteral("corked")).toBool();
        s.muted = o.value(QStringLiteral("mute")).toBool();
        // The process id comes back as a string property. An absent or non-numeric one becomes 0,
        // meaning the client did not say.
        s.pid = o.value(QStringLiteral("properties"))
                    .toObject()
                    .value(QStringLiteral("application.process.id"))
                    .toString()
                    .toLongLong();
        out.push_back(s);
    }
    return out;
}

std::vector<Stream> NullAudioServer::streamsOf(qint64 pid)
{
    std::vector<Stream> out;
    // An unreachable server gives an empty list, just as a server with no streams does.
    for (const Stream& s : streams().value_or(std::vector<Stream>{}))
        if (s.pid == pid)
            out.push_back(s);
    return out;
}

std::optional<std::vector<double>> NullAudioServer::loudness(std::chrono::milliseconds span,
                                                              std::chrono::milliseconds step)
{
    if (!started() || step.count() <= 0)
        return std::nullopt;
    // Mono at 8 kHz is plenty to tell sound from silence; the wait counts
    // the samples that came, not the time, since the recording takes a
    // moment to start.
    constexpr qsizetype kRate = 8000;
    // Example: with step 100 ms, perStep = 8000*100/1000 = 800 samples. With span 1000 ms there
    // are 10 steps, so wanted = 800*10*2 = 16000 bytes, two per s16le sample. Integer division
    // drops a partial last step.
    const qsizetype perStep = kRate * step.count() / 1000;
    const qsizetype wanted = perStep * (span / step) * 2;
    QProcess rec;
    rec.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    rec.start(QStringLiteral("parec"),
              {QStringLiteral("--server=") + address_, QStringLiteral("--device=") + monitorSource(),
               QStringLiteral("--raw"), QStringLiteral("--format=s16le"), QStringLiteral("--channels=1"),
               QStringLiteral("--rate=%1").arg(kRate), QStringLiteral("--latency-msec=20")});
    QByteArray samples;
    const QDeadlineTimer deadline(span.count() + 10000);
    // The loop reads in 100 ms waits until enough bytes have come, the deadline of span plus 10 s
    // passes, or parec exits.
    while (rec.waitForStarted(10000) && samples.size() < wanted && !deadline.hasExpired()
           && rec.state() == QProcess::Running) {
        rec.waitForReadyRead(100);
        samples += rec.readAllStandardOutput();
    }
    rec.kill();
    rec.waitForFinished(5000);
    // A short recording gives nothing rather than peaks for only part of the span.
    if (samples.size() < wanted)
        return std::nullopt;
    std::vector<double> peaks;
    // Each window is perStep*2 bytes. Bytes read beyond wanted are ignored. Dividing by 32768 maps
    // the most negative sample to exactly 1.
    for (qsizetype from = 0; from < wanted; from += perStep * 2) {
        int peak = 0;
        for (qsizetype i = from; i < from + perStep * 2; i += 2)
            peak = std::max(peak, std::abs(int(qFromLittleEndian<qint16>(samples.constData() + i))));
        peaks.push_back(peak / 32768.0);
    }
    return peaks;
}

QString NullAudioServer::log()
{
    QFile f(dir_.filePath(QStringLiteral("server.log")));
    // An empty string when the log cannot be opened, for example before the server has written
    // one.
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
}

} // namespace zelvora::audio
