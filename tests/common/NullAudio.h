#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace zelvora::audio {

// One playback stream a client has open on the sound server.
struct Stream {
    int index = -1;      // the server's number for it; a new stream gets a new one
    qint64 pid = 0;      // the client's process id, 0 when it did not say
    bool corked = false; // paused by its client: no samples are flowing
    bool muted = false;  // silenced on the server's side
};

// A private sound server (PulseAudio) whose only output is a null sink, so
// that players under test really play, at the pace of a sound card, without
// one. It runs in a folder of its own and dies with this object, and with the
// test process too if that is killed first. Clients reach it through the
// PULSE_SERVER address below.
class NullAudioServer {
public:
    NullAudioServer();
    ~NullAudioServer();
    NullAudioServer(const NullAudioServer&) = delete;
    NullAudioServer& operator=(const NullAudioServer&) = delete;

    bool started() const { return !address_.isEmpty() && server_.state() == QProcess::Running; }

    // Ends the server, as a crash or a restart of the user's sound server
    // would, and starts it again at the same address.
    void stop();
    bool start();
    // Stops the server in its tracks (SIGSTOP), as a server that stalls does:
    // clients may still connect, but nothing they ask is answered until
    // thaw() lets it go on (SIGCONT).
    void freeze();
    void thaw();
    // "unix:/…/native", the value of PULSE_SERVER for clients.
    const QString& address() const { return address_; }
    // The source that hears everything played on the null sink.
    static QString monitorSource() { return QStringLiteral("null.monitor"); }

    // Every playback stream open now; nothing when the server cannot be asked.
    std::optional<std::vector<Stream>> streams();
    // The streams of one client.
    std::vector<Stream> streamsOf(qint64 pid);

    // What the null sink plays over `span` from now, as its monitor hears it:
    // the loudest sample of each `step` in turn, from 0 (silence) to 1 (full
    // scale); nothing when the monitor cannot be heard. An open stream that
    // is not corked may still carry nothing (its client starves it, or
    // mutes it): this tells.
    std::optional<std::vector<double>> loudness(std::chrono::milliseconds span,
                                                std::chrono::milliseconds step);

    QString log();

private:
    QTemporaryDir dir_;
    QProcess server_;
    QString address_;
};

} // namespace zelvora::audio
