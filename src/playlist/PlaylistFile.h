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

// Replaces the file at `path` with `entries`. The new file is written beside
// the old one and takes its place only when it is complete, so a failed write
// (no room, no permission, a crash) leaves the previous playlist whole.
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
// and is not created.
std::optional<QStringList> ReadPlaylistFile(const QString& path);

} // namespace zelvora
