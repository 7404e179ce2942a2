#pragma once

#include <QByteArray>
#include <QString>

namespace zelvora {

// Makes the folder that is to hold the file at `path`, with any folders
// above it that are missing; true when it is there.
bool MakeFolderOf(const QString& path);

// Writes `bytes` as the whole of the file at `path`, creating or replacing
// it, and its folder when that is missing. The new file takes the old one's
// place only once it is complete, so a write that fails (a full disk, a
// folder that cannot be written) leaves the old file as it was and returns
// false. A link is written through only to a regular file (or to nothing
// yet); a link to a device, a pipe or a folder is refused.
bool ReplaceFile(const QString& path, const QByteArray& bytes);

} // namespace zelvora
