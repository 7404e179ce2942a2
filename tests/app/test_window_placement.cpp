// Where the main window stands: kept above others or not, dragged by its own
// surface, and the side windows docked at its edges after every drag.
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include "app/SideWindows.h"
#include "common/ProgramFixture.h"
#include "folder/Form3.h"
#include "playlist/Form4.h"
#include "playlist/Playlist.h"
#include "playlist/PlaylistFile.h"
#include "ui/FileListBox.h"
#include "ui/Label.h"
#include "ui/ListBox.h"
#include "ui/PictureBox.h"

using namespace zelvora;

namespace {

// A point of the main window's own surface, among the greyed transport buttons
// that have no hot-spot.
const QPoint kSurface(180, 298);

class Placement : public fakes::ProgramFixture {
protected:
    static bool keptAbove(Form1& f) { return f.keptAbove(); }

    // Presses `button` at `at` on the main window, moves the pointer by `by`
    // and lets go, as the user's hand would.
    static void drag(Form1& f, Qt::MouseButton button, QPoint at, QPoint by)
    {
        QTest::mousePress(f.windowHandle(), button, Qt::NoModifier, at);
        if (!by.isNull()) {
            const QPoint local = at + by;
            // The window has not moved yet: the pointer's screen position is
            // where the press was, plus the way it went.
            QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(f.mapToGlobal(local)),
                             Qt::NoButton, button, Qt::NoModifier);
            QApplication::sendEvent(&f, &move);
        }
        QTest::mouseRelease(f.windowHandle(), button, Qt::NoModifier, at);
    }

    static void expectDocked(Form1& f, Form3& folder, Form4& playlist)
    {
        EXPECT_EQ(folder.pos(), QPoint(f.x() - folder.width(), f.y())) << "flush at the left edge";
        EXPECT_EQ(playlist.pos(), QPoint(f.x() + f.width(), f.y())) << "flush at the right edge";
    }
};

// Two toggles leave the window as it started; the shape survives each one,
// and so does the setting when the window is hidden and shown again.
TEST_F(Placement, TopmostToggleKeepsTheShape)
{
    Form1& f = shown();
    const QRegion shape = f.mask();
    ASSERT_FALSE(shape.isEmpty());
    ASSERT_TRUE(f.NotOnTop);
    ASSERT_FALSE(keptAbove(f));

    emit f.Label1(5).clicked();
    EXPECT_FALSE(f.NotOnTop);
    EXPECT_TRUE(keptAbove(f));
    EXPECT_EQ(f.mask(), shape);
    EXPECT_TRUE(f.isVisible());

    f.hide();
    f.show();
    EXPECT_TRUE(keptAbove(f)) << "the setting outlasts a stay in the tray";

    emit f.Label1(5).clicked();
    EXPECT_TRUE(f.NotOnTop);
    EXPECT_FALSE(keptAbove(f));
    EXPECT_EQ(f.mask(), shape);
}

// Any button drags; when it is let go the side windows that exist dock. None
// is brought into being for it, but the docking is the playlist's use: it
// reads its file and turns restarting on, as its first use always does.
TEST_F(Placement, DragMovesTheWindowAndDocksTheSideWindows)
{
    ASSERT_TRUE(WritePlaylistFile(programFolder.filePath(kPlaylistFileName), {"/m/a.mp3"}));
    for (const Qt::MouseButton button : {Qt::RightButton, Qt::LeftButton, Qt::MiddleButton}) {
        SCOPED_TRACE(int(button));
        DiscardWindows();
        Form1& f = shown();
        f.move(300, 200);
        ASSERT_FALSE(player().restartAtEnd());

        drag(f, button, kSurface, QPoint(-40, 25));
        EXPECT_EQ(f.pos(), QPoint(260, 225));
        EXPECT_EQ(form3IfExists(), nullptr);
        EXPECT_EQ(form4IfExists(), nullptr);
        EXPECT_EQ(playlist().entries(), QStringList{"/m/a.mp3"}) << "the playlist was read";
        EXPECT_TRUE(player().restartAtEnd()) << "by the playlist's first use";

        // Side windows that come into being later start docked.
        OpenMuiscFolder();
        ShowPlaylist();
        expectDocked(f, form3(), form4());
        EXPECT_EQ(form4().List1().rows(), QStringList{"/m/a.mp3"}) << "read once";
    }
}

// A press and release without a move still docks windows the user moved away,
// keeping their visibility.
TEST_F(Placement, DragThatDoesNotMoveStillDocks)
{
    Form1& f = shown();
    OpenMuiscFolder();
    ShowPlaylist();
    form3().move(10, 10);
    form4().move(900, 600);
    const QPoint at = f.pos();

    drag(f, Qt::LeftButton, kSurface, QPoint(0, 0));
    EXPECT_EQ(f.pos(), at);
    expectDocked(f, form3(), form4());
    EXPECT_TRUE(form3().isVisible());
    EXPECT_TRUE(form4().isVisible());
}

// Presses on the hot-spots, the screen or the captions are theirs: no drag,
// no docking.
TEST_F(Placement, PressesOnControlsDoNotDrag)
{
    Form1& f = shown();
    f.move(300, 200);
    for (QWidget* control : std::initializer_list<QWidget*>{&f.Label1(8), &f.Picture1(), &f.Label9()}) {
        SCOPED_TRACE(control->objectName().toStdString());
        drag(f, Qt::LeftButton, control->geometry().center(), QPoint(30, 30));
        EXPECT_EQ(f.pos(), QPoint(300, 200));
    }
    EXPECT_EQ(form3IfExists(), nullptr);
    EXPECT_EQ(form4IfExists(), nullptr);
}

} // namespace
