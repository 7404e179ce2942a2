#include "base/DataFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "base/FileNames.h"

namespace zelvora {

namespace {

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

void tell(QString* why, const QString& text)
{
    if (why)
        *why = text;
}

// Renames `from` to `to` unless `to` exists. The kernel settles that in one
// step where the file system allows it; elsewhere a hard link does (it too
// refuses an existing name); a folder on such a file system is checked
// first. QFile::rename is no use here: where renaming fails it copies,
// reading the source, and a named pipe would hold it there.
bool renameNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (::link(from.constData(), to.constData()) == 0)
        return ::unlink(from.constData()) == 0;
    if (errno != EPERM)
        return false;
    struct stat st;
    if (::lstat(to.constData(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.constData(), to.constData()) == 0;
}

} // namespace

DataFileOpen OpenRegularFile(QFile& file, const QString& path, QString* why)
{
    const QByteArray name = PathBytes(path);
    // Looked at before opening, so that a device is not even opened (opening
    // some has effects of its own)...
    struct stat st;
    if (::stat(name.constData(), &st) != 0) {
        const int error = errno;
        tell(why, QString::fromLocal8Bit(std::strerror(error)));
        return error == ENOENT ? DataFileOpen::Missing : DataFileOpen::Unreadable;
    }
    if (!S_ISREG(st.st_mode)) {
        tell(why, kindOf(st.st_mode));
        return DataFileOpen::Refused;
    }
    // ...and again on what was opened, since the name may have been given to
    // a pipe meanwhile: without O_NONBLOCK, open() itself would wait on it.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        tell(why, QString::fromLocal8Bit(std::strerror(error)));
        return error == ENOENT ? DataFileOpen::Missing : DataFileOpen::Unreadable;
    }
    if (::fstat(fd, &st) != 0) {
        tell(why, QString::fromLocal8Bit(std::strerror(errno)));
        ::close(fd);
        return DataFileOpen::Unreadable;
    }
    if (!S_ISREG(st.st_mode)) {
        tell(why, kindOf(st.st_mode));
        ::close(fd);
        return DataFileOpen::Refused;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        tell(why, file.errorString());
        ::close(fd);
        return DataFileOpen::Unreadable;
    }
    return DataFileOpen::Opened;
}

QString KeepAside(const QString& path, const QString& suffix)
{
    const QByteArray from = PathBytes(path);
    // More than enough for a user's copies; past it something keeps making
    // them, and filling the folder would not help.
    for (int i = 0; i < 1000; ++i) {
        const QString to = path + suffix + (i == 0 ? QString() : QStringLiteral(".%1").arg(i));
        if (renameNoReplace(from, PathBytes(to)))
            return to;
        if (errno != EEXIST)
            return {};
    }
    return {};
}

} // namespace zelvora
