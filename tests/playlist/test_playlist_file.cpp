// The playlist file's bytes, what the reader takes and refuses, and what a
// failed write leaves behind.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "base/FileNames.h"
#include "common/FileSizeLimit.h"
#include "common/OrdinaryUser.h"
#include "playlist/PlaylistFile.h"

using namespace zelvora;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::optional<QStringList> parse(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return ReadPlaylist(buffer);
}

class PlaylistFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QString::fromLatin1(kPlaylistFileName)); }
};

TEST_F(PlaylistFileTest, WritesCountThenEntriesEachEndingInCrLf)
{
    // An empty list is written as its count line alone; the raw-byte check on the next line pins
    // it to exactly these three bytes, so no byte-order mark can precede it.
    ASSERT_TRUE(WritePlaylistFile(path(), {}));
    EXPECT_EQ(readAll(path()), QByteArray("0\r\n"));
    EXPECT_EQ(readAll(path()), QByteArray::fromRawData("\x30\x0d\x0a", 3));

    // The second entry is written in UTF-8, while the third keeps its GBK bytes through
    // PathFromBytes, so the file may hold mixed encodings line by line.
    ASSERT_TRUE(WritePlaylistFile(
        path(), {"/m/a.mp3", "/m/歌 曲.wma", PathFromBytes("/m/\xb3\xa4\xb8\xe8.mp3")}));
    EXPECT_EQ(readAll(path()), QByteArray("3\r\n/m/a.mp3\r\n/m/\xe6\xad\x8c \xe6\x9b\xb2.wma\r\n"
                                          "/m/\xb3\xa4\xb8\xe8.mp3\r\n"))
        << "no byte-order mark, and the path's own bytes, UTF-8 or not";
}

// Round 0 writes the entries, and rounds 1 to 4 read back what was written and write it again; any
// trimmed space, dropped empty row or added carriage return would pile up over four passes and
// fail the final compare.
TEST_F(PlaylistFileTest, RoundTripKeepsEveryEntryExactlyAndNeverGrows)
{
    const QStringList entries = {
        "/m/a, b, c.mp3",
        "/m/\"quoted\".wav",
        "  /m/leading and trailing.mid  ",
        "",
        "/音乐/周末 歌单/第一首.mp3",
        "/m/tab\there.rm",
        "/m/ends in cr\r",
        "",
        PathFromBytes("/m/\xb3\xa4\xb8\xe8.mp3"), // GBK
        PathFromBytes("/m/caf\xe9 \xff\xfe.wav"),  // Latin-1 and stray bytes
    };
    QStringList list;
    for (int round = 0; round < 5; ++round) {
        list.clear();
        // In round 0 the file does not exist yet, so this read is nullopt and goes unused.
        const auto read = ReadPlaylistFile(path());
        if (round > 0) {
            ASSERT_TRUE(read.has_value());
            list = *read;
        } else {
            list = entries;
        }
        ASSERT_TRUE(WritePlaylistFile(path(), list));
    }
    EXPECT_EQ(ReadPlaylistFile(path()), entries);
}

TEST_F(PlaylistFileTest, MissingFileGivesNothingAndIsNotCreated)
{
    // A missing file reads as nullopt, not as an empty list, so callers can tell "no file" from
    // "no entries".
    EXPECT_FALSE(ReadPlaylistFile(path()).has_value());
    EXPECT_FALSE(QFile::exists(path()));
}

struct BadFile {
    const char* name;
    QByteArray bytes;
};

class BadPlaylistFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadPlaylistFile, AddsNothing)
{
    const auto read = parse(GetParam().bytes);
    // Both nullopt and an empty list pass; the message is streamed only on failure, when an entry
    // list was returned.
    EXPECT_TRUE(!read || read->isEmpty()) << read->join('|').toStdString();
}

