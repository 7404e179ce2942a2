// The playlist window: when it comes into being and what that does, its
// buttons, the list's mouse rules, drops, and the save on every way out.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <functional>

#include "app/SideWindows.h"
#include "base/FileNames.h"
#include "common/ProgramFixture.h"
#include "common/Sanitizers.h"
#include "common/Warnings.h"
#include "common/Watchdog.h"
#include "playlist/Form4.h"
#include "playlist/PlaylistFile.h"
#include "ui/Label.h"
#include "ui/ListBox.h"
#include "ui/PictureBox.h"

using namespace zelvora;

namespace {

// Expected button backgrounds: kIdle when the pointer is over none of the three buttons, kHovered
// while it is over one; both are compared through background() below.
const QColor kIdle(0, 255, 0);
const QColor kHovered(0, 255, 255);

// Reads the Window role of the widget's palette rather than rendered pixels, so it checks the
// colour the widget set; that colour only shows because autoFillBackground is on, which
// LayoutColoursAndLoadPlacement checks.
QColor background(const QWidget& w) { return w.palette().color(QPalette::Window); }

// What is at `path`, told apart well enough to see that nothing was lost: a
// file's bytes, a link's target, a folder's entries, or the kind of node.
QByteArray describe(const QString& path)
{
    // lstat, not stat, so that a link is described as a link and never followed; following one to
    // /dev/zero or to a pipe would read forever or block.
    struct stat st;
    const QByteArray name = QFile::encodeName(path);
    if (::lstat(name.constData(), &st) != 0)
        return "<nothing>";
    // Links are handled before anything is opened; symLinkTarget only names the target, so a link
    // to a pipe gives "link to …" without touching the pipe.
    if (S_ISLNK(st.st_mode))
        return "link to " + QFile::encodeName(QFileInfo(path).symLinkTarget());
    // A pipe is named without opening it, since opening a pipe for reading waits for a writer that
    // never comes here.
    if (S_ISFIFO(st.st_mode))
        return "named pipe";
    // For the "a folder" case this gives "folder of mine.txt", which shows that the file inside
    // survived being kept aside.
    if (S_ISDIR(st.st_mode))
        return "folder of " + QDir(path).entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                                  .join(' ').toUtf8();
    // Anything else, in practice a regular file, is read whole; a failed open gives
    // "<unreadable>", kept apart from "<nothing>", which means no node exists at all.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? "file " + f.readAll() : "<unreadable>";
}

// The processor time this thread has spent, which a busy machine does not
// stretch as it stretches the time on the clock.
qint64 threadMilliseconds()
{
    // Zero-initialised so that a failed clock_gettime yields 0 rather than stack garbage.
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // Whole milliseconds, truncated: 2 s and 500,000,000 ns give 2000 + 500 = 2500.
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The paths travel as file: URLs, the form a desktop file drop takes. The caller owns the result;
// drop() takes only a reference, and a temporary passed as *filesData(...) lives until the end of
// that full expression, so it outlasts both events.
std::unique_ptr<QMimeData> filesData(const QStringList& paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    data->setUrls(urls);
    return data;
}

// Delivers a drop the way the desktop does: enter, then drop. Returns whether
// the target took the drag.
bool drop(QWidget& target, const QMimeData& data)
{
    // (5, 5) lies inside every target these tests drop on: the main window, its screen and the
    // list's viewport.
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent is synchronous, so the target's enter handler has run before the drop is sent. The
    // drop is sent even when enter was refused, which is why refusal tests also check that nothing
    // was added.
    QApplication::sendEvent(&target, &enter);
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &dropped);
    // The answer reflects the enter event only; whatever the drop handler did is judged by its
    // effects.
    return enter.isAccepted();
}

// ProgramFixture supplies programFolder, the fake device, the ends counter and the window
// accessors used throughout.
class PlaylistWindow : public fakes::ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        // Each test starts with the main window built, and the device's command log cleared
        // afterwards, so tests that expect no commands, such as DoubleClickPlaysTheChosenRow, see
        // only their own.
        form1();
        device->commands.clear();
    }

    // The same path the program uses, since both go through kPlaylistFileName inside
    // programFolder.
    QString file() const { return programFolder.filePath(kPlaylistFileName); }

    void savePlaylist(const QStringList& entries)
    {
        // Goes through the program's own writer, so the file is well formed; writeFileBytes is for
        // files that are not.
        ASSERT_TRUE(WritePlaylistFile(file(), entries));
    }

    QStringList savedPlaylist() const
    {
        // A missing or unreadable file becomes the single row "<no file>", so a failing comparison
        // says so instead of comparing against an empty list.
        return ReadPlaylistFile(file()).value_or(QStringList{"<no file>"});
    }

    // Raw bytes, for checks that parsing would hide: line endings, a byte-order mark, undecodable
    // names.
    QByteArray fileBytes() const
    {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no file>");
    }

    void writeFileBytes(const QByteArray& bytes)
    {
        QFile f(file());
        // Truncate, so that a shorter case does not leave the tail of a longer earlier one in the
        // file.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    // The rows as the list shows them.
    static QStringList shownRows(const ListBox& list)
    {
        // Reads each row's display data from the model, so it sees what is shown, replacement
        // characters included, rather than the stored entries.
        QStringList rows;
        for (int i = 0; i < list.model()->rowCount(); ++i)
            rows << list.model()->index(i, 0).data().toString();
        return rows;
    }

    void click(QWidget& w, Qt::MouseButton button = Qt::LeftButton, QPoint at = QPoint(3, 3))
    {
        QTest::mouseClick(&w, button, Qt::NoModifier, at);
    }

    // A point over the i-th row of the list.
    QPoint rowPoint(ListBox& list, int row)
    {
        // The row's rectangle is in viewport coordinates, so clicks at this point must be sent to
        // list.viewport(), as the tests do.
        return list.visualRect(list.model()->index(row, 0)).center();
    }

    Form4& openShown()
    {
        ShowPlaylist();
        Form4& w = form4();
        // Waits until the window is mapped, so that mouse events sent next reach it; EXPECT rather
        // than ASSERT, because the helper returns a reference.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        return w;
    }
};

