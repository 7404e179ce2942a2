// The media folder window: opening it docked, the folder file it reads and
// the picker writes, playing and adding the selected file, and its buttons.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <optional>

#include "app/SideWindows.h"
#include "base/FileNames.h"
#include "common/FileSizeLimit.h"
#include "common/OrdinaryUser.h"
#include "common/ProgramFixture.h"
#include "common/RawFiles.h"
#include "common/Watchdog.h"
#include "folder/Form3.h"
#include "playlist/Form4.h"
#include "playlist/PlaylistFile.h"
#include "ui/FileListBox.h"
#include "ui/Label.h"
#include "ui/ListBox.h"

using namespace zelvora;

namespace {

// Button backgrounds: green at rest, cyan under the pointer.
const QColor kIdle(0, 255, 0);
const QColor kHovered(0, 255, 255);

// Reads the Window role, the one a label fills when autoFillBackground is set.
QColor background(const QWidget& w) { return w.palette().color(QPalette::Window); }

void touch(const QString& path)
{
    // Opening write-only creates an empty file. The ASSERT returns only from this helper.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

// The list reads its folder on a worker thread; this waits for the rows.
[[nodiscard]] bool listed(const FileListBox& list)
{
    // Turns the event loop until listing() is false, for up to ten seconds.
    return QTest::qWaitFor([&] { return !list.listing(); }, 10000);
}

// Works from `folder` until it goes, then from where it worked before.
struct CurrentFolder {
    explicit CurrentFolder(const QString& folder) { EXPECT_TRUE(QDir::setCurrent(folder)); }
    ~CurrentFolder() { QDir::setCurrent(saved); }
    // Member initializers run before the constructor body, so saved holds the previous folder even
    // though it is declared after the constructor.
    QString saved = QDir::currentPath();
};

// Fills `folder` with `count` empty media files, quickly: this runs to tens of
// thousands.
void fillFolder(const QString& folder, int count)
{
    // Names are padded to five digits, so 0 gives 00000.mp3 and 19999 gives 19999.mp3, and the
    // name order is the number order. O_EXCL makes a clash fail the assertion instead of passing
    // silently.
    for (int i = 0; i < count; ++i) {
        const QByteArray path = PathBytes(folder) + QByteArray("/").append(
                                    QByteArray::number(i).rightJustified(5, '0')) + ".mp3";
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0) << path.constData();
        ::close(fd);
    }
}

// Tells whether anything opened a folder (to read its entries) after it was
// made; the folder itself must not be opened by whoever watches it.
class FolderOpens {
public:
    // Non-blocking, so opened() can drain pending events without waiting. If inotify_init1 fails,
    // watch_ is -1 and watching() reports false.
    explicit FolderOpens(const QString& folder)
        : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
          watch_(fd_ < 0 ? -1 : ::inotify_add_watch(fd_, PathBytes(folder).constData(), IN_OPEN))
    {
    }
    ~FolderOpens()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool watching() const { return watch_ >= 0; }

    // Whether the folder itself (not a file in it) was opened since the last call.
    bool opened()
    {
        // Aligned for inotify_event, because events are read in place through a cast.
        alignas(inotify_event) char buffer[4096];
        bool seen = false;
        // Reads until nothing is pending, when the non-blocking read returns -1 (or 0), so one
        // call collects every event since the last one.
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                // An event on the watched folder itself carries no name (len 0), while events on
                // its entries carry one. IN_ISDIR with no name is therefore the folder being
                // opened to read its entries.
                if (event->mask & IN_ISDIR && event->len == 0)
                    seen = true;
                // Each record is the fixed header followed by len bytes of name.
                p += sizeof(inotify_event) + event->len;
            }
        }
        return seen;
    }

private:
    int fd_;
    int watch_;
};

