#include "base/Services.h"

#include <unistd.h>

#include <QDir>
#include <QFile>

namespace zelvora {

QString ProgramFile(const QString& name)
{
    QString folder = services().programFolder();
    // Asked of the system rather than read from the folder's mode bits, so
    // that a folder on a read-only mount counts as read-only even for root,
    // and one writable through the user's groups counts as writable.
    if (services().userDataFolder && ::access(QFile::encodeName(folder).constData(), W_OK) != 0)
        folder = services().userDataFolder();
    return QDir::toNativeSeparators(folder + QLatin1Char('/') + name);
}

Services& services()
{
    static Services current;
    return current;
}

} // namespace zelvora
