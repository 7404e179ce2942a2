#pragma once

#include <QString>

class QFile;

namespace zelvora {

// The program's data files sit where the user, or another program, can put
// anything in their place: a named pipe, a device, a folder, a link to one of
// these. Opening a named pipe for reading waits for a writer, for good if
// none comes, and a device may never end; the user-interface thread must
// never wait on either. These helpers read and move data files without
// waiting.

enum class DataFileOpen {
    Opened,
    Missing,    // nothing at the path (nor at the end of its link)
    Refused,    // something is there, but not a regular file
    Unreadable, // a regular file that could not be opened (access refused...)
};

// Opens the file at `path` for reading into `file`, following links as usual,
// but only when it is a regular file: anything else is refused without being
// waited on. `why`, when given, receives a short reason for anything but
// Opened.
DataFileOpen OpenRegularFile(QFile& file, const QString& path, QString* why = nullptr);

// Moves whatever is at `path` (a file, a link itself rather than what it
// leads to, a pipe, a folder) to the first free name of `path` + `suffix`,
// then `path` + `suffix` + ".1", ".2" and so on, never replacing anything
// already there. Returns the new name, or an empty string when it could not
// be moved.
QString KeepAside(const QString& path, const QString& suffix);

} // namespace zelvora
