// The file list on its own: which files it shows, in what order, what it
// takes as a folder and what it refuses, and when it reports a double-click.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <system_error>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "base/FileNames.h"
#include "common/OrdinaryUser.h"
#include "common/RawFiles.h"
#include "ui/FileListBox.h"

using namespace zelvora;

namespace {

// The five media extensions joined by semicolons; SetUp gives this pattern to every list, and the
// first test checks that Pattern returns the same string.
const QString kMediaPattern = "*.mp3;*.wma;*.wav;*.mid;*.rm";

void touch(const QString& path)
{
    // An ASSERT inside a void helper returns only from the helper, not from the test. The message
    // prints the path's raw bytes, so names that are not UTF-8 still show.
    ASSERT_TRUE(fakes::MakeFile(path)) << PathBytes(path).toStdString();
}

// The list reads its folder on a worker thread; this waits for the rows.
[[nodiscard]] bool listed(const FileListBox& list)
{
    // Turns the event loop until listing() is false and gives up after ten seconds. The result is
    // nodiscard, so a timed-out wait cannot pass unnoticed.
    return QTest::qWaitFor([&] { return !list.listing(); }, 10000);
}

// Restores the current folder a test changes.
struct CurrentFolder {
    // Read when the object is built, so the object must be made before the test changes folder.
    QString saved = QDir::currentPath();
    ~CurrentFolder() { QDir::setCurrent(saved); }
};

// Each test gets a fresh temporary media folder and a parentless list with the media pattern, 169
// by 282 like the list in the folder window.
class FileList : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(media.isValid());
        list = std::make_unique<FileListBox>(nullptr, "File1", QRect(0, 0, 169, 282));
        list->setPattern(kMediaPattern);
    }

    // Runs before media's own destructor.
    void TearDown() override { fakes::RemoveTree(media.path()); }

    QString at(const QString& name) const { return media.filePath(name); }

    void select(int row)
    {
        // Clicks the centre of the row's rectangle in viewport coordinates, so the selection comes
        // from a real mouse click and not from the model.
        const QPoint p = list->visualRect(list->model()->index(row, 0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, p);
    }

    QTemporaryDir media;
    std::unique_ptr<FileListBox> list;
};

TEST_F(FileList, ShowsMatchingFilesOnlyWithoutRegardToCaseSortedByName)
{
    struct Entry {
        const char* name;
        bool listed;
    };
    // Every name is created as a file. The trailing entries must stay out: an extension followed
    // by .txt, another extension, a bare name with no dot, and a hidden file that does match.
    const Entry entries[] = {
        {"e.RM", true},
        {"c.Wav", true},
        {"B.WMA", true},
        {"a.mp3", true},
        {"d.mid", true},
        {"歌曲 一.mp3", true},
        {"new\nline.mp3", true},
        {"\xb3\xa4\xb8\xe8.mp3", true}, // GBK
        {"\xb3\xa4.MP3.txt", false},
        {"f.mp4", false},
        {"g.mp3.txt", false},
        {"mp3", false},
        {".hidden.mp3", false},
    };
    for (const Entry& e : entries)
        touch(at(PathFromBytes(e.name)));
    // A folder whose name matches *.mp3 must not be listed; only files are.
    ASSERT_TRUE(QDir(media.path()).mkdir("h.mp3"));

    ASSERT_TRUE(list->setPath(media.path()));
    ASSERT_TRUE(listed(*list));

    const QString gbk = PathFromBytes("\xb3\xa4\xb8\xe8.mp3");
    // The order ignores case (a, B, c, d, e), then the name starting with n, then the CJK name,
    // then the GBK one. rows() keeps that name's bytes, so it is compared with PathFromBytes.
    EXPECT_EQ(list->rows(), QStringList({"a.mp3", "B.WMA", "c.Wav", "d.mid", "e.RM",
                                         "new\nline.mp3", "歌曲 一.mp3", gbk}));
    // Row 7 holds the GBK name. Each of its four bytes is displayed as one U+FFFD, while rows()
    // above keeps the bytes.
    EXPECT_EQ(list->model()->index(7, 0).data().toString(), QString(4, QChar(0xFFFD)) + ".mp3")
        << "shown with what cannot be decoded replaced";
    EXPECT_EQ(list->Pattern(), kMediaPattern);
}

