// The playlist model on its own: when it reads and writes its file.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "playlist/Playlist.h"
#include "playlist/PlaylistFile.h"

using namespace zelvora;

namespace {

class PlaylistModel : public ::testing::Test {
protected:
    QString file() const { return dir.filePath(kPlaylistFileName); }

    QTemporaryDir dir;
    Playlist list{[this] { return file(); }};
};

// Any use opens the list and reads the file once; the list is used until it
// is closed, which writes it and forgets it, and the next use reads afresh.
TEST_F(PlaylistModel, OpensOnFirstUseAndReadsAgainOnlyAfterClosing)
{
    ASSERT_TRUE(WritePlaylistFile(file(), {"/m/a.mp3"}));
    QSignalSpy opened(&list, &Playlist::opened);
    EXPECT_FALSE(list.isOpen());
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.entry(0), QString("/m/a.mp3"));
    EXPECT_TRUE(list.add("/m/b.mp3"));
    EXPECT_EQ(list.entries(), QStringList({"/m/a.mp3", "/m/b.mp3"})) << "read once";
    EXPECT_EQ(opened.count(), 1);

    list.close();
    EXPECT_FALSE(list.isOpen());
    EXPECT_EQ(ReadPlaylistFile(file()), QStringList({"/m/a.mp3", "/m/b.mp3"}));

    ASSERT_TRUE(WritePlaylistFile(file(), {"/m/c.mp3"}));
    EXPECT_EQ(list.entries(), QStringList({"/m/c.mp3"}));
    EXPECT_EQ(opened.count(), 2);
}

// Asked to read the file while not in use, the list opens, which reads it;
// it is not read a second time on top.
TEST_F(PlaylistModel, ReadingAClosedListReadsTheFileOnce)
{
    ASSERT_TRUE(WritePlaylistFile(file(), {"/m/a.mp3"}));
    list.read();
    EXPECT_EQ(list.entries(), QStringList({"/m/a.mp3"}));
    list.read();
    EXPECT_EQ(list.entries(), QStringList({"/m/a.mp3", "/m/a.mp3"})) << "an open list appends";
}

TEST_F(PlaylistModel, ClosingWhatWasNeverOpenedWritesNothing)
{
    list.close();
    EXPECT_FALSE(QFile::exists(file()));
}

// Entries that would break the file's lines are refused, as the list box
// refuses them.
TEST_F(PlaylistModel, RefusesEntriesTheFileCannotHold)
{
    EXPECT_FALSE(list.add("/m/two\nlines.mp3"));
    EXPECT_TRUE(list.add("/m/fine.mp3"));
    list.remove(5);
    list.remove(-1);
    EXPECT_EQ(list.entries(), QStringList({"/m/fine.mp3"}));
    list.remove(0);
    EXPECT_EQ(list.count(), 0);
}

} // namespace
