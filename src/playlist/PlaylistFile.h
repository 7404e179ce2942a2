#pragma once

#include <optional>

#include <QByteArray>
#include <QStringList>

class QIODevice;

namespace zelvora {

// The playlist file keeps the playlist between runs: the number of entries on
// the first line, then one entry (a media path) per line, every line ending in
// CR LF, the paths in the file system's own bytes.
inline constexpr const char* kPlaylistFileName = "myplayer.zv";

// The count is 16-bit; no playlist holds more entries than this.
inline constexpr int kMaxPlaylistEntries = 32767;

// Whether `entry` can be kept in the file as one line. A name holding a line
// feed would come back as two entries and shift every entry after it.
bool StorableEntry(const QString& entry);

// The whole file for `entries`, byte for byte.
QByteArray PlaylistFileBytes(const QStringList& entries);

// Next to the playlist file, the name of what was at its place and could not
// be read as a list when a list was saved there; ".1", ".2"... follow when
// that name is taken.
inline constexpr const char* kUnreadSuffix = ".unread";

// Replaces the file at `path` with `entries`. The new file is written beside
// the old one and takes its place only when it is complete, so a failed write
// (no room, no permission, a crash) leaves the previous playlist whole.
// Whatever is at `path` and is not a list (see ExaminePlaylistFile) is first
// moved to `path` + kUnreadSuffix, never over an earlier one, and reported on
// standard error; when it cannot be moved, nothing is written.
// Returns false when the file could not be replaced.
bool WritePlaylistFile(const QString& path, const QStringList& entries);

// Reads a whole playlist from `in`: all of it or nothing. Gives no entries
// when the first line is missing or not a count from 0 to 32,767, or when
// fewer entry lines follow than it counts. Accepts LF as well as CR LF and a
// leading UTF-8 byte-order mark, and never reads past the last counted entry.
// Each entry keeps its bytes whatever they are (see PathFromBytes), so that
// writing it back gives the same line.
std::optional<QStringList> ReadPlaylist(QIODevice& in);

// The same for the file at `path`; a file that cannot be opened gives nothing
// and is not created. Only a regular file (or a link to one) is read, and
// nothing here waits: a named pipe or a device in the file's place gives
// nothing. Why something that is there gives nothing goes to standard error.
std::optional<QStringList> ReadPlaylistFile(const QString& path);

enum class PlaylistFileState {
    Missing,
    // A count, as many entries, then nothing but line ends: what a list
    // read from it holds is all it holds.
    List,
    // Anything else that is there: unreadable, not a regular file, a count
    // that does not parse or is not matched by the entries, or lines past
    // the counted entries (a list longer than the count allows keeps them
    // there). Writing over it would lose what was never read.
    NotAList,
};

// What is at `path`; `why`, when given, says why it is not a list.
PlaylistFileState ExaminePlaylistFile(const QString& path, QString* why = nullptr);

} // namespace zelvora
