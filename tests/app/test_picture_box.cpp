// The drawing surface the effects draw on: lines in twips, one pixel wide,
// cut off at the edges, and kept through clears, growth and repaints.
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "ui/PictureBox.h"

using namespace zelvora;

namespace {

// A QWidget parent owns the PictureBox made with new, so the box is deleted with the fixture; at
// reads the off-screen surface rather than the widget, on a 100 by 80 pixel box with a black
// background.
struct Box {
    QWidget parent;
    PictureBox* box = new PictureBox(&parent, "box", QRect(0, 0, 100, 80), Qt::black);
    QRgb at(int x, int y) const { return box->surface().pixel(x, y); }
};

TEST(PictureBox, LinesAreDrawnInTwipsOnePixelWide)
{
    Box b;
    // 1500 by 1200 twips over 100 by 80 pixels is 15 twips a pixel, so 150 twips is pixel 10 and
    // 1350 is pixel 90.
    EXPECT_EQ(b.box->scaleSize(), QSizeF(1500, 1200));
    b.box->Line(QPointF(150, 300), QPointF(1350, 300), Qt::red); // (10, 20) to (90, 20)
    for (int x : {10, 50, 90})
        EXPECT_EQ(b.at(x, 20), qRgb(255, 0, 0)) << x;
    // The rows above and below stay black, which shows the line is one pixel wide, and x = 5 shows
    // it starts at pixel 10.
    EXPECT_EQ(b.at(50, 19), qRgb(0, 0, 0));
    EXPECT_EQ(b.at(50, 21), qRgb(0, 0, 0));
    EXPECT_EQ(b.at(5, 20), qRgb(0, 0, 0));
}

// Rays reach 50,000 twips out, far past the edges, in every direction.
TEST(PictureBox, LinesFarOutsideAreCutOffAtTheEdges)
{
    Box b;
    // From the centre, (750, 600) twips or pixel (50, 40), to far right: the line must stop at the
    // last column, x = 99.
    b.box->Line(QPointF(750, 600), QPointF(50000, 600), Qt::green);
    b.box->Line(QPointF(750, 600), QPointF(750, -50000), Qt::blue);
    b.box->Line(QPointF(-50000, 70000), QPointF(-40000, 70000), Qt::white); // misses entirely
    EXPECT_EQ(b.at(99, 40), qRgb(0, 255, 0));
    EXPECT_EQ(b.at(50, 0), qRgb(0, 0, 255));
    EXPECT_EQ(b.box->surface().size(), QSize(100, 80));
}

TEST(PictureBox, ClearFillsWithTheBackgroundAndGrowingKeepsTheDrawing)
{
    Box b;
    // 1485 by 1185 twips is pixel (99, 79), so the diagonal crosses (50, 40), since 50 × 79 / 99
    // is about 40.
    b.box->Line(QPointF(0, 0), QPointF(1485, 1185), Qt::white);
    b.box->resize(200, 100);
    b.box->Line(QPointF(0, 0), QPointF(0, 0), Qt::white);
    EXPECT_EQ(b.box->surface().size(), QSize(200, 100));
    EXPECT_EQ(b.at(50, 40), qRgb(255, 255, 255));
    // (150, 90) lies in the area added by growing, which shows the background colour.
    EXPECT_EQ(b.at(150, 90), qRgb(0, 0, 0));
    b.box->Cls();
    EXPECT_EQ(b.at(50, 40), qRgb(0, 0, 0));
    EXPECT_EQ(b.box->surface().size(), QSize(200, 100));
}

TEST(PictureBox, PaintingShowsTheImage)
{
    Box b;
    b.box->Line(QPointF(0, 300), QPointF(1500, 300), Qt::yellow);
    // QImage equality also compares formats, so the grabbed pixmap is converted to the surface's
    // RGB32 before comparing.
    const QImage shown = b.box->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown, b.box->surface());
}

TEST(PictureBox, OnlyALeftDoubleClickCounts)
{
    Box b;
    QSignalSpy spy(b.box, &PictureBox::doubleClicked);
    QTest::mouseDClick(b.box, Qt::RightButton);
    QTest::mouseDClick(b.box, Qt::MiddleButton);
    EXPECT_EQ(spy.count(), 0);
    QTest::mouseDClick(b.box, Qt::LeftButton);
    EXPECT_EQ(spy.count(), 1);
}

} // namespace