// The playlist's first use, whatever it is, reads the file once (a second
// reading would add the entries twice) and turns restarting on; only the
// roads that show the window bring one into being.
TEST_F(PlaylistWindow, FirstUseByEachRoadReadsTheFileOnce)
{
    // shown: whether a playlist window exists afterwards; restartAfter: the expected restart
    // setting; dropped: what each use appends.
    struct Road {
        const char* name;
        std::function<void(Form1&)> use;
        bool shown;
        bool restartAfter;
        QStringList dropped;
    };
    const QStringList dropped = {"/m/dropped.mp3"};
    const std::vector<Road> roads = {
        {"hot-spot", [](Form1& f) { emit f.Label1(3).clicked(); }, true, false, {}},
        {"drop on the main window",
         [&](Form1& f) { drop(f, *filesData(dropped)); }, true, true, dropped},
        {"drop on the screen",
         [&](Form1& f) { drop(f.Picture1(), *filesData(dropped)); }, true, true, dropped},
        {"end-of-track draw",
         [this](Form1&) {
             // Length and position both zero, so the tick sees the track at its end.
             device->fakeLength = device->fakePosition = 0;
             player().tick();
         },
         false, true, {}},
        {"reading the list", [](Form1&) { playlist().count(); }, false, true, {}},
    };
    const QStringList saved = {"/m/one.mp3", "/m/two.mp3"};
    // Each road starts with no windows, a freshly written file and restarting off, so a road that
    // turns restarting on is seen, and no list is left over from the road before.
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        DiscardWindows();
        savePlaylist(saved);
        player().setRestartAtEnd(false);

        road.use(form1());
        // Used twice: the second use must not read the file again. For a drop road the list is
        // one, two, dropped, dropped; a second read would bring one and two back a second time.
        road.use(form1());

        EXPECT_EQ(playlist().entries(), saved + road.dropped + road.dropped);
        EXPECT_EQ(player().restartAtEnd(), road.restartAfter);
        Form4* w = form4IfExists();
        // ASSERT because the checks below dereference w.
        ASSERT_EQ(w != nullptr, road.shown);
        if (w) {
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(w->List1().rows(), playlist().entries());
            EXPECT_EQ(w->Label2().text(), QString("随机播放"));
        }
    }
}

