#include "platform/InstanceLock.h"

#include <unistd.h>

#include <mutex>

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
    // Asked on the engine's warm-up thread as well as on the window's.
    static std::mutex asking;
    const std::lock_guard<std::mutex> held(asking);
    static QLockFile lock(lockPath());
    if (lock.isLocked())
        return false;
    lock.setStaleLockTime(0);
    return !lock.tryLock(0);
}

} // namespace zelvora::platform