class FolderWindow : public fakes::ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        ASSERT_TRUE(media.isValid());
        touch(media.filePath("one.mp3"));
        touch(media.filePath("two song.wav"));
        // With the main window at x 400, a docked folder window sits at 400 minus its width.
        form1().move(400, 150);
        // Clears device commands sent during setup, so tests see only their own.
        device->commands.clear();
    }

    void TearDown() override
    {
        ProgramFixture::TearDown();
        fakes::RemoveTree(media.path());
    }

    QString folderFile() const { return programFolder.filePath(kFolderFileName); }

    // nullopt means the file could not be opened, which is not the same as an empty file.
    std::optional<QByteArray> folderFileBytes() const
    {
        QFile f(folderFile());
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        return f.readAll();
    }

    void writeFolderFile(const QByteArray& bytes)
    {
        QFile f(folderFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    Form3& open()
    {
        OpenMuiscFolder();
        Form3& w = form3();
        // EXPECT, not ASSERT, because this helper returns a reference.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        EXPECT_TRUE(listed(w.File1()));
        return w;
    }

    // Opens the window on `folder` through the picker.
    Form3& openOn(const QString& folder)
    {
        Form3& w = open();
        // What the fake picker returns. It is cleared afterwards, so later double-clicks give the
        // empty answer, as if the picker were cancelled.
        folderAnswer = folder;
        QTest::mouseDClick(&w.Label2(), Qt::LeftButton);
        folderAnswer.clear();
        EXPECT_EQ(w.File1().Path(), folder);
        EXPECT_TRUE(listed(w.File1()));
        return w;
    }

    void selectRow(Form3& w, int row)
    {
        FileListBox& list = w.File1();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(list, row));
    }

    static QPoint rowPoint(FileListBox& list, int row)
    {
        // The centre of the row in viewport coordinates.
        return list.visualRect(list.model()->index(row, 0)).center();
    }

    void click(QWidget& w, Qt::MouseButton button = Qt::LeftButton)
    {
        // (3, 3) lies inside every button.
        QTest::mouseClick(&w, button, Qt::NoModifier, QPoint(3, 3));
    }

    QTemporaryDir media;
};

TEST_F(FolderWindow, FirstOpenCreatesAnEmptyFolderFileAndShowsTheCurrentFolder)
{
    CurrentFolder here(media.path());
    player().setRestartAtEnd(true);
    // Stands in for a click on the main window's hot-spot for the folder window.
    emit form1().Label1(2).clicked(); // the main window's folder hot-spot
    ASSERT_NE(form3IfExists(), nullptr);
    Form3& w = form3();

    EXPECT_EQ(folderFileBytes(), QByteArray()) << "created, and empty";
    EXPECT_EQ(w.File1().Path(), media.path());
    ASSERT_TRUE(listed(w.File1()));
    EXPECT_EQ(w.File1().rows(), QStringList({"one.mp3", "two song.wav"}));
    EXPECT_TRUE(w.isVisible());
    // For example, a 215-wide window sits at x 185 beside the main window at 400.
    EXPECT_EQ(w.pos(), QPoint(400 - w.width(), 150)) << "docked at the main window's left edge";
    // Opening clears restartAtEnd, which was set just above.
    EXPECT_FALSE(player().restartAtEnd());
    EXPECT_EQ(folderPickerRuns, 0);
}

