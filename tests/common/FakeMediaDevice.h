#pragma once

#include <QStringList>

#include "playback/MediaDevice.h"

namespace zelvora::fakes {

// A media device that plays nothing and remembers every command word, with
// the file name and device type an "open" saw. Length and position are
// whatever the test sets.
class FakeMediaDevice final : public MediaDevice {
public:
    QStringList commands;
    QString openedFile;
    QString openedType;
    qint32 fakeLength = 0;
    qint32 fakePosition = 0;

    qint32 length() override { return fakeLength; }
    qint32 position() override { return fakePosition; }

protected:
    void doClose() override { commands << QStringLiteral("close"); }
    void doOpen() override
    {
        commands << QStringLiteral("open");
        openedFile = FileName();
        openedType = deviceType();
    }
    void doPlay() override { commands << QStringLiteral("play"); }
    void doPause() override { commands << QStringLiteral("pause"); }
    void doStop() override { commands << QStringLiteral("stop"); }
    void doPrev() override { commands << QStringLiteral("prev"); }
    void doSeek() override { commands << QStringLiteral("seek %1").arg(To()); }
    void applySilent(bool) override {}
};

} // namespace zelvora::fakes
