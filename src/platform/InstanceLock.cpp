#include "platform/InstanceLock.h"

#include <unistd.h>

#include <QDir>
#include <QLockFile>

namespace zelvora::platform {

bool AnotherInstanceRunning()
{
    // One lock per user, in the temporary folder. QLockFile records our pid
    // and treats a lock whose process is gone as stale; the age rule is off
    // because a player legitimately holds its lock for days.
    static QLockFile lock(QDir::temp().filePath(
        QStringLiteral("zelvora-player-%1.lock").arg(::getuid())));
    if (lock.isLocked())
        return false;
    lock.setStaleLockTime(0);
    return !lock.tryLock(0);
}

} // namespace zelvora::platform
