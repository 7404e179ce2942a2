// Journey: tracks with long names and long running times. The caption stops
// short of the red "-" and "+", which still hide the window and end the
// program, and the remaining time shows every one of its figures.
#include <QPainter>

#include "Desktop.h"
#include "ui/Fonts.h"

namespace {

using namespace zelvora::testing;

// The red buttons and the painted circles they stand on.
const QRect kRedButtons(346, 0, 48, 25);
const QPoint kMinimise(358, 12);
const QPoint kClose(382, 12);
// The row of the remaining time, from its left edge to the window's.
const QRect kRemainingTime(320, 288, 81, 18);

// 90 characters, of which the last four are ".wav".
QString longName()
{
    return QStringLiteral("泽沃测试曲").repeated(8)
        + QStringLiteral(" - a long live recording").repeated(2).left(46) + QStringLiteral(".wav");
}

class LongTracks : public Desktop {
protected:
    // How wide `text` inks in the main window's font.
    static int inkWidthOf(const QString& text)
    {
        const QFont font = zelvora::SongFont(12);
        QImage page(400, 40, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter p(&page);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QPoint(10, 25), text);
        p.end();
        int left = page.width(), right = -1;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (page.pixel(x, y) != qRgb(255, 255, 255)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return right - left + 1;
    }

    // Waits for the remaining time to show every figure of a time as wide as
    // `widest`: its ink is as wide as that text's.
    void expectWholeRemainingTime(uint32_t window, const QString& widest)
    {
        std::optional<QRect> ink;
        const int whole = inkWidthOf(widest);
        EXPECT_TRUE(eventually([&] {
            ink = inkWithin(window, kRemainingTime);
            return ink && std::abs(ink->width() - whole) <= 2;
        }, 10s)) << "the remaining time inks " << (ink ? ink->width() : -1) << " px of the "
                 << whole << " that \"" << widest.toStdString() << "\" takes";
    }

    // Pixels of the red buttons' corner that show neither the skin nor the
    // buttons' own red: what another control has drawn over them.
    int foreignOnTheButtons(uint32_t window)
    {
        const auto shown = x_->pixels(window, kRedButtons);
        if (!shown)
            return -1;
        const QImage skin = zelvora::LoadSkinBitmap().convertToFormat(QImage::Format_RGB32);
        int foreign = 0;
        for (int y = 0; y < kRedButtons.height(); ++y) {
            for (int x = 0; x < kRedButtons.width(); ++x) {
                const QRgb px = (*shown)[size_t(y * kRedButtons.width() + x)];
                const QRgb under = skin.pixel(kRedButtons.topLeft() + QPoint(x, y)) & 0xffffff;
                // The skin's white background is cut away from the window.
                foreign += under != 0xffffff && px != under && qRed(px) < 200;
            }
        }
        return foreign;
    }

    // The long caption comes to show, ending in front of the red buttons, on
    // which nothing but their own red is drawn.
    void expectCaptionClearOfTheButtons(uint32_t window)
    {
        std::optional<int> caption;
        int foreign = -1;
        EXPECT_TRUE(eventually([&] {
            caption = captionInkWidth(window);
            foreign = foreignOnTheButtons(window);
            return caption && *caption > 200 && *caption <= kRedButtons.left() - 80 && foreign == 0;
        }, 10s)) << "the caption inks " << caption.value_or(-1) << " px from its left edge, and "
                 << foreign << " pixels of the buttons are drawn over" << logs();
    }
};

TEST_F(LongTracks, MinimiseStillHidesTheWindowUnderALongCaption)
{
    const QString track = silence(longName(), 740); // "12.35" at its start
    ASSERT_EQ(QFileInfo(track).fileName().size(), 90);
    const auto main = launch(QStringLiteral("player"), {track});
    ASSERT_TRUE(main);
    expectCaptionClearOfTheButtons(main->id);
    expectWholeRemainingTime(main->id, QStringLiteral("12.35"));
    screenshot(QStringLiteral("1-long-caption"));

    ASSERT_TRUE(user_.click(main->id, kMinimise));
    EXPECT_TRUE(eventually([&] { return !x_->isViewable(main->id); })) << "\"-\" did not hide the window"
                                                                        << logs();
    EXPECT_TRUE(stillRunning(player(QStringLiteral("player")))) << logs();
}

TEST_F(LongTracks, CloseStillEndsTheProgramUnderALongCaption)
{
    const QString track = silence(longName(), 574); // "9.58" at its start
    const auto main = launch(QStringLiteral("player"), {track});
    ASSERT_TRUE(main);
    expectCaptionClearOfTheButtons(main->id);
    expectWholeRemainingTime(main->id, QStringLiteral("9.58"));

    QProcess* p = player(QStringLiteral("player"));
    expectEnd(p);
    ASSERT_TRUE(user_.click(main->id, kClose));
    ASSERT_TRUE(p->waitForFinished(10000)) << "\"+\" did not end the program" << logs();
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0);
}

} // namespace