// The count must be plain digits, and it must not exceed the lines present: a count of 3 over two
// lines gives nothing at all, not a partial list. 32768 is refused while 32767 is taken below, so
// the upper bound falls between them.
INSTANTIATE_TEST_SUITE_P(
    Table, BadPlaylistFile,
    ::testing::Values(BadFile{"CountsMoreThanItHolds", "3\r\n/a.mp3\r\n/b.mp3\r\n"},
                      BadFile{"CountsZero", "0\r\n/a.mp3\r\n/b.mp3\r\n"},
                      BadFile{"Negative", "-1\r\n/a.mp3\r\n"},
                      BadFile{"PlusSign", "+1\r\n/a.mp3\r\n"},
                      BadFile{"TooMany", "32768\r\n/a.mp3\r\n"},
                      BadFile{"HugeNumber", "99999999999999999999\r\n/a.mp3\r\n"},
                      BadFile{"NotANumber", "two\r\n/a.mp3\r\n/b.mp3\r\n"},
                      BadFile{"Fraction", "1.5\r\n/a.mp3\r\n"},
                      BadFile{"EmptyFirstLine", "\r\n/a.mp3\r\n"},
                      BadFile{"EmptyFile", ""},
                      BadFile{"Binary", QByteArray("\x00\x01\x02\xff", 4)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlaylistReader, ReadsExactlyTheCountedEntries)
{
    struct Case {
        QByteArray bytes;
        QStringList entries;
    };
    // The count alone decides how many lines are taken, so rows after it are ignored; bare LF and
    // a final unended line are accepted, spaces and leading zeros round the count are allowed
    // ("007" reads as 7), and a leading UTF-8 mark is dropped only at the very start of the file.
    const Case cases[] = {
        {"2\r\n/a.mp3\r\n/b.mp3\r\n\r\n\r\n", {"/a.mp3", "/b.mp3"}},
        {"2\r\n/a.mp3\r\n/b.mp3\r\n/c.mp3\r\ngarbage", {"/a.mp3", "/b.mp3"}},
        {"2\n/a.mp3\n/b.mp3\n", {"/a.mp3", "/b.mp3"}},           // edited by hand
        {"2\r\n/a.mp3\n/b.mp3", {"/a.mp3", "/b.mp3"}},           // mixed, last unended
        {"1\r\n\r\n", {""}},                                     // one empty row
        {" 1 \r\n/a.mp3\r\n", {"/a.mp3"}},                       // spaces round the count
        {"007\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n", {"1", "2", "3", "4", "5", "6", "7"}},
        {"\xef\xbb\xbf" "1\r\n/a.mp3\r\n", {"/a.mp3"}},                // saved by a Windows editor
        // Only the file's mark goes; one that begins a name is the name's.
        {"\xef\xbb\xbf" "1\r\n\xef\xbb\xbf/a.mp3\r\n", {QChar(0xFEFF) + QString("/a.mp3")}},
        {"1\r\n/m/\xb3\xa4\xb8\xe8.mp3\r\n", {PathFromBytes("/m/\xb3\xa4\xb8\xe8.mp3")}},
    };
    for (const Case& c : cases) {
        const auto read = parse(c.bytes);
        ASSERT_TRUE(read.has_value()) << c.bytes.toStdString();
        EXPECT_EQ(*read, c.entries) << c.bytes.toStdString();
    }
}

TEST(PlaylistReader, TakesTheLargestCount)
{
    QByteArray bytes = "32767\r\n";
    // i runs from 0 to 32766, so the last entry is "/m/32766.mp3".
    for (int i = 0; i < 32767; ++i)
        bytes += "/m/" + QByteArray::number(i) + ".mp3\r\n";
    const auto read = parse(bytes);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->size(), 32767);
    EXPECT_EQ(read->last(), QString("/m/32766.mp3"));
}

// Each file that was not a list is kept under a name of its own; a list
// written by the program is only ever rewritten.
TEST_F(PlaylistFileTest, SavingKeepsEveryFileThatWasNotAListUnderANewName)
{
    // Overwrites the playlist with raw bytes, as another program or the user might.
    const auto put = [this](const QByteArray& bytes) {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    };
    const QByteArray first = "2\r\n/m/a.mp3\r\n";
    const QByteArray second = "x\r\n/m/b.mp3\r\n";
    // This file counts 2 but holds one entry, so it is not a list; the first write moves it to
    // ".unread". The second write replaces a list the program wrote itself and makes no copy. The
    // "x" file that follows finds ".unread" taken and goes to ".unread.1", which leaves three
    // files.
    put(first);
    ASSERT_TRUE(WritePlaylistFile(path(), {"/m/one.mp3"}));
    ASSERT_TRUE(WritePlaylistFile(path(), {"/m/two.mp3"}));
    put(second);
    ASSERT_TRUE(WritePlaylistFile(path(), {"/m/three.mp3"}));

    EXPECT_EQ(readAll(path()), QByteArray("1\r\n/m/three.mp3\r\n"));
    EXPECT_EQ(readAll(path() + ".unread"), first);
    EXPECT_EQ(readAll(path() + ".unread.1"), second);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);
}