TEST_F(PlaylistWindow, LayoutColoursAndLoadPlacement)
{
    Form1& f = form1();
    Form4& w = form4();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.size(), QSize(193, 316));
    // Hidden on creation and placed overlapping the main window's left edge by 20: with the main
    // window at (100, 120) that is (100 - 193 + 20, 180) = (-73, 180).
    EXPECT_EQ(w.pos(), QPoint(f.x() - 193 + 20, f.y() + 60));
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(background(w), QColor(0, 192, 0));
    EXPECT_EQ(w.List1().geometry(), QRect(8, 24, 177, 266));
    EXPECT_EQ(w.Label3().geometry(), QRect(152, 294, 33, 17));
    EXPECT_EQ(w.Label2().geometry(), QRect(8, 6, 50, 14));
    EXPECT_EQ(w.Label1().geometry(), QRect(174, 2, 12, 21));
    EXPECT_EQ(w.Label1().text(), QString("+"));
    EXPECT_EQ(w.Label3().text(), QString("清除"));
    EXPECT_EQ(w.Label1().palette().color(QPalette::WindowText), QColor(255, 0, 0));
    for (Label* b : {&w.Label1(), &w.Label2(), &w.Label3()}) {
        EXPECT_EQ(background(*b), kIdle) << b->objectName().toStdString();
        EXPECT_TRUE(b->autoFillBackground());
        EXPECT_TRUE(b->hasBorder());
    }
}

TEST_F(PlaylistWindow, ShowPlaylistDocksAtTheMainWindowsRightEdge)
{
    Form1& f = form1();
    f.move(100, 120);
    Form4& w = openShown();
    EXPECT_TRUE(w.isVisible());
    // Showing moves the window to the main window's x plus 401, at the same y: (501, 120) here.
    EXPECT_EQ(w.pos(), QPoint(100 + 401, 120));
}

TEST_F(PlaylistWindow, CloseSavesAndReopeningShowsTheSameRows)
{
    savePlaylist({"/m/one.mp3"});
    Form4& w = openShown();
    drop(*w.List1().viewport(), *filesData({"/m/two.mp3", "/m/三.wav"}));
    // Label1 closes the window, and closing destroys it; the next openShown() builds a new one
    // that reads the saved file.
    click(w.Label1());
    EXPECT_EQ(form4IfExists(), nullptr) << "closing ends the window";
    EXPECT_EQ(savedPlaylist(), QStringList({"/m/one.mp3", "/m/two.mp3", "/m/三.wav"}));

    Form4& again = openShown();
    EXPECT_EQ(again.List1().rows(), savedPlaylist());
    again.close();
    EXPECT_EQ(savedPlaylist(), QStringList({"/m/one.mp3", "/m/two.mp3", "/m/三.wav"}));
}

