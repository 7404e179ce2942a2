#include "platform/InstanceLock.h"

#include <unistd.h>

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

namespace zelvora::platform {

namespace {

QString lockPath()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return QDir(runtime).filePath(QStringLiteral("zelvora-player.lock"));
    return QDir::temp().filePath(QStringLiteral("zelvora-player-%1.lock").arg(::getuid()));
}

} // namespace

bool AnotherInstanceRunning()
{
    // One lock per user, in the user's own runtime folder, where no other user
    // can plant a file of that name to keep the player from starting. Without
    // one, the temporary folder, with the user's id in the name. QLockFile
    // records our pid and treats a lock whose process is gone as stale; the
    // age rule is off because a player legitimately holds its lock for days.
    static QLockFile lock(lockPath());
    if (lock.isLocked())
        return false;
    lock.setStaleLockTime(0);
    return !lock.tryLock(0);
}

} // namespace zelvora::platform
