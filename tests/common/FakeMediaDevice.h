#pragma once

#include <QSet>
#include <QStringList>

#include "playback/MediaDevice.h"

namespace zelvora::fakes {

// A media device that plays nothing and remembers every command, with the
// file an open saw. Length and position are whatever the test sets; every
// command takes effect at once.
class FakeMediaDevice final : public MediaDevice {
public:
    QStringList commands;
    QString openedFile;
    qint32 fakeLength = 0;
    qint32 fakePosition = 0;
    // Files whose open fails: the device ends up with nothing open, and says
    // why.
    QSet<QString> missing;

    qint32 length() const override { return fakeLength; }
    qint32 position() const override { return fakePosition; }

    void open(const QString& path) override
    {
        close();
        commands << QStringLiteral("open");
        setFileName(path);
        openedFile = path;
        setState(missing.contains(path) ? State::Closed : State::Stopped);
        if (missing.contains(path))
            emit failed(QStringLiteral("no such file"));
    }
    void close() override
    {
        commands << QStringLiteral("close");
        setState(State::Closed);
    }
    void play() override { record(QStringLiteral("play"), State::Playing); }
    void pause() override { record(QStringLiteral("pause"), State::Paused); }
    void stop() override { record(QStringLiteral("stop"), State::Stopped); }
    // With nothing open, a medium that failed is opened again, as the real
    // device does, and fails again.
    void prev() override
    {
        commands << QStringLiteral("prev");
        if (state() == State::Closed && missing.contains(fileName()))
            emit failed(QStringLiteral("no such file"));
    }
    void seek(qint32 ms) override { commands << QStringLiteral("seek %1").arg(ms); }
    void setMuted(bool muted) override { setMutedFlag(muted); }

    // Lets a test hold the device in an open that has not completed.
    using MediaDevice::setState;
    // Lets a test say what the medium's tags are.
    using MediaDevice::setTags;

private:
    void record(const QString& word, State state)
    {
        commands << word;
        if (this->state() != State::Closed)
            setState(state);
    }
};

} // namespace zelvora::fakes