// Whatever bytes the entries are, they come into the list when the window
// comes into being and go back unchanged when it closes; the list shows what
// cannot be decoded as replacement characters.
TEST_F(PlaylistWindow, FileComesBackByteForByteThroughTheWindow)
{
    struct Case {
        const char* what;
        QByteArray file;
        QStringList shown;
        // The expected saved bytes; empty means the file must come back exactly as it was written.
        QByteArray saved; // empty: the file as it was
    };
    // U+FFFD, the replacement character that stands for each byte that cannot be decoded.
    const QString r(QChar(0xFFFD));
    // Undecodable bytes show as one replacement character each, yet are saved back unchanged; a
    // byte-order mark is the only thing not written back.
    const Case cases[] = {
        {"UTF-8", "2\r\n/m/\xe6\xad\x8c.mp3\r\n/m/a.wav\r\n", {"/m/歌.mp3", "/m/a.wav"}, {}},
        {"GBK", "1\r\n/m/\xb3\xa4\xb8\xe8.mp3\r\n", {"/m/" + r + r + r + r + ".mp3"}, {}},
        {"Latin-1 and stray bytes", "2\r\n/m/caf\xe9.mp3\r\n/m/\xff\x80 x.wav\r\n",
         {"/m/caf" + r + ".mp3", "/m/" + r + r + " x.wav"}, {}},
        {"byte-order mark", "\xef\xbb\xbf" "1\r\n/m/a.mp3\r\n", {"/m/a.mp3"},
         "1\r\n/m/a.mp3\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the playlist window is discarded, so each case reads its file through a new window.
        DiscardPlaylistWindow();
        writeFileBytes(c.file);
        Form4& w = openShown();
        EXPECT_EQ(shownRows(w.List1()), c.shown);
        click(w.Label1());
        ASSERT_EQ(form4IfExists(), nullptr);
        // Compared as spaced hex, so that a failure prints readable bytes.
        EXPECT_EQ(fileBytes().toHex(' '), (c.saved.isEmpty() ? c.file : c.saved).toHex(' '));
    }
}

// A playlist file that is not a list, or not a file, adds nothing and is not
// waited on; saving the list then keeps it, whatever it is, beside the new
// file under a name that says it was not read. A list is just rewritten.
TEST_F(PlaylistWindow, DamagedPlaylistFileOpensAtOnceAndIsKeptAsideOnSave)
{
    // For example, numbered(2, 2) gives "2\r\n/m/0.mp3\r\n/m/1.mp3\r\n"; count and lines differ to
    // build counts that lie.
    const auto numbered = [](int count, int lines) {
        QByteArray bytes = QByteArray::number(count) + "\r\n";
        for (int i = 0; i < lines; ++i)
            bytes += "/m/" + QByteArray::number(i) + ".mp3\r\n";
        return bytes;
    };
    struct Case {
        const char* what;
        std::function<void(const QString& path)> make;
        int rows;  // what the list takes from it
        // Only the two last cases, trailing empty lines and bare line feeds, count as lists; in
        // every other case the original is kept aside, even when rows were taken from it, as with
        // the 32767 of the "entries past the cap" case.
        bool list; // rewritten in place rather than kept aside
    };
    const auto bytes = [this](QByteArray b) {
        return [this, b](const QString&) { writeFileBytes(b); };
    };
    // The pipe behind the link lives outside programFolder, which each case wipes.
    QTemporaryDir elsewhere;
    const std::vector<Case> cases = {
        {"count not a number", bytes("two\r\n/m/a.mp3\r\n/m/b.mp3\r\n"), 0, false},
        {"count above the cap", bytes(numbered(32768, 32768)), 0, false},
        {"100,000 entries", bytes(numbered(100000, 100000)), 0, false},
        {"fewer entries than the count", bytes("3\r\n/m/a.mp3\r\n/m/b.mp3\r\n"), 0, false},
        {"entries past the cap", bytes(numbered(32767, 32770)), 32767, false},
        {"entries past the count", bytes("1\r\n/m/a.mp3\r\n/m/b.mp3"), 1, false},
        {"a named pipe",
         [](const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path), 0644), 0); }, 0,
         false},
        {"a folder",
         [](const QString& path) {
             ASSERT_TRUE(QDir().mkdir(path));
             QFile inside(path + "/mine.txt");
             ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
         },
         0, false},
        {"a link to an endless device",
         [](const QString& path) { ASSERT_TRUE(QFile::link("/dev/zero", path)); }, 0, false},
        {"a link to a pipe",
         [&](const QString& path) {
             const QString pipe = elsewhere.filePath("pipe");
             ASSERT_EQ(::mkfifo(QFile::encodeName(pipe), 0644), 0);
             ASSERT_TRUE(QFile::link(pipe, path));
         },
         0, false},
        {"trailing empty lines", bytes("2\r\n/m/a.mp3\r\n/m/b.mp3\r\n\r\n\n\r\n"), 2, true},
        {"line feeds alone", bytes("1\n/m/a.mp3\n"), 1, true},
    };
    const QString aside = file() + kUnreadSuffix;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DiscardPlaylistWindow();
        // An emptied folder per case, so an aside copy or a folder left by an earlier case cannot
        // satisfy this one's checks.
        QDir(programFolder.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(programFolder.path()));
        c.make(file());
        // Taken before the window opens, so it records what must later turn up whole under the
        // aside name.
        const QByteArray before = describe(file());

        zelvora::testing::Warnings warnings;
        QStringList rows;
        {
            fakes::Watchdog watchdog(std::chrono::seconds(60), c.what);
            // Processor time catches a window that reads without end; a read blocked on a pipe
            // spends none, which the watchdog around this block covers.
            const qint64 start = threadMilliseconds();
            Form4& w = openShown();
            EXPECT_LT(threadMilliseconds() - start, 2000) << "the window comes up at once";
            EXPECT_EQ(w.List1().ListCount(), c.rows);
            // A drop changes the list, so a save must happen and must differ from what was read.
            drop(*w.List1().viewport(), *filesData({"/m/added.mp3"}));
            // Taken before closing, since closing destroys the window and its list.
            rows = w.List1().rows();
            click(w.Label1());
        }
        ASSERT_EQ(form4IfExists(), nullptr);

        // Whatever was read, the new file is the list in the program's normal form.
        EXPECT_EQ(fileBytes(), PlaylistFileBytes(rows)) << "the list is saved as usual";
        if (c.list) {
            EXPECT_EQ(describe(aside), "<nothing>");
        } else {
            EXPECT_EQ(describe(aside), before) << "kept whole";
            // Exactly one warning line names both the playlist file and its aside copy.
            EXPECT_TRUE(zelvora::testing::Warnings::lines.filter(file()).filter(aside).size() == 1)
                << zelvora::testing::Warnings::lines.join('\n').toStdString();
        }
    }
}