TEST_F(FileList, ChangingThePatternListsTheFolderAgain)
{
    touch(at("a.mp3"));
    touch(at("b.txt"));
    ASSERT_TRUE(list->setPath(media.path()));
    // Set after setPath and before the wait. Matching ignores case, so "*.TXT" keeps b.txt and
    // drops a.mp3.
    list->setPattern("*.TXT");
    ASSERT_TRUE(listed(*list));
    EXPECT_EQ(list->rows(), QStringList({"b.txt"}));
}

TEST_F(FileList, FolderIsReportedFullAndClean)
{
    CurrentFolder restore;
    ASSERT_TRUE(QDir(media.path()).mkpath("sub/deeper"));
    // A symlink to sub. The "link" case expects the link's own path back, not sub.
    ASSERT_TRUE(QFile::link(at("sub"), at("link")));

    FileListBox fresh(nullptr, "File1", QRect());
    // Native separators, which are "/" here, so the comparisons with at() below hold.
    EXPECT_EQ(fresh.Path(), QDir::toNativeSeparators(QDir::currentPath()))
        << "a new list shows the current folder";

    struct Case {
        QString given;
        QString reported;
    };
    // The relative cases "sub/deeper" and "link" resolve against this folder.
    ASSERT_TRUE(QDir::setCurrent(media.path()));
    // A trailing slash is dropped, ".." is collapsed, a doubled slash is merged, a relative path
    // is made absolute, the link is kept unresolved and root stays "/".
    const Case cases[] = {
        {at("sub") + "/", at("sub")},
        {at("sub/deeper/.."), at("sub")},
        {at("sub") + "//deeper", at("sub/deeper")},
        {"sub/deeper", at("sub/deeper")},
        {"link", at("link")},
        {"/", "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given.toStdString());
        EXPECT_TRUE(list->setPath(c.given));
        EXPECT_EQ(list->Path(), c.reported);
    }
}

TEST_F(FileList, RefusedFolderLeavesTheListAsItWas)
{
    touch(at("keep.mp3"));
    touch(at("plain.mp3"));
    QTemporaryDir locked;
    // Write permission only: the folder exists, but an ordinary user can neither list it nor enter
    // it.
    ASSERT_TRUE(QFile::setPermissions(locked.path(), QFile::WriteOwner));

    ASSERT_TRUE(list->setPath(media.path()));
    ASSERT_TRUE(listed(*list));
    // keep.mp3 sorts first, so row 0 selects it, and each refusal below must leave that selection.
    select(0);
    const QStringList rows = list->rows();

    struct Refused {
        const char* what;
        QString folder;
        // Root lists every folder, so this one is offered as an ordinary user.
        bool asOrdinaryUser = false;
    };
    const Refused refused[] = {
        {"empty", QString()},
        {"missing", at("gone")},
        {"a regular file", at("plain.mp3")},
        {"a NUL inside", media.path() + QChar(u'\0') + "x"},
        {"not readable", locked.path(), true},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.what);
        bool taken = true;
        {
            // The user lives only inside this block. Only setPath runs as the ordinary user, and
            // root is back before the checks and the next case.
            std::optional<fakes::AsOrdinaryUser> user;
            if (r.asOrdinaryUser) {
                user.emplace();
                ASSERT_TRUE(user->active()) << "cannot give up root";
                std::error_code error;
                // The error_code overload returns false on failure instead of throwing.
                ASSERT_TRUE(std::filesystem::is_directory(PathBytes(r.folder).toStdString(), error))
                    << "the folder must be there for the user, only not readable";
            }
            taken = list->setPath(r.folder);
        }
        EXPECT_FALSE(taken);
        // A refused folder must not start a read either.
        EXPECT_FALSE(list->listing());
        EXPECT_EQ(list->Path(), media.path());
        EXPECT_EQ(list->rows(), rows);
        EXPECT_EQ(list->FileName(), QString("keep.mp3"));
    }
    // Gives the owner back read and execute before the QTemporaryDir is removed.
    QFile::setPermissions(locked.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(FileList, ListingAgainDropsTheSelection)
{
    touch(at("a.mp3"));
    touch(at("b.mp3"));
    ASSERT_TRUE(list->setPath(media.path()));
    ASSERT_TRUE(listed(*list));
    EXPECT_EQ(list->FileName(), QString()) << "nothing is selected at first";

    // Listing the same folder or the same pattern again must still clear the selection, even
    // though nothing changed.
    const std::pair<const char*, std::function<void()>> relists[] = {
        {"same folder", [this] { list->setPath(media.path()); }},
        {"pattern", [this] { list->setPattern("*.mp3"); }},
    };
    for (const auto& [what, relist] : relists) {
        SCOPED_TRACE(what);
        // Row 1 is b.mp3.
        select(1);
        ASSERT_EQ(list->FileName(), QString("b.mp3"));
        relist();
        // Checked right after relist(), before the event loop turns.
        EXPECT_EQ(list->FileName(), QString()) << "at once, before the folder is read again";
        EXPECT_TRUE(list->rows().isEmpty()) << "no row that a click could pick meanwhile";
        ASSERT_TRUE(listed(*list));
        EXPECT_EQ(list->FileName(), QString());
        EXPECT_EQ(list->rows(), QStringList({"a.mp3", "b.mp3"}));
    }
}

// A folder set and then replaced shows up only through the one set last:
// replaced before the event loop turns it is never read, and replaced while
// it is read its names are dropped.
TEST_F(FileList, OnlyTheFolderSetLastIsShown)
{
    ASSERT_TRUE(QDir(media.path()).mkdir("first"));
    ASSERT_TRUE(QDir(media.path()).mkdir("last"));
    touch(at("first/first.mp3"));
    touch(at("last/last.mp3"));
    QList<QStringList> shown;
    // Only non-empty resets are recorded. A new listing first resets to no rows, as the previous
    // test shows, so shown collects finished listings only.
    QObject::connect(list->model(), &QAbstractItemModel::modelReset, list.get(), [&] {
        if (!list->rows().isEmpty())
            shown << list->rows();
    });
    QSignalSpy done(list.get(), &FileListBox::listed);

    const std::pair<const char*, bool> cases[] = {
        {"replaced at once", false},
        {"replaced while it is read", true},
    };
    for (const auto& [what, turnBetween] : cases) {
        SCOPED_TRACE(what);
        // Waits first, so a reading left from the previous case has finished.
        ASSERT_TRUE(listed(*list));
        shown.clear();
        done.clear();
        ASSERT_TRUE(list->setPath(at("first")));
        if (turnBetween)
            QCoreApplication::processEvents(); // starts reading the first folder
        ASSERT_TRUE(list->setPath(at("last")));
        ASSERT_TRUE(listed(*list));
        QTest::qWait(50); // time for a dropped reading to show up, were it not dropped
        // Exactly one non-empty listing, that of the last folder; first.mp3 never appears.
        EXPECT_EQ(shown, QList<QStringList>({{"last.mp3"}}));
        // One listed signal for two setPath calls: the replaced reading sends none.
        EXPECT_EQ(done.count(), 1);
    }
}

// Through the window, so that the desktop's press, release, press, release
// becomes a double-click the way it does for the user.
TEST_F(FileList, DoubleClickIsReportedOnARowWithTheLeftButtonOnly)
{
    touch(at("a.mp3"));
    ASSERT_TRUE(list->setPath(media.path()));
    ASSERT_TRUE(listed(*list));
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    QSignalSpy spy(list.get(), &FileListBox::fileDoubleClicked);
    const auto doubleClick = [this](Qt::MouseButton button, QPoint at) {
        // The list is the top-level window here. The viewport point is mapped into list
        // coordinates because the press goes to the window handle.
        QTest::mouseDClick(list->windowHandle(), button, Qt::NoModifier,
                           list->viewport()->mapTo(list.get(), at));
    };
    const QPoint row = list->visualRect(list->model()->index(0, 0)).center();
    // Five pixels above the bottom of the viewport, below the only row.
    const QPoint blank(20, list->viewport()->height() - 5);

    // Neither a left double-click off the rows nor a right double-click on a row may be reported.
    doubleClick(Qt::LeftButton, blank);
    doubleClick(Qt::RightButton, row);
    EXPECT_EQ(spy.count(), 0);

    doubleClick(Qt::LeftButton, row);
    EXPECT_EQ(spy.count(), 1);
    // The double-click also selects the row it hits.
    EXPECT_EQ(list->FileName(), QString("a.mp3"));
}

} // namespace
