#pragma once

// A copy of a medium on a file system of the test's own (stallfs, on FUSE)
// whose reads stall from a given byte on, until the test releases them.
#include <signal.h>
#include <sys/prctl.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace zelvora::testing {

class StallingFile {
public:
    // Serves `source` with reads from byte `stallAt` on held back.
    StallingFile(const QString& source, qint64 stallAt)
    {
        if (!QFile::exists(QStringLiteral("/dev/fuse")) || !mount_.isValid())
            return;
        stallfs_.setProcessChannelMode(QProcess::MergedChannels);
        stallfs_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        stallfs_.start(QStringLiteral(STALLFS),
                       {source, QString::number(stallAt), mount_.path()});
        const QString file = mount_.filePath(QFileInfo(source).fileName());
        if (stallfs_.waitForStarted(10000)
            && QTest::qWaitFor([&] { return QFileInfo(file).size() > 0; }, 10000))
            path_ = file;
        // Should anything wait for the held reads, the test fails instead of
        // hanging: the reads are let go after a while, and released() says so.
        const pid_t pid = static_cast<pid_t>(stallfs_.processId());
        watchdog_ = std::thread([this, pid] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!done_ && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!released_.exchange(true) && pid > 0)
                ::kill(pid, SIGUSR1);
        });
    }

    ~StallingFile()
    {
        release();
        done_ = true;
        if (watchdog_.joinable())
            watchdog_.join();
        if (stallfs_.state() != QProcess::NotRunning) {
            stallfs_.terminate();
            if (!stallfs_.waitForFinished(10000))
                stallfs_.kill();
            stallfs_.waitForFinished(5000);
        }
    }

    StallingFile(const StallingFile&) = delete;
    StallingFile& operator=(const StallingFile&) = delete;

    // Empty when no FUSE file system could be mounted here.
    const QString& path() const { return path_; }
    // What stallfs said: why it could not mount, and the reads it held.
    QString why() { return QString::fromLocal8Bit(said()); }

    // How many reads have been held back so far: that the reads stalled is
    // seen, not assumed from the time that passed.
    int heldReads() { return said().count("holding a read at byte "); }

    // Lets the held reads go on, and all later ones.
    void release()
    {
        if (!released_.exchange(true) && stallfs_.state() == QProcess::Running)
            ::kill(static_cast<pid_t>(stallfs_.processId()), SIGUSR1);
    }
    bool released() const { return released_; }

private:
    // Everything stallfs printed so far; read without an event loop.
    const QByteArray& said()
    {
        stallfs_.waitForReadyRead(0);
        said_ += stallfs_.readAll();
        return said_;
    }

    QTemporaryDir mount_;
    QProcess stallfs_;
    QString path_;
    QByteArray said_;
    std::atomic<bool> released_{false};
    std::atomic<bool> done_{false};
    std::thread watchdog_;
};

} // namespace zelvora::testing
