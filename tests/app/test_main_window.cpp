// The main window's face: where every control sits, the shape it is cut to,
// and what the hot-spots do under real mouse events.
#include <QBitmap>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include "common/ProgramFixture.h"
#include "ui/Label.h"
#include "ui/LineShape.h"
#include "ui/PictureBox.h"
#include "ui/Skin.h"

using namespace zelvora;

namespace {

// The helpers send events through the window handle, so Qt's own hit testing decides which control
// receives them, overlaps and bare surface included.
class MainWindow : public fakes::ProgramFixture {
protected:
    // Mouse events go to the window, which hands them to whatever control
    // lies under the point, as the user's would.
    void moveTo(Form1& f, QPoint p) { QTest::mouseMove(f.windowHandle(), p); }
    void clickAt(Form1& f, QPoint p)
    {
        QTest::mouseClick(f.windowHandle(), Qt::LeftButton, Qt::NoModifier, p);
    }
    // geometry() is relative to the parent, so this gives a window point only for controls placed
    // straight on the form.
    static QPoint centreOf(QWidget& w) { return w.geometry().center(); }

    // Gives the indices of the hot-spots that draw a border now; the hover tests expect at most
    // one.
    static std::vector<int> framed(Form1& f)
    {
        std::vector<int> out;
        for (int i = 0; i < Form1::kHotSpots; ++i) {
            if (f.Label1(i).hasBorder())
                out.push_back(i);
        }
        return out;
    }

