#pragma once

#include <QByteArray>
#include <QString>

namespace zelvora {

// Writes `bytes` as the whole of the file at `path`, creating or replacing
// it. The new file takes the old one's place only once it is complete, so a
// write that fails (a full disk, a folder that cannot be written) leaves the
// old file as it was and returns false.
bool ReplaceFile(const QString& path, const QByteArray& bytes);

} // namespace zelvora
