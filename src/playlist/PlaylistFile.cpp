#include "playlist/PlaylistFile.h"

#include <cerrno>
#include <cstring>

#include <QFile>

#include "base/DataFiles.h"
#include "base/FileNames.h"
#include "base/Log.h"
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

// Reads the count and the entries it counts, into `entries` when given (the
// check before a write only needs to know they are there). False, with the
// reason in `why`, when the count or an entry is missing.
bool readCounted(QIODevice& in, QStringList* entries, QString* why = nullptr)
{
    const auto fail = [why](const char* reason) {
        if (why)
            *why = QString::fromLatin1(reason);
        return false;
    };
    auto first = nextLine(in);
    if (!first)
        return fail("it is empty");
    // A mark before the count would make it unreadable, and the next save
    // would then write an empty list over the user's.
    if (first->startsWith(kByteOrderMark))
        first->remove(0, kByteOrderMark.size());
    const auto count = parseCount(*first);
    if (!count)
        return fail("its first line is not a count from 0 to 32767");
    if (entries)
        entries->reserve(*count);
    for (int i = 0; i < *count; ++i) {
        const auto line = nextLine(in);
        if (!line)
            return fail("it holds fewer entries than its count");
        if (entries)
            *entries << PathFromBytes(*line);
    }
    return true;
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

// What is at the path and was never read as a list may be the user's only
// copy of a list (edited by hand, written by another program, longer than
// this program takes): it goes aside under a name that says it was not read,
// and if it cannot, the list is not saved rather than written over it.
bool WritePlaylistFile(const QString& path, const QStringList& entries)
{
    QString why;
    if (ExaminePlaylistFile(path, &why) == PlaylistFileState::NotAList) {
        const QString kept = KeepAside(path, QString::fromLatin1(kUnreadSuffix));
        if (kept.isEmpty()) {
            const int error = errno;
            qCWarning(lcPlaylist,
                      "Not saving the playlist to %s: what is there is not a playlist (%s) and "
                      "could not be kept aside (%s)",
                      PathBytes(path).constData(), qUtf8Printable(why), std::strerror(error));
            return false;
        }
        qCWarning(lcPlaylist, "Kept %s as %s before saving the playlist: it was not a playlist (%s)",
                 PathBytes(path).constData(), PathBytes(kept).constData(), qUtf8Printable(why));
    }
    return ReplaceFile(path, PlaylistFileBytes(entries));
}

std::optional<QStringList> ReadPlaylist(QIODevice& in)
{
    QStringList entries;
    if (!readCounted(in, &entries))
        return std::nullopt;
    return entries;
}

std::optional<QStringList> ReadPlaylistFile(const QString& path)
{
    QFile file;
    QString why;
    const DataFileOpen opened = OpenRegularFile(file, path, &why);
    if (opened == DataFileOpen::Missing)
        return std::nullopt;
    if (opened != DataFileOpen::Opened) {
        qCWarning(lcPlaylist, "Not reading the playlist %s: %s", PathBytes(path).constData(),
                  qUtf8Printable(why));
        return std::nullopt;
    }
    QStringList entries;
    if (!readCounted(file, &entries, &why)) {
        qCWarning(lcPlaylist, "Not reading the playlist %s: %s", PathBytes(path).constData(),
                  qUtf8Printable(why));
        return std::nullopt;
    }
    return entries;
}

PlaylistFileState ExaminePlaylistFile(const QString& path, QString* why)
{
    QString reason;
    const auto verdict = [&](PlaylistFileState state) {
        if (why)
            *why = reason;
        return state;
    };
    QFile file;
    switch (OpenRegularFile(file, path, &reason)) {
    case DataFileOpen::Missing:
        return verdict(PlaylistFileState::Missing);
    case DataFileOpen::Refused:
    case DataFileOpen::Unreadable:
        return verdict(PlaylistFileState::NotAList);
    case DataFileOpen::Opened:
        break;
    }
    if (!readCounted(file, nullptr, &reason))
        return verdict(PlaylistFileState::NotAList);
    // Line ends alone may follow, as after a file saved by an editor that
    // adds one; anything else would be lost by writing over the file.
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(64 * 1024);
        if (chunk.isEmpty()) {
            reason = file.errorString();
            return verdict(PlaylistFileState::NotAList);
        }
        for (const char c : chunk) {
            if (c != '\r' && c != '\n') {
                reason = QStringLiteral("lines follow its counted entries");
                return verdict(PlaylistFileState::NotAList);
            }
        }
    }
    return verdict(PlaylistFileState::List);
}

} // namespace zelvora