// An entry longer than any path names no file, but it is the user's: it goes
// back into the file unchanged, and showing it costs no more than showing a
// path.
TEST_F(PlaylistWindow, EnormousEntryIsShownAtOnceAndKeptWhole)
{
    // 50 MiB of 'x', so the entry is 50 MiB plus the "/m/" and ".mp3" around it.
    const QByteArray huge(50 * 1024 * 1024, 'x');
    // First, where the list measures its rows, and shown.
    const QByteArray bytes = "2\r\n/m/" + huge + ".mp3\r\n/m/a.mp3\r\n";
    writeFileBytes(bytes);

    // Laying out the row took tens of seconds before it was cut. Now nearly all
    // that is left is reading 50 MB and holding it decoded, which touches
    // 150 MB of fresh memory: a fraction of a second on a desktop, but close
    // to a second on a virtual machine where each page fault is dear, and
    // twice that under the sanitizers.
    const qint64 atOnceMs = zelvora::testing::kUnderSanitizer ? 5000 : 2000;
    fakes::Watchdog watchdog(std::chrono::seconds(120), "the window with an enormous entry");
    const qint64 start = threadMilliseconds();
    Form4& w = openShown();
    // Choosing the row and repainting make the list lay out and paint the huge row inside the
    // timed span.
    w.List1().setCurrentIndex(w.List1().model()->index(0, 0));
    w.repaint();
    QApplication::processEvents();
    EXPECT_LT(threadMilliseconds() - start, atOnceMs) << "the window answers at once";
    // 3 bytes for "/m/" and 4 for ".mp3" give the + 7.
    EXPECT_EQ(w.List1().List(0).size(), huge.size() + 7);

    click(w.Label1());
    ASSERT_EQ(form4IfExists(), nullptr);
    // EXPECT_TRUE on ==, so that a failure does not print 50 MB of bytes.
    EXPECT_TRUE(fileBytes() == bytes) << "written back byte for byte";
}

TEST_F(PlaylistWindow, PlayModeSwitchGoesByItsCaption)
{
    emit form1().Label1(3).clicked();
    Form4& w = form4();
    EXPECT_EQ(w.Label2().text(), QString("随机播放"));
    EXPECT_FALSE(player().restartAtEnd()) << "the hot-spot turns restarting off after the load step";

    // Each click flips the caption between its two values, and the restart setting follows from
    // the caption: the first caption after a click means off, the second means on.
    click(w.Label2());
    EXPECT_EQ(w.Label2().text(), QString("重复播放"));
    EXPECT_FALSE(player().restartAtEnd());
    click(w.Label2());
    EXPECT_EQ(w.Label2().text(), QString("随机播放"));
    EXPECT_TRUE(player().restartAtEnd());

    // Another window set the mode meanwhile: the caption still decides.
    player().setRestartAtEnd(false);
    // The player's setting was changed behind the window's back; the click still goes from the
    // caption it shows, not from the player.
    click(w.Label2());
    EXPECT_EQ(w.Label2().text(), QString("重复播放"));
    EXPECT_FALSE(player().restartAtEnd());

    w.close();
    EXPECT_EQ(form4().Label2().text(), QString("随机播放")) << "a new window starts afresh";
}

