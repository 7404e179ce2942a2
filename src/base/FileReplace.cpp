#include "base/FileReplace.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace zelvora {

bool MakeFolderOf(const QString& path)
{
    return QDir().mkpath(QFileInfo(path).absolutePath());
}

bool ReplaceFile(const QString& path, const QByteArray& bytes)
{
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