// A file the user may not read may still be a list; it is kept like any other
// that was not read. Root reads past permissions, so this runs as a user.
TEST_F(PlaylistFileTest, FileThatCouldNotBeReadIsKeptToo)
{
    const QByteArray mine = "1\r\n/m/mine.mp3\r\n";
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(mine), mine.size());
    }
    // The file becomes write-only for its owner, and the folder is opened to everyone so the
    // ordinary user can still create and rename entries in it.
    ASSERT_TRUE(QFile::setPermissions(path(), QFile::WriteOwner));
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner
                                                      | QFile::ExeOwner | QFile::ReadOther
                                                      | QFile::WriteOther | QFile::ExeOther));
    {
        // Inside this scope the read fails, yet the write succeeds and moves the unreadable file
        // aside. Root returns at the closing brace, so readAll can check both files afterwards.
        fakes::AsOrdinaryUser user;
        ASSERT_TRUE(user.active()) << "cannot give up root";
        EXPECT_FALSE(ReadPlaylistFile(path()).has_value());
        EXPECT_TRUE(WritePlaylistFile(path(), {"/m/new.mp3"}));
    }
    EXPECT_EQ(readAll(path()), QByteArray("1\r\n/m/new.mp3\r\n"));
    EXPECT_EQ(readAll(path() + ".unread"), mine);
}

TEST_F(PlaylistFileTest, EntryWithALineFeedIsLeftOutRatherThanShiftingTheRest)
{
    // The middle entry would split into two lines and throw off the count; the round trip drops
    // it, and a and c keep their order.
    ASSERT_TRUE(WritePlaylistFile(path(), {"/m/a.mp3", "/m/two\nlines.mp3", "/m/c.mp3"}));
    EXPECT_EQ(ReadPlaylistFile(path()), QStringList({"/m/a.mp3", "/m/c.mp3"}));
}

// A write that cannot finish (here: the file-size limit stands for a full
// disk) must leave the previous playlist whole, and no half-written file.
TEST_F(PlaylistFileTest, FailedWriteLeavesThePreviousFileWhole)
{
    // The old file is 35 bytes, which fits under the 256-byte limit. Each of the 200 new entries
    // is 42 bytes with its CRLF, about 8.4 KB in all, so the write has to fail partway through.
    const QStringList old = {"/m/old one.mp3", "/m/old two.mp3"};
    ASSERT_TRUE(WritePlaylistFile(path(), old));
    const QByteArray before = readAll(path());

    QStringList big;
    for (int i = 0; i < 200; ++i)
        big << QStringLiteral("/m/a rather long folder name/track %1.mp3").arg(i);

    bool written = true;
    {
        // The limit applies only inside these braces, so the reads that follow are not held to it.
        fakes::FileSizeLimit full(256);
        ASSERT_TRUE(full.active());
        written = WritePlaylistFile(path(), big);
    }

    EXPECT_FALSE(written);
    EXPECT_EQ(readAll(path()), before);
    // Only the playlist remains, with no ".unread" copy: the old file was a valid list, so it was
    // not moved aside.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({kPlaylistFileName}))
        << "the unfinished copy is removed";
}

} // namespace
