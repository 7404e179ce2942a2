// The About window: opened from the tray menu, its face, its links and how
// it closes.
#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include "about/frmAbout.h"
#include "app/Form2.h"
#include "common/ProgramFixture.h"
#include "ui/Label.h"

using namespace zelvora;

namespace {

class About : public fakes::ProgramFixture {
protected:
    // "关于" chosen from the tray menu.
    frmAbout& chosen()
    {
        form1();
        QAction* item = form2().xMenu().findChild<QAction*>(QStringLiteral("xAbout"));
        EXPECT_NE(item, nullptr);
        item->trigger();
        frmAbout* w = aboutIfExists();
        EXPECT_NE(w, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        return *w;
    }

    static void settle() { QCoreApplication::processEvents(); }
};

TEST_F(About, OpensCentredAcrossTheScreenAtItsFixedTop)
{
    frmAbout& w = chosen();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.size(), QSize(312, 213));
    EXPECT_EQ(w.y(), screen.y() + 307);
    EXPECT_EQ(w.x(), screen.x() + (screen.width() - 312) / 2);
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(w.windowTitle(), QString("ZelvoraPlayer"));
    EXPECT_EQ(w.grab().toImage().pixelColor(2, 200), QColor(0, 255, 0));
}

TEST_F(About, LabelsCarryTheirTextsFontsAndPlaces)
{
    frmAbout& w = chosen();
    struct Row {
        Label& label;
        QString text;
        QPoint topLeft;
        int pixelSize;
        bool underlined;
    };
    const Row rows[] = {
        {w.Label1(), "ZelvoraPlayer", {40, 8}, 19, false},
        {w.Label2(), "版本 ：1.0.0", {40, 40}, 12, false},
        {w.Label6(), "电子信箱：", {40, 154}, 12, false},
        {w.Label3(), kMakerMail, {112, 152}, 12, true},
        {w.Label7(), "泽沃博客：", {40, 186}, 12, false},
        {w.Label5(), kMakerWeb, {110, 182}, 12, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text.toStdString());
        EXPECT_EQ(r.label.text(), r.text);
        EXPECT_EQ(r.label.pos(), r.topLeft);
        EXPECT_EQ(r.label.font().pixelSize(), r.pixelSize);
        EXPECT_EQ(r.label.font().underline(), r.underlined);
        // Fitted to the text, and inside the window.
        EXPECT_GE(r.label.width(), r.label.fontMetrics().horizontalAdvance(r.text));
        EXPECT_TRUE(w.rect().contains(r.label.geometry())) << r.label.geometry().x();
        EXPECT_FALSE(r.label.hasBorder());
    }
    EXPECT_EQ(w.Label1().palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(w.Label4().geometry(), QRect(42, 80, 201, 41));
    EXPECT_TRUE(w.Label4().wordWrap());
    // The load step replaces the design text with a longer note, which shows
    // whole in its box once wrapped.
    const QString design = "泽沃播放器";
    const QString note = w.Label4().text();
    EXPECT_NE(note, design);
    EXPECT_GT(note.trimmed().size(), design.size()) << note.toStdString();
    const QRect wrapped = w.Label4().fontMetrics().boundingRect(
        w.Label4().contentsRect(), Qt::TextWordWrap | int(w.Label4().alignment()), note);
    EXPECT_TRUE(w.Label4().contentsRect().contains(wrapped))
        << "the note takes " << wrapped.width() << "x" << wrapped.height();
    EXPECT_EQ(w.Image1().geometry(), QRect(248, 16, 32, 32));
    EXPECT_FALSE(w.Image1().pixmap().isNull());
}

// The frames go on over a link and off only over the background, so going
// straight from one link to the other leaves both framed.
TEST_F(About, LinksAreFramedUnderThePointer)
{
    frmAbout& w = chosen();
    QWindow* win = w.windowHandle();
    auto moveTo = [&](QPoint p) { QTest::mouseMove(win, p); };
    moveTo(w.Label3().geometry().center());
    EXPECT_TRUE(w.Label3().hasBorder());
    EXPECT_FALSE(w.Label5().hasBorder());
    moveTo(w.Label5().geometry().center());
    EXPECT_TRUE(w.Label3().hasBorder());
    EXPECT_TRUE(w.Label5().hasBorder());
    moveTo(w.Label1().geometry().center());
    moveTo(w.Image1().geometry().center());
    EXPECT_TRUE(w.Label3().hasBorder());
    EXPECT_TRUE(w.Label5().hasBorder());
    moveTo(QPoint(300, 200));
    EXPECT_FALSE(w.Label3().hasBorder());
    EXPECT_FALSE(w.Label5().hasBorder());
}

// A frame goes round a link's text without moving or covering it: inside
// the frame, the window shows the very pixels it shows with no frame, and
// those hold the link's whole text.
TEST_F(About, FramedLinksKeepTheirWholeText)
{
    frmAbout& w = chosen();
    for (Label* link : {&w.Label3(), &w.Label5()}) {
        SCOPED_TRACE(link->text().toStdString());
        const QRect box = link->geometry();
        const QRect inside = box.adjusted(1, 1, -1, -1);
        link->setBorder(false);
        const QImage plain = w.grab(box).toImage();
        link->setBorder(true);
        const QImage framed = w.grab(box).toImage();
        link->setBorder(false);
        EXPECT_EQ(framed.copy(inside.translated(-box.topLeft())),
                  plain.copy(inside.translated(-box.topLeft())));

        // Ink, as wide as the text it draws, lies wholly inside the frame.
        int left = box.width(), right = -1, bottom = -1;
        for (int y = 0; y < plain.height(); ++y) {
            for (int x = 0; x < plain.width(); ++x) {
                if (plain.pixelColor(x, y) != QColor(0, 255, 0)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    bottom = std::max(bottom, y);
                }
            }
        }
        EXPECT_GE(left, 1);
        EXPECT_LE(right, box.width() - 2);
        EXPECT_LE(bottom, box.height() - 2) << "the underline is inside the frame";
        EXPECT_GE(right - left + 2, link->fontMetrics().horizontalAdvance(link->text()) - 2);
    }
}

TEST_F(About, LinksHandTheirAddressesToTheDesktop)
{
    frmAbout& w = chosen();
    QTest::mouseClick(&w.Label3(), Qt::LeftButton);
    QTest::mouseClick(&w.Label5(), Qt::LeftButton);
    QTest::mouseClick(&w.Label5(), Qt::RightButton);
    settle();
    ASSERT_EQ(openedAddresses.size(), 2);
    EXPECT_EQ(openedAddresses[0], QUrl("mailto:zelvora@example.com"));
    EXPECT_EQ(openedAddresses[1], QUrl("https://www.example.com/zelvora/"));
    EXPECT_NE(aboutIfExists(), nullptr) << "a link leaves the window open";
}

TEST_F(About, AnyButtonOnTheBackgroundClosesButNotOnAControl)
{
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        frmAbout& w = chosen();
        QTest::mousePress(&w.Label1(), b);
        QTest::mousePress(&w.Label4(), b);
        QTest::mousePress(&w.Image1(), b);
        settle();
        ASSERT_NE(aboutIfExists(), nullptr) << b;
        QTest::mousePress(w.windowHandle(), b, Qt::NoModifier, QPoint(300, 200));
        settle();
        EXPECT_EQ(aboutIfExists(), nullptr) << b;
    }
}

// Chosen again while open, the window only comes forward: it is not centred
// again and its note is not put in again.
TEST_F(About, ChoosingItAgainDoesNotLoadItAgain)
{
    frmAbout& w = chosen();
    w.move(5, 6);
    w.Label4().setText("changed");
    frmAbout& same = chosen();
    EXPECT_EQ(&same, &w);
    EXPECT_EQ(same.pos(), QPoint(5, 6));
    EXPECT_EQ(same.Label4().text(), QString("changed"));
}

TEST_F(About, MainWindowLoadStepClosesIt)
{
    DiscardWindows();
    about().show();
    ASSERT_NE(aboutIfExists(), nullptr);
    form1();
    settle();
    EXPECT_EQ(aboutIfExists(), nullptr);
}

} // namespace