// Started from a big folder and opened on another big one, the window comes up
// and goes on answering while the folder it shows is read, and the folder it
// started from is never read at all.
TEST_F(FolderWindow, BigFoldersAreReadWhileTheWindowAnswers)
{
    constexpr int kFiles = 20000;
    QTemporaryDir working;
    QTemporaryDir saved;
    ASSERT_TRUE(working.isValid() && saved.isValid());
    fillFolder(working.path(), kFiles);
    fillFolder(saved.path(), kFiles);
    // Optional, so the current folder can be restored before the assertions, which may return
    // early.
    std::optional<CurrentFolder> here(std::in_place, working.path());
    // The folder file names saved, so the window must list saved and never read working.
    writeFolderFile(PathBytes(saved.path()));
    FolderOpens workingOpens(working.path());
    ASSERT_TRUE(workingOpens.watching());

    // The longest the event loop went without turning, from before the window
    // is asked for until its list is full.
    QElapsedTimer sinceTurn;
    qint64 longestWait = 0;
    // Fires every 5 ms and records the gap since the last firing. A gap grows only while the event
    // loop is blocked.
    QTimer turns;
    turns.setInterval(5);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        longestWait = std::max(longestWait, sinceTurn.restart());
    });
    sinceTurn.start();
    turns.start();
    // Posted, so the window opens inside the event loop while the timer measures.
    QTimer::singleShot(0, [] { OpenMuiscFolder(); });
    const bool exposed = QTest::qWaitFor(
        [] {
            const Form3* w = form3IfExists();
            return w && w->windowHandle() && w->windowHandle()->isExposed();
        },
        10000);
    // Short-circuited: the rows are only looked at once the window exists, so form3IfExists() is
    // not null there.
    const bool full = exposed && QTest::qWaitFor(
        [] { return form3IfExists()->File1().rows().size() == kFiles; }, 20000);
    QTest::qWait(50); // any work left after the rows arrive
    turns.stop();
    here.reset();

    ASSERT_TRUE(exposed);
    ASSERT_TRUE(full);
    // Under half a second without a turn.
    EXPECT_LT(longestWait, 500) << "ms the window did not answer";
    const QStringList rows = form3().File1().rows();
    EXPECT_EQ(rows.first(), QString("00000.mp3"));
    EXPECT_EQ(rows.last(), QString("19999.mp3"));
    EXPECT_EQ(form3().File1().Path(), saved.path());
    EXPECT_FALSE(workingOpens.opened()) << "the folder the window started from was read";
}

// Docking moves a window that exists and brings none into being.
TEST_F(FolderWindow, DockingMovesTheWindowOnlyWhenItExists)
{
    CurrentFolder here(media.path());
    player().setRestartAtEnd(true);
    // Docking with no window must not create one.
    DockFolderWindow();
    EXPECT_EQ(form3IfExists(), nullptr);
    // form3() creates the window. Docking then moves it to 400 - 215 but does not show it.
    Form3* w = &form3();
    DockFolderWindow();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->pos(), QPoint(400 - 215, 150));
    EXPECT_EQ(w->File1().Pattern(), QString("*.mp3;*.wma;*.wav;*.mid;*.rm"));
    // Unlike opening, docking leaves restartAtEnd as it was.
    EXPECT_TRUE(player().restartAtEnd());
    EXPECT_FALSE(QFile::exists(folderFile())) << "only opening reads the folder file";
    ASSERT_TRUE(listed(w->File1()));
    EXPECT_EQ(w->File1().rows(), QStringList({"one.mp3", "two song.wav"}))
        << "a hidden window lists the current folder";
}

TEST_F(FolderWindow, PickerRewritesTheFolderFileEvenWhenCancelled)
{
    Form3& w = open();
    const QString shown = w.File1().Path();

    QTest::mouseClick(&w.Label2(), Qt::LeftButton);
    EXPECT_EQ(folderPickerRuns, 0) << "a single click does nothing";

    // The picker runs with the empty answer, yet the file is rewritten with the shown folder's
    // encoded path.
    QTest::mouseDClick(&w.Label2(), Qt::LeftButton);
    EXPECT_EQ(folderPickerRuns, 1);
    EXPECT_EQ(folderPickerOwner, &w);
    EXPECT_EQ(folderPickerTitle, QString("打开媒体文件夹"));
    EXPECT_EQ(folderFileBytes(), QFile::encodeName(shown));

    // The list refuses a missing folder, and the file keeps the shown folder.
    folderAnswer = media.filePath("gone");
    QTest::mouseDClick(&w.Label2(), Qt::LeftButton);
    EXPECT_EQ(w.File1().Path(), shown) << "a folder that is not there is not taken";
    EXPECT_EQ(folderFileBytes(), QFile::encodeName(shown));
}