TEST_F(PlaylistWindow, RemoveLastAndRemoveSelected)
{
    savePlaylist({"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"});
    Form4& w = openShown();
    ListBox& list = w.List1();

    // Label3 removes the last row.
    click(w.Label3());
    EXPECT_EQ(list.rows(), QStringList({"/m/a.mp3", "/m/b.mp3"}));

    click(*list.viewport(), Qt::RightButton, rowPoint(list, 0));
    // The right button removes the chosen row, and with nothing chosen it removes nothing.
    EXPECT_EQ(list.ListCount(), 2) << "no row chosen: the right button removes nothing";

    click(*list.viewport(), Qt::LeftButton, rowPoint(list, 0));
    EXPECT_EQ(list.ListIndex(), 0);
    EXPECT_EQ(list.ListCount(), 2) << "the left button never removes";
    click(*list.viewport(), Qt::MiddleButton, rowPoint(list, 1));
    EXPECT_EQ(list.ListCount(), 2);
    EXPECT_EQ(list.ListIndex(), 0) << "only the left button chooses a row";

    // Row 0 was chosen by the left click, so it goes even though the pointer is over row 1.
    click(*list.viewport(), Qt::RightButton, rowPoint(list, 1));
    EXPECT_EQ(list.rows(), QStringList({"/m/b.mp3"})) << "the chosen row goes, not the one under the pointer";

    click(w.Label3());
    // The second click meets an empty list and leaves it at zero.
    click(w.Label3());
    EXPECT_EQ(list.ListCount(), 0);
}

TEST_F(PlaylistWindow, DoubleClickPlaysTheChosenRow)
{
    savePlaylist({"/m/a.mp3", "/m/b song.mp3"});
    Form4& w = openShown();
    ListBox& list = w.List1();
    // Near the viewport's bottom, below both rows, so the first double-click lands on no row.
    const QPoint empty(20, list.viewport()->height() - 5);

    QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, empty);
    EXPECT_TRUE(device->commands.isEmpty()) << "nothing chosen, nothing to play";

    QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(list, 1));
    EXPECT_EQ(device->openedFile, QString("/m/b song.mp3"));
    // The device is closed, then opened and played, in that order.
    EXPECT_EQ(device->commands, QStringList({"close", "open", "play"}));
    EXPECT_EQ(form1().Lblfilename().text(), QString("b song.mp3   正在播放"));
    EXPECT_TRUE(player().ticking());
}

TEST_F(PlaylistWindow, FilesDroppedOnTheListAreAddedAndTheFirstPlays)
{
    savePlaylist({"/m/saved.mp3"});
    Form4& w = openShown();
    w.move(10, 10);
    player().setRestartAtEnd(false);

    // The drop is appended in order after what was read, and only the first dropped file is
    // played.
    EXPECT_TRUE(drop(*w.List1().viewport(), *filesData({"/m/1.mp3", "/m/2.wav", "/m/3.mid"})));

    EXPECT_EQ(w.List1().rows(), QStringList({"/m/saved.mp3", "/m/1.mp3", "/m/2.wav", "/m/3.mid"}));
    EXPECT_EQ(device->openedFile, QString("/m/1.mp3"));
    EXPECT_EQ(w.pos(), QPoint(10, 10));
    // Restart was turned off just before; a drop on the list leaves it as it was.
    EXPECT_FALSE(player().restartAtEnd());
}

