#include "playlist/PlaylistFile.h"

#include <QFile>

#include "base/FileNames.h"
#include "base/FileReplace.h"

namespace zelvora {

namespace {

const QByteArray kLineEnd("\r\n");
// Editors on Windows often begin a UTF-8 file with this mark.
const QByteArray kByteOrderMark("\xEF\xBB\xBF");

// One line without its line end; nothing when the input has no more lines.
// A last line with no line end still counts.
std::optional<QByteArray> nextLine(QIODevice& in)
{
    if (in.atEnd())
        return std::nullopt;
    QByteArray line = in.readLine();
    if (line.endsWith('\n'))
        line.chop(1);
    else if (line.isEmpty())
        return std::nullopt; // a read error, not an empty line
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

// The count: decimal digits, 0 to 32,767. Spaces round it are forgiven, for
// files edited by hand; signs and anything else are not.
std::optional<int> parseCount(QByteArray line)
{
    line = line.trimmed();
    if (line.isEmpty())
        return std::nullopt;
    int n = 0;
    for (const char c : line) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
        if (n > kMaxPlaylistEntries)
            return std::nullopt;
    }
    return n;
}

} // namespace

bool StorableEntry(const QString& entry) { return !entry.contains(QLatin1Char('\n')); }

QByteArray PlaylistFileBytes(const QStringList& entries)
{
    QList<QByteArray> lines;
    lines.reserve(entries.size());
    qsizetype size = 8;
    for (const QString& entry : entries) {
        if (!StorableEntry(entry) || lines.size() == kMaxPlaylistEntries)
            continue;
        lines << PathBytes(entry);
        size += lines.back().size() + 2;
    }
    QByteArray bytes;
    bytes.reserve(size);
    bytes += QByteArray::number(lines.size());
    bytes += kLineEnd;
    for (const QByteArray& line : lines) {
        bytes += line;
        bytes += kLineEnd;
    }
    return bytes;
}

bool WritePlaylistFile(const QString& path, const QStringList& entries)
{
    return ReplaceFile(path, PlaylistFileBytes(entries));
}

std::optional<QStringList> ReadPlaylist(QIODevice& in)
{
    auto first = nextLine(in);
    if (!first)
        return std::nullopt;
    // A mark before the count would make it unreadable, and the next save
    // would then write an empty list over the user's.
    if (first->startsWith(kByteOrderMark))
        first->remove(0, kByteOrderMark.size());
    const auto count = parseCount(*first);
    if (!count)
        return std::nullopt;
    QStringList entries;
    entries.reserve(*count);
    for (int i = 0; i < *count; ++i) {
        const auto line = nextLine(in);
        if (!line)
            return std::nullopt;
        entries << PathFromBytes(*line);
    }
    return entries;
}

std::optional<QStringList> ReadPlaylistFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return ReadPlaylist(file);
}

} // namespace zelvora