TEST_F(FolderWindow, ChosenFolderIsRememberedInThisRunAndTheNext)
{
    ASSERT_TRUE(QDir(media.path()).mkdir("新 歌"));
    const QString chosen = media.filePath("新 歌");
    touch(chosen + "/三.mp3");

    Form3& w = openOn(chosen);
    EXPECT_EQ(w.File1().rows(), QStringList({"三.mp3"}));
    EXPECT_EQ(folderFileBytes(), QFile::encodeName(chosen)) << "the path alone, no line end";

    // Label1 closes the window and destroys it.
    click(w.Label1());
    EXPECT_EQ(form3IfExists(), nullptr);
    EXPECT_EQ(open().File1().Path(), chosen) << "reopened in this run";

    // Discarding every window and making a new main window stands for a later run; the folder
    // comes back from the file.
    DiscardWindows();
    form1();
    EXPECT_EQ(open().File1().Path(), chosen) << "a later run";

    // Rewritten while the window is shown; opening again reads it afresh.
    writeFolderFile(QFile::encodeName(media.path()));
    EXPECT_EQ(open().File1().rows(), QStringList({"one.mp3", "two song.wav"}))
        << "read again while the window is shown";
}

// Whatever the folder file holds, a bad one leaves the list where it was.
TEST_F(FolderWindow, UnusableFolderFileLeavesTheListAsItWas)
{
    struct Case {
        const char* what;
        std::function<void()> spoil;
    };
    // The last three are not regular files: a folder, a link to the endless /dev/zero, and a named
    // pipe. Reading any of them must neither hang nor run long.
    const std::vector<Case> cases = {
        {"empty", [this] { writeFolderFile({}); }},
        {"a missing folder", [this] { writeFolderFile(QFile::encodeName(media.filePath("gone"))); }},
        {"a regular file",
         [this] { writeFolderFile(QFile::encodeName(media.filePath("one.mp3"))); }},
        {"a line end after the folder",
         [this] { writeFolderFile(QFile::encodeName(media.path()) + "\r\n"); }},
        {"the folder file is a folder",
         [this] {
             QFile::remove(folderFile());
             ASSERT_TRUE(QDir(programFolder.path()).mkdir(kFolderFileName));
         }},
        {"the folder file never ends",
         [this] {
             QFile::remove(folderFile());
             ASSERT_TRUE(QFile::exists("/dev/zero")) << "a link to nothing would not be the case";
             ASSERT_TRUE(QFile::link("/dev/zero", folderFile()));
         }},
        // Opening a pipe for reading waits for a writer that never comes.
        {"the folder file is a named pipe",
         [this] {
             QFile::remove(folderFile());
             ASSERT_EQ(::mkfifo(QFile::encodeName(folderFile()), 0644), 0);
         }},
    };
    QTemporaryDir other;
    touch(other.filePath("other.mid"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with no folder window and no folder file.
        DiscardFolderWindow();
        // removeRecursively clears a folder left by an earlier case; QFile::remove clears files,
        // links and pipes.
        QDir(folderFile()).removeRecursively();
        QFile::remove(folderFile());
        Form3& w = openOn(other.path());
        c.spoil();

        {
            // The watchdog ends a hang after 60 seconds, naming the case; the 2-second expectation
            // is the real bound.
            fakes::Watchdog watchdog(std::chrono::seconds(60), c.what);
            QElapsedTimer clock;
            clock.start();
            OpenMuiscFolder();
            EXPECT_LT(clock.elapsed(), 2000);
        }
        // The same window stays, visible and unchanged.
        EXPECT_EQ(form3IfExists(), &w);
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.File1().Path(), other.path());
        EXPECT_EQ(w.File1().rows(), QStringList({"other.mid"}));
    }
    QDir(folderFile()).removeRecursively();
    QFile::remove(folderFile());
}