// A desktop hands over a name that is not UTF-8 percent-encoded in its
// address; the bytes are what is played and saved, and the caption shows it.
TEST_F(PlaylistWindow, DroppedNameThatIsNotUtf8KeepsItsBytes)
{
    auto data = std::make_unique<QMimeData>();
    // A percent-encoded name whose bytes are not UTF-8; the test expects them kept as bytes, not
    // decoded.
    data->setUrls({QUrl::fromEncoded("file:///m/%B3%A4%B8%E8.mp3")});
    const QString dropped = PathFromBytes("/m/\xb3\xa4\xb8\xe8.mp3");

    EXPECT_TRUE(drop(form1(), *data));
    EXPECT_EQ(device->openedFile, dropped);
    EXPECT_EQ(form1().Lblfilename().text(), QString(4, QChar(0xFFFD)) + ".mp3   正在播放");

    form4().close();
    // No file existed before, so the drop on the main window opened an empty list, and the file
    // holds only this entry with its original bytes.
    EXPECT_EQ(fileBytes(), QByteArray("1\r\n/m/\xb3\xa4\xb8\xe8.mp3\r\n"));
}

TEST_F(PlaylistWindow, FilesDroppedOnTheMainWindowOpenTheDockedPlaylist)
{
    savePlaylist({"/m/saved 1.mp3", "/m/saved 2.mp3"});
    Form1& f = form1();
    f.move(200, 100);

    EXPECT_TRUE(drop(f, *filesData({"/m/new.mp3", "/m/newer.wav"})));

    Form4* w = form4IfExists();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    // The drop opens the window docked at the main window's x plus 401, as ShowPlaylist does.
    EXPECT_EQ(w->pos(), QPoint(200 + 401, 100));
    EXPECT_EQ(w->List1().rows(),
              QStringList({"/m/saved 1.mp3", "/m/saved 2.mp3", "/m/new.mp3", "/m/newer.wav"}));
    EXPECT_EQ(device->openedFile, QString("/m/new.mp3"));
    EXPECT_TRUE(player().restartAtEnd()) << "set by the load step the drop set off";
}

TEST_F(PlaylistWindow, DropsWithoutFilesAreRefusedEverywhere)
{
    // Text, an image and a web URL: data with no local file in it.
    auto text = std::make_unique<QMimeData>();
    text->setText("/m/not a file drop.mp3");
    auto picture = std::make_unique<QMimeData>();
    picture->setImageData(QImage(4, 4, QImage::Format_RGB32));
    auto web = std::make_unique<QMimeData>();
    web->setUrls({QUrl("https://example.com/song.mp3")});

    Form1& f = form1();
    for (const QMimeData* data : {text.get(), picture.get(), web.get()}) {
        EXPECT_FALSE(drop(f, *data));
        EXPECT_FALSE(drop(f.Picture1(), *data));
    }
    // Refused drops must not bring the playlist window into being.
    EXPECT_EQ(form4IfExists(), nullptr) << "no playlist window for a drop without files";

    Form4& w = openShown();
    for (const QMimeData* data : {text.get(), picture.get(), web.get()})
        EXPECT_FALSE(drop(*w.List1().viewport(), *data));
    EXPECT_EQ(w.List1().ListCount(), 0);
    EXPECT_TRUE(device->commands.isEmpty());
}

TEST_F(PlaylistWindow, ListStopsAtItsCapacityAndRefusesLineFeeds)
{
    QStringList full;
    for (int i = 0; i < kMaxPlaylistEntries; ++i)
        full << QStringLiteral("/m/%1.mp3").arg(i);
    savePlaylist(full);
    Form4& w = openShown();
    // 32767 is kMaxPlaylistEntries, the count the list stops at.
    ASSERT_EQ(w.List1().ListCount(), 32767);

    drop(*w.List1().viewport(), *filesData({"/m/one too many.mp3"}));
    EXPECT_EQ(w.List1().ListCount(), 32767);
    EXPECT_EQ(device->openedFile, QString("/m/one too many.mp3")) << "it still plays";

    // Removing the last row leaves room for one; the entry with a line feed is refused, and the
    // next entry takes row 32766.
    click(w.Label3());
    drop(*w.List1().viewport(), *filesData({"/m/two\nlines.mp3", "/m/fits.mp3"}));
    EXPECT_EQ(w.List1().ListCount(), 32767);
    EXPECT_EQ(w.List1().List(32766), QString("/m/fits.mp3"));
}