    // mask() is in window coordinates. An empty mask, meaning no shape, contains no point, so this
    // is false everywhere for a rectangular window.
    static bool inShape(Form1& f, QPoint p) { return f.mask().contains(p); }
};

// A point of the window's own surface: no control lies there.
const QPoint kBareSurface(60, 10);

TEST_F(MainWindow, ControlsSitWhereTheFaceIsPainted)
{
    Form1& f = form1();
    // Rectangles are x, y, width, height in pixels, found by object name, so renaming a control
    // breaks the lookup. Label1_N is hot-spot N.
    const std::pair<const char*, QRect> layout[] = {
        {"Picture1", {84, 28, 305, 249}},
        {"Label4", {80, 278, 297, 13}},
        {"Label3", {376, 0, 13, 24}},
        {"Label2", {352, 0, 13, 24}},
        {"Lblfilename", {80, 8, 6, 12}},
        {"Label9", {8, 8, 32, 16}},
        {"Label10", {320, 290, 20, 14}},
        {"Image1", {440, 264, 32, 32}},
        {"Label1_0", {16, 280, 29, 23}},
        {"Label1_1", {24, 208, 25, 33}},
        {"Label1_2", {24, 160, 22, 33}},
        {"Label1_3", {24, 120, 27, 28}},
        {"Label1_4", {24, 72, 30, 28}},
        {"Label1_5", {27, 24, 46, 28}},
        {"Label1_6", {72, 128, 10, 53}},
        {"Label1_7", {120, 290, 25, 17}},
        {"Label1_8", {142, 290, 25, 17}},
        {"Label1_9", {216, 290, 25, 17}},
        {"Label1_10", {192, 290, 25, 17}},
    };
    for (const auto& [name, rect] : layout) {
        auto* w = f.findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(w, nullptr) << name;
        EXPECT_EQ(w->geometry(), rect) << name;
    }
    // The skin picture sits at x 514, past the 401-pixel width, and stays hidden.
    EXPECT_EQ(f.picMainSkin().pos(), QPoint(514, 0));
    EXPECT_TRUE(f.picMainSkin().isHidden());
    EXPECT_TRUE(f.picMainSkin().surface().isNull()) << "the skin is released once the shape is cut";

    // Line ends are in twips, 15 to a pixel at 96 dots per inch. 1215, 4230 is pixel 81, 282,
    // where the track starts. Line3 runs from 32, 216 to 45, 232, over the mute hot-spot at 24,
    // 208.
    const std::pair<LineShape*, QLineF> lines[] = {
        {&f.Line1(), {1215, 4230, 5880, 4230}},
        {&f.Line2(), {1220, 4230, 1215, 4230}},
        {&f.Line3(), {480, 3240, 675, 3480}},
    };
    for (const auto& [line, twips] : lines)
        EXPECT_EQ(line->line(), twips) << line->objectName().toStdString();

    EXPECT_EQ(f.size(), QSize(401, 312));
    EXPECT_FALSE(f.windowIcon().isNull());
}

TEST_F(MainWindow, CaptionsAndColours)
{
    Form1& f = form1();
    const auto colour = [](QWidget& w) { return w.palette().color(QPalette::WindowText); };
    EXPECT_EQ(f.Label9().text(), QString("泽沃"));
    EXPECT_EQ(colour(f.Label9()), QColor(255, 255, 0));
    EXPECT_EQ(f.Label2().text(), QString("-"));
    EXPECT_EQ(f.Label3().text(), QString("+"));
    EXPECT_EQ(colour(f.Label2()), QColor(255, 0, 0));
    EXPECT_EQ(colour(f.Label3()), QColor(255, 0, 0));
    EXPECT_TRUE(f.Label3().font().bold());
    EXPECT_EQ(colour(f.Label10()), QColor(0, 0, 255));
    EXPECT_TRUE(f.Label10().text().isEmpty());
    EXPECT_TRUE(f.Lblfilename().text().isEmpty());
    EXPECT_EQ(f.Picture1().backColor(), QColor(0, 0, 0));
    for (int i = 0; i < Form1::kHotSpots; ++i)
        EXPECT_TRUE(f.Label1(i).text().isEmpty() && !f.Label1(i).hasBorder()) << i;
}

TEST_F(MainWindow, SkinShapeLeavesOutCornersAndHoles)
{
    Form1& f = form1();
    // The out points take in the corners, the last column and row, and holes in the face. The in
    // points lie just within the corners and across the face.
    const QPoint out[] = {{0, 0}, {1, 1}, {8, 1}, {393, 1}, {1, 310}, {399, 310}, {400, 150},
                          {200, 311}, {42, 166}, {43, 167}, {122, 297}, {145, 300}, {170, 306}};
    const QPoint in[] = {{9, 1}, {392, 1}, {236, 150}, {35, 225}, {30, 170}, {132, 297},
                         {155, 297}, {180, 306}, {81, 282}};
    for (QPoint p : out)
        EXPECT_FALSE(inShape(f, p)) << p.x() << "," << p.y();
    for (QPoint p : in)
        EXPECT_TRUE(inShape(f, p)) << p.x() << "," << p.y();
}

TEST_F(MainWindow, SkinOfOneColourLeavesTheWindowRectangular)
{
    Form1& f = form1();
    // A skin with no second colour gives nothing to cut, so the mask stays empty and the size
    // unchanged.
    QImage plain(401, 312, QImage::Format_RGB32);
    plain.fill(Qt::white);
    f.applySkin(plain);
    EXPECT_TRUE(f.mask().isEmpty()) << "no shape: the full rectangle shows";
    EXPECT_EQ(f.size(), QSize(401, 312));
}

TEST_F(MainWindow, HideToolColumnHotSpotCutsToThePolygon)
{
    Form1& f = shown();
    // After this click, points of the left column such as 30, 290 on hot-spot 0 fall outside.
    // Meanwhile 122, 297 and 145, 300, outside the usual shape, and the bottom-right pixel 400,
    // 311 now lie inside.
    clickAt(f, centreOf(f.Label1(6)));
    const QPoint out[] = {{91, 200}, {200, 54}, {30, 290}, {376, 10}, {92, 55}, {60, 150}};
    const QPoint in[] = {{92, 62}, {97, 55}, {236, 150}, {132, 297}, {122, 297}, {145, 300},
                         {400, 311}, {330, 296}};
    for (QPoint p : out)
        EXPECT_FALSE(inShape(f, p)) << p.x() << "," << p.y();
    for (QPoint p : in)
        EXPECT_TRUE(inShape(f, p)) << p.x() << "," << p.y();
    EXPECT_EQ(f.size(), QSize(401, 312));

    const QRegion first = f.mask();
    f.WaiGuan1();
    // An empty XOR means both regions hold the same points, so calling WaiGuan1 again does not
    // toggle the shape.
    EXPECT_TRUE((f.mask() ^ first).isEmpty()) << "a second call gives the same shape";
}

TEST_F(MainWindow, ProgressMarkInvertsWhatLiesUnderIt)
{
    Form1& f = shown();
    // 4500 twips is pixel 300, so the mark covers x 200 on the track and stops short of x 350.
    f.Line2().setLine(QLineF(1215, 4230, 4500, 4230));
    const QImage face = f.grab().toImage();
    const QImage skin = LoadSkinBitmap();
    // Alpha is masked off so that only the colour is compared.
    const auto at = [](const QImage& i, int x, int y) { return i.pixel(x, y) & 0xffffff; };
    // Four pixels high around the track; the track itself is magenta.
    EXPECT_EQ(at(face, 200, 281), ~at(skin, 200, 281) & 0xffffff);
    EXPECT_EQ(at(face, 200, 283), ~at(skin, 200, 283) & 0xffffff);
    // The track's 0xff00ff inverted within 24 bits is 0x00ff00.
    EXPECT_EQ(at(face, 200, 282), 0x00ff00u) << "magenta under the mark shows as green";
    EXPECT_EQ(at(face, 200, 279), at(skin, 200, 279)) << "above the mark";
    EXPECT_EQ(at(face, 350, 282), 0xff00ffu) << "the track beyond the mark";
}

TEST_F(MainWindow, HoverFramesOneHotSpotAndShowsItsTip)
{
    Form1& f = shown();
    const char* tips[] = {"打开文件", "静音", "选择音乐文件夹", "播放列表",
                          "可视效果", "最前端显示", "隐藏主工具栏", "后退",
                          "播放", "停止", "暂停"};
    // tips follows hot-spot index order, and each hover must frame that spot alone.
    for (int i = 0; i < Form1::kHotSpots; ++i) {
        moveTo(f, centreOf(f.Label1(i)));
        EXPECT_EQ(framed(f), std::vector<int>{i});
        EXPECT_EQ(f.Label1(i).toolTip(), QString::fromUtf8(tips[i]));
    }
}

TEST_F(MainWindow, FrameFollowsThePointerAcrossOverlappingHotSpots)
{
    Form1& f = shown();
    // At this height hot-spot 7 spans x 120 to 144 and hot-spot 8 spans x 142 to 166. So 125 lies
    // in 7 alone, and the walk crosses the shared 142 to 144 before ending in 8 at 160.
    moveTo(f, {125, 298});
    EXPECT_EQ(framed(f), std::vector<int>{7});
    // Straight into the button beside it, through the three columns the two
    // share, without touching the window's surface.
    for (int x = 126; x <= 160; ++x)
        moveTo(f, {x, 298});
    EXPECT_EQ(framed(f), std::vector<int>{8});

    // Onto the screen and onto another label the frame stays...
    moveTo(f, {200, 200});
    // Picture1 at 200, 200 and Label4 are controls, not surface, so neither clears the frame.
    moveTo(f, centreOf(f.Label4()));
    EXPECT_EQ(framed(f), std::vector<int>{8});
    // ...until the pointer crosses the window's own surface.
    moveTo(f, kBareSurface);
    EXPECT_TRUE(framed(f).empty());
}

TEST_F(MainWindow, MinimiseAndCloseShowTipsButNoFrame)
{
    Form1& f = shown();
    moveTo(f, centreOf(f.Label1(5)));
    moveTo(f, centreOf(f.Label2()));
    EXPECT_EQ(f.Label2().toolTip(), QString("最小化"));
    moveTo(f, centreOf(f.Label3()));
    EXPECT_EQ(f.Label3().toolTip(), QString("关闭"));
    EXPECT_FALSE(f.Label2().hasBorder());
    EXPECT_FALSE(f.Label3().hasBorder());
    EXPECT_EQ(framed(f), std::vector<int>{5}) << "the corner buttons do not clear the frame";
}

struct TransportSpot {
    int index;
    const char* command;
};

TEST_F(MainWindow, TransportHotSpotsGiveTheirCommands)
{
    Form1& f = shown();
    // Hot-spot 10, pause, sits at x 192, left of hot-spot 9, stop, at 216, so index order is not
    // left-to-right.
    const TransportSpot spots[] = {{7, "prev"}, {8, "play"}, {9, "stop"}, {10, "pause"}};
    for (const auto& [index, command] : spots) {
        device->commands.clear();
        clickAt(f, centreOf(f.Label1(index)));
        EXPECT_EQ(device->commands, QStringList{command}) << "hot-spot " << index;
    }
    // The greyed play triangle, the greyed dot and the eject mark have no
    // hot-spot.
    device->commands.clear();
    // x 180 falls between hot-spots 8 and 10, and 254 and 278 lie past hot-spot 9, which ends at
    // 240.
    for (QPoint p : {QPoint(180, 300), QPoint(254, 300), QPoint(278, 300)})
        clickAt(f, p);
    EXPECT_TRUE(device->commands.isEmpty()) << device->commands.join(',').toStdString();
}

TEST_F(MainWindow, MuteAndOpenHotSpots)
{
    Form1& f = shown();
    clickAt(f, centreOf(f.Label1(1)));
    EXPECT_TRUE(device->muted());
    EXPECT_TRUE(f.Line3().isVisible());
    clickAt(f, centreOf(f.Label1(1)));
    EXPECT_FALSE(device->muted());
    EXPECT_FALSE(f.Line3().isVisible());

    dialogAnswer = "/m/chosen.mp3";
    // Hot-spot 0 opens the dialog with the same filter that xOpen uses.
    clickAt(f, centreOf(f.Label1(0)));
    EXPECT_EQ(dialogFilter, QString(kOpenDialogFilter));
    EXPECT_EQ(device->openedFile, QString("/m/chosen.mp3"));
}

TEST_F(MainWindow, PlaylistHotSpotTurnsRestartingOff)
{
    Form1& f = shown();
    player().setRestartAtEnd(true);
    clickAt(f, centreOf(f.Label1(3)));
    EXPECT_FALSE(player().restartAtEnd());
}

// With a tray the window hides, and the tray icon leads back to it. Without
// one nothing would, so the window waits minimised in the task bar instead.
TEST_F(MainWindow, MinimiseHidesTheWindowOnlyWhereATrayLeadsBack)
{
    // Each pass ends with setMinimised(false), so the next pass starts with the window restored.
    for (const bool tray : {true, false}) {
        SCOPED_TRACE(tray ? "tray" : "no tray");
        trayAvailable = tray;
        Form1& f = shown();
        clickAt(f, centreOf(f.Label2()));
        EXPECT_EQ(f.isVisible(), !tray);
        // isMinimised is the form's own state, set either way; only the window-system flag differs
        // between the cases.
        EXPECT_TRUE(f.isMinimised());
        // A hidden window asked to be iconified is mapped iconified when it
        // is shown again, and the tray could no longer bring it back.
        EXPECT_EQ(bool(f.windowState() & Qt::WindowMinimized), !tray);
        EXPECT_EQ(ends, 0);
        EXPECT_TRUE(form1Exists()) << "minimising is not closing";
        f.setMinimised(false);
    }
}

// The close button takes the tray icon away before the end; a close from
// outside the program does too.
TEST_F(MainWindow, CloseButtonAndOutsideCloseDeleteTheTrayIcon)
{
    Form1& f = shown();
    EXPECT_TRUE(f.trayIconShown()) << "the load step adds the icon";
    clickAt(f, centreOf(f.Label3()));
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(f.trayIconShown());

    // DiscardWindows before shown() gives a new form with its icon, while ends stays at 1 from the
    // click.
    DiscardWindows();
    Form1& again = shown();
    ASSERT_TRUE(again.trayIconShown());
    // QPointer is used because the close may delete the form; either a deleted form or one without
    // its icon passes.
    QPointer<Form1> watch(&again);
    again.close();
    EXPECT_TRUE(watch.isNull() || !watch->trayIconShown());
    EXPECT_EQ(ends, 1) << "a close from outside does not end at once";
}

} // namespace
