#include "base/FileReplace.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "base/Log.h"

namespace zelvora {

bool MakeFolderOf(const QString& path)
{
    return QDir().mkpath(QFileInfo(path).absolutePath());
}

bool ReplaceFile(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes through a link: it puts the new file in the place of
    // what the link leads to. That is right for a link to the user's own
    // file, but a link to a device or a pipe would have that replaced
    // wherever it is (for root, even in /dev).
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::lstat(name.constData(), &st) == 0 && S_ISLNK(st.st_mode)
        && ::stat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        qCWarning(lcFiles, "Not writing %s: it is a link to something other than a regular file",
                 name.constData());
        return false;
    }
    MakeFolderOf(path);
    QSaveFile file(path);
    // Unbuffered, so that a write the disk refuses fails here. With a buffer
    // the refusal would only come while committing, where it goes unnoticed
    // and a cut-off file would replace the good one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace zelvora