TEST_F(PlaylistWindow, HoverTurnsAButtonCyanUntilThePointerCrossesTheSurface)
{
    Form4& w = openShown();
    QTest::mouseMove(&w.Label1(), QPoint(3, 3));
    EXPECT_EQ(background(w.Label1()), kHovered);
    EXPECT_EQ(w.Label1().toolTip(), QString("关闭播放列表"));
    QTest::mouseMove(&w.Label2(), QPoint(3, 3));
    EXPECT_EQ(background(w.Label2()), kHovered);
    EXPECT_EQ(w.Label2().toolTip(), QString("点击选择播放方式"));
    QTest::mouseMove(&w.Label3(), QPoint(3, 3));
    EXPECT_EQ(background(w.Label3()), kHovered);
    EXPECT_TRUE(w.Label3().toolTip().isEmpty());

    // Moving over the list does not count as leaving Label1; only the window's own surface resets
    // the buttons.
    QTest::mouseMove(w.List1().viewport(), QPoint(20, 20));
    EXPECT_EQ(background(w.Label1()), kHovered) << "the list is not the window's surface";

    // (2, 300) lies on the window's surface, left of Label3 and below the list, which ends at y
    // 290.
    QTest::mouseMove(&w, QPoint(2, 300));
    for (Label* b : {&w.Label1(), &w.Label2(), &w.Label3()})
        EXPECT_EQ(background(*b), kIdle) << b->objectName().toStdString();
}

TEST_F(PlaylistWindow, LeftButtonDragMovesTheWindowAlone)
{
    Form1& f = form1();
    Form4& w = openShown();
    w.move(300, 200);
    const QPoint mainAt = f.pos();

    QTest::mousePress(&w, Qt::RightButton, Qt::NoModifier, QPoint(2, 300));
    QTest::mouseMove(&w, QPoint(40, 330));
    QTest::mouseRelease(&w, Qt::RightButton, Qt::NoModifier, QPoint(40, 330));
    EXPECT_EQ(w.pos(), QPoint(300, 200)) << "other buttons do not drag";

    QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, QPoint(2, 300));
    // Built by hand, so the event carries the held left button and a global position. The press at
    // (2, 300) of a window at (300, 200) is global (302, 500); moving to (332, 480) is a shift of
    // (30, -20), giving (330, 180).
    QMouseEvent move(QEvent::MouseMove, QPointF(32, 280), QPointF(332, 480), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &move);
    QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, QPoint(32, 280));
    EXPECT_EQ(w.pos(), QPoint(330, 180));
    EXPECT_EQ(f.pos(), mainAt);
}

// Ending at once closes no window; the list must be written first or the
// changes since the window opened would be lost.
TEST_F(PlaylistWindow, EveryWayOutSavesTheOpenPlaylist)
{
    // Three ways out: the main window's close button, ending at once and asking to quit; only the
    // first two are checked against the ends counter.
    struct Way {
        const char* name;
        std::function<void()> end;
    };
    const std::vector<Way> ways = {
        {"close button", [] { emit form1().Label3().clicked(); }},
        {"end at once", [] { EndProgram(); }},
        {"asked to quit", [] { QuitProgram(); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        DiscardWindows();
        savePlaylist({"/m/saved.mp3"});
        Form4& w = openShown();
        drop(*w.List1().viewport(), *filesData({"/m/added.mp3"}));
        const int endsBefore = ends;
        way.end();
        // Each way must have written the list including the row dropped after the window opened.
        EXPECT_EQ(savedPlaylist(), QStringList({"/m/saved.mp3", "/m/added.mp3"}));
        if (std::string(way.name) != "asked to quit") {
            EXPECT_EQ(ends, endsBefore + 1);
        }
    }
}

TEST_F(PlaylistWindow, EndingWithoutAPlaylistWindowWritesNoFile)
{
    // With no playlist window ever made the list was never opened, so ending writes no file.
    EndProgram();
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(QFile::exists(file()));
}

} // namespace