// Root reads every folder, so the folder file is read as an ordinary user,
// to whom the program folder, the folder file and one media folder are open
// and another folder is not.
TEST_F(FolderWindow, FolderFileNamingAFolderTheUserMayNotReadLeavesTheListAsItWas)
{
    // Owner rwx, others r-x.
    const auto openToOthers = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
        | QFile::ReadOther | QFile::ExeOther;
    QTemporaryDir readable, locked;
    touch(readable.filePath("other.mid"));
    ASSERT_TRUE(QFile::setPermissions(readable.path(), openToOthers));
    // The owner may only write; others get nothing.
    ASSERT_TRUE(QFile::setPermissions(locked.path(), QFile::WriteOwner));
    // Writable too, or the user's data files would be looked for elsewhere.
    ASSERT_TRUE(QFile::setPermissions(programFolder.path(), openToOthers | QFile::WriteOther));
    Form3& w = open();

    // Writes the file as root and opens it to others, then only OpenMuiscFolder runs as the
    // ordinary user, who is dropped when the lambda ends.
    const auto reopenOn = [&](const QString& folder) {
        writeFolderFile(QFile::encodeName(folder));
        ASSERT_TRUE(QFile::setPermissions(folderFile(), QFile::ReadOwner | QFile::WriteOwner
                                                            | QFile::ReadOther));
        fakes::AsOrdinaryUser user;
        ASSERT_TRUE(user.active()) << "cannot give up root";
        OpenMuiscFolder();
    };
    reopenOn(readable.path());
    // This proves the user can read the folder file, so the refusal below comes from the locked
    // folder alone.
    ASSERT_EQ(w.File1().Path(), readable.path()) << "the user reads the folder file";

    reopenOn(locked.path());
    EXPECT_EQ(form3IfExists(), &w);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.File1().Path(), readable.path());
    ASSERT_TRUE(listed(w.File1()));
    EXPECT_EQ(w.File1().rows(), QStringList({"other.mid"}));
    // Gives the owner back read and execute on the locked folder.
    QFile::setPermissions(locked.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// However the new folder fails to be written, the list follows the choice,
// and the file keeps what it held, with no unfinished copy beside it.
TEST_F(FolderWindow, FailedWriteKeepsTheOldFolderFile)
{
    const auto openToOthers = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
        | QFile::ReadOther | QFile::ExeOther;
    QTemporaryDir other;
    // The read-only case runs as an ordinary user, who must list the choice.
    ASSERT_TRUE(QFile::setPermissions(other.path(), openToOthers));
    touch(other.filePath("other.mid"));

    struct Case {
        const char* what;
        std::function<void()> prepare;
        // Runs `choose` while writes fail.
        std::function<void(const std::function<void()>& choose)> failing;
    };
    const std::vector<Case> cases = {
        {"the disk is full", [] {},
         [](const auto& choose) {
             // Only the picker's write runs while `full` is active.
             fakes::FileSizeLimit full(4);
             ASSERT_TRUE(full.active());
             choose();
         }},
        // Root writes into any folder, so this one is tried as an ordinary
        // user, who may write the file itself, as its owner would. The
        // user's data folder, where the file would go instead, cannot be made
        // either.
        {"the program folder is read-only",
         [this] {
             services().userDataFolder = [] { return QStringLiteral("/proc/zelvora-player"); };
             // The file itself may be written by others, but the folder may not, so only replacing
             // the file in the folder fails.
             ASSERT_TRUE(QFile::setPermissions(folderFile(), QFile::ReadOwner | QFile::WriteOwner
                                                                 | QFile::ReadOther
                                                                 | QFile::WriteOther));
             ASSERT_TRUE(QFile::setPermissions(programFolder.path(),
                                               QFile::ReadOwner | QFile::ExeOwner
                                                   | QFile::ReadOther | QFile::ExeOther));
         },
         [](const auto& choose) {
             fakes::AsOrdinaryUser user;
             ASSERT_TRUE(user.active()) << "cannot give up root";
             choose();
         }},
        // No one can replace a folder with a file.
        {"a folder in the file's place",
         [this] {
             QFile::remove(folderFile());
             ASSERT_TRUE(QDir(programFolder.path()).mkdir(kFolderFileName));
         },
         [](const auto& choose) { choose(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with no folder file and no folder in its place.
        QDir(folderFile()).removeRecursively();
        QFile::remove(folderFile());
        Form3& w = openOn(media.path());
        c.prepare();
        // Taken after prepare and before choosing, so it is what the failed write must leave.
        const std::optional<QByteArray> before = folderFileBytes();
        const bool wasFolder = QFileInfo(folderFile()).isDir();

        folderAnswer = other.path();
        c.failing([&] { QTest::mouseDClick(&w.Label2(), Qt::LeftButton); });
        // Gives the program folder its write permission back, in every case, so the checks and the
        // next case can write.
        QFile::setPermissions(programFolder.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        EXPECT_EQ(w.File1().Path(), other.path()) << "the list still follows the choice";
        ASSERT_TRUE(listed(w.File1()));
        EXPECT_EQ(w.File1().rows(), QStringList({"other.mid"}));
        EXPECT_EQ(folderFileBytes(), before);
        EXPECT_EQ(QFileInfo(folderFile()).isDir(), wasFolder);
        // The folder file alone is left, with no temporary copy beside it.
        EXPECT_EQ(QDir(programFolder.path())
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList({kFolderFileName}))
            << "no unfinished copy is left";
        EXPECT_TRUE(warnings.isEmpty());
    }
    QDir(folderFile()).removeRecursively();
}

// The folder file is replaced, not written into: a pipe in its place gives
// way to the file at once. A link is followed only to a regular file, so that
// a link to a pipe or a device elsewhere never has that replaced.
TEST_F(FolderWindow, PickerReplacesAPipeButNotWhatALinkLeadsTo)
{
    // Opening a pipe can block, so the watchdog ends a hang.
    fakes::Watchdog watchdog(std::chrono::seconds(60), "writing the folder file");
    Form3& w = openOn(media.path());
    QFile::remove(folderFile());
    ASSERT_EQ(::mkfifo(QFile::encodeName(folderFile()), 0644), 0);
    // The empty answer rewrites the file with the shown folder, replacing the pipe.
    QTest::mouseDClick(&w.Label2(), Qt::LeftButton);
    EXPECT_EQ(folderFileBytes(), QFile::encodeName(media.path()));

    QTemporaryDir elsewhere;
    const QString pipe = elsewhere.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe), 0644), 0);
    QFile::remove(folderFile());
    ASSERT_TRUE(QFile::link(pipe, folderFile()));
    QTest::mouseDClick(&w.Label2(), Qt::LeftButton);
    struct stat st;
    // lstat examines the pipe's own path, not a link.
    ASSERT_EQ(::lstat(QFile::encodeName(pipe), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe the link leads to is still there";
    // The link is still there, still leading to the pipe.
    EXPECT_EQ(QFileInfo(folderFile()).symLinkTarget(), pipe);
}

TEST_F(FolderWindow, WindowClosedWhileThePickerIsOpenIsLeftAlone)
{
    Form3& w = open();
    services().chooseFolder = [this](QWidget*, const QString&) {
        // Closes the window and runs its deferred deletion, so it is gone before the picker
        // returns.
        form3().close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return media.path();
    };
    QTest::mouseDClick(&w.Label2(), Qt::LeftButton);
    EXPECT_EQ(form3IfExists(), nullptr);
    // The file stays as opening left it, empty.
    EXPECT_EQ(folderFileBytes(), QByteArray()) << "nothing to write: the window has gone";
}

TEST_F(FolderWindow, PlayAndDoubleClickOpenTheSameFile)
{
    Form3& w = openOn(media.path());
    const QString expected = media.filePath("two song.wav");

    // Row 1 is "two song.wav" in name order.
    selectRow(w, 1);
    click(w.Label3());
    EXPECT_EQ(device->openedFile, expected);
    const QStringList byButton = device->commands;
    EXPECT_EQ(byButton, QStringList({"close", "open", "play"}));
    EXPECT_EQ(form1().Lblfilename().text(), QString("two song.wav   正在播放"));
    EXPECT_TRUE(player().ticking());

    device->commands.clear();
    device->openedFile.clear();
    selectRow(w, 0);
    // Through the window, as the desktop delivers it: press, release, press.
    QTest::mouseDClick(w.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                       w.File1().viewport()->mapTo(&w, rowPoint(w.File1(), 1)));
    EXPECT_EQ(device->openedFile, expected);
    EXPECT_EQ(device->commands, byButton);
}

// The separator always goes in, after the root folder too and with no file
// selected.
TEST_F(FolderWindow, PathsAreTheFolderASeparatorAndTheSelectedName)
{
    struct Case {
        QString folder;
        int row;
        QString path;
    };
    const Case cases[] = {
        {"/", -1, "//"},
        {media.path(), -1, media.path() + "/"},
        {media.path(), 0, media.filePath("one.mp3")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        Form3& w = openOn(c.folder);
        if (c.row >= 0)
            selectRow(w, c.row);
        click(w.Label3());
        EXPECT_EQ(device->openedFile, c.path);
        click(w.Label4());
        // The added path is the playlist's last entry.
        EXPECT_EQ(form4().List1().List(form4().List1().ListCount() - 1), c.path);
    }
}

// A folder and a file named in GBK: listed, remembered, played and added by
// their own bytes, and shown with replacement characters.
TEST_F(FolderWindow, NamesThatAreNotUtf8KeepTheirBytesEverywhere)
{
    // Built from raw bytes, so the names never pass through UTF-8.
    const QByteArray folderBytes = PathBytes(media.path()) + "/\xd2\xf4\xc0\xd6";
    const QByteArray fileBytes = folderBytes + "/\xb3\xa4\xb8\xe8.mp3";
    ASSERT_EQ(::mkdir(folderBytes.constData(), 0700), 0);
    ASSERT_TRUE(fakes::MakeFile(PathFromBytes(fileBytes)));
    const QString folder = PathFromBytes(folderBytes);

    Form3& w = openOn(folder);
    EXPECT_EQ(folderFileBytes(), folderBytes);
    ASSERT_EQ(w.File1().rows().size(), 1);
    EXPECT_EQ(w.File1().model()->index(0, 0).data().toString(),
              QString(4, QChar(0xFFFD)) + ".mp3");

    selectRow(w, 0);
    click(w.Label3());
    EXPECT_EQ(PathBytes(device->openedFile), fileBytes);
    EXPECT_EQ(form1().Lblfilename().text(), QString(4, QChar(0xFFFD)) + ".mp3   正在播放");
    click(w.Label4());
    form4().close();
    QFile saved(programFolder.filePath(kPlaylistFileName));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The saved playlist is a count line, then the path's bytes, each line ended with CRLF.
    EXPECT_EQ(saved.readAll(), "1\r\n" + fileBytes + "\r\n");

    DiscardWindows();
    form1();
    EXPECT_EQ(open().File1().rows(), QStringList({PathFromBytes("\xb3\xa4\xb8\xe8.mp3")}))
        << "a later run lists the folder the file names";
}

TEST_F(FolderWindow, AddWithoutAPlaylistWindowFollowsTheSavedEntriesAndMakesNoWindow)
{
    // A saved playlist with two entries, written before any playlist window exists.
    ASSERT_TRUE(WritePlaylistFile(programFolder.filePath(kPlaylistFileName),
                                  {"/m/saved 1.mp3", "/m/saved 2.mp3"}));
    Form3& w = openOn(media.path());
    ASSERT_FALSE(player().restartAtEnd());
    selectRow(w, 0);

    click(w.Label4());

    // No playlist window is made; the saved entries are loaded, and the selected file is added
    // after them.
    EXPECT_EQ(form4IfExists(), nullptr);
    EXPECT_EQ(playlist().entries(),
              QStringList({"/m/saved 1.mp3", "/m/saved 2.mp3", media.filePath("one.mp3")}));
    EXPECT_TRUE(player().restartAtEnd()) << "set by the playlist's first use";
    EXPECT_TRUE(device->commands.isEmpty()) << "adding plays nothing";
}

TEST_F(FolderWindow, LayoutAndColours)
{
    Form3& w = form3();
    EXPECT_EQ(w.pos(), QPoint(7, 7)) << "where it comes into being, before docking";
    EXPECT_EQ(w.size(), QSize(215, 314));
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(background(w), QColor(0, 192, 0));
    EXPECT_EQ(w.File1().geometry(), QRect(8, 24, 169, 282));
    EXPECT_EQ(w.File1().palette().color(QPalette::Base), QColor(255, 255, 255));

    const std::tuple<Label*, QRect, QString> buttons[] = {
        {&w.Label1(), QRect(194, 6, 13, 23), "+"},
        {&w.Label2(), QRect(8, 4, 89, 17), "打开媒体文件夹"},
        {&w.Label3(), QRect(184, 72, 26, 14), "播放"},
        {&w.Label4(), QRect(184, 120, 26, 14), "添加"},
    };
    for (const auto& [b, geometry, caption] : buttons) {
        SCOPED_TRACE(b->objectName().toStdString());
        EXPECT_EQ(b->geometry(), geometry);
        EXPECT_EQ(b->text(), caption);
        EXPECT_EQ(background(*b), kIdle);
        EXPECT_TRUE(b->autoFillBackground());
        EXPECT_TRUE(b->hasBorder());
    }
    EXPECT_EQ(w.Label1().palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(w.Label1().font().pixelSize(), 21);
}

TEST_F(FolderWindow, HoverTurnsAButtonCyanUntilThePointerCrossesTheSurface)
{
    Form3& w = open();
    const std::array<Label*, 4> buttons = {&w.Label1(), &w.Label2(), &w.Label3(), &w.Label4()};
    for (Label* b : buttons) {
        QTest::mouseMove(b, QPoint(3, 3));
        EXPECT_EQ(background(*b), kHovered) << b->objectName().toStdString();
        EXPECT_TRUE(b->toolTip().isEmpty());
    }
    QTest::mouseMove(w.File1().viewport(), QPoint(20, 20));
    EXPECT_EQ(background(w.Label1()), kHovered) << "the list is not the window's surface";

    // (2, 310) lies on the window's surface, left of the list, which starts at x 8.
    QTest::mouseMove(&w, QPoint(2, 310));
    for (Label* b : buttons)
        EXPECT_EQ(background(*b), kIdle) << b->objectName().toStdString();
}

TEST_F(FolderWindow, CloseButtonEndsTheWindowAndSavesNothing)
{
    Form3& w = openOn(media.path());
    QFile::remove(folderFile());
    // The right button must not close.
    click(w.Label1(), Qt::RightButton);
    EXPECT_EQ(form3IfExists(), &w) << "only the left button closes";
    click(w.Label1());
    EXPECT_EQ(form3IfExists(), nullptr);
    // Closing writes no folder file.
    EXPECT_FALSE(QFile::exists(folderFile()));
}

TEST_F(FolderWindow, ANewMainWindowClosesALeftoverFolderWindow)
{
    DiscardWindows();
    // A folder window made with no main window; making the main window then closes it.
    form3();
    form1();
    EXPECT_EQ(form3IfExists(), nullptr);
}

TEST_F(FolderWindow, LeftButtonDragMovesTheWindowAlone)
{
    Form3& w = open();
    w.move(300, 200);
    const QPoint mainAt = form1().pos();

    // A drag with the right button must not move the window.
    QTest::mousePress(&w, Qt::RightButton, Qt::NoModifier, QPoint(2, 310));
    QTest::mouseMove(&w, QPoint(40, 330));
    QTest::mouseRelease(&w, Qt::RightButton, Qt::NoModifier, QPoint(40, 330));
    EXPECT_EQ(w.pos(), QPoint(300, 200)) << "other buttons do not drag";

    QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, QPoint(2, 310));
    // Local (32, 290) and global (332, 490) agree with the window at (300, 200). From the press at
    // (2, 310), the move is (30, -20), so the window goes to (330, 180).
    QMouseEvent move(QEvent::MouseMove, QPointF(32, 290), QPointF(332, 490), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &move);
    QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, QPoint(32, 290));
    EXPECT_EQ(w.pos(), QPoint(330, 180));
    // The main window stays where it was.
    EXPECT_EQ(form1().pos(), mainAt);
}

} // namespace
