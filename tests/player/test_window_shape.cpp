// The real player on a real X server: the shape the server clips the main
// window to is the one cut from the skin, keeping the window above others and
// letting it be covered again leave it so, and the "hide the tool column"
// hot-spot swaps it for the polygon.
#include <QRegion>
#include <QThread>

#include "HotSpots.h"
#include "PlayerFixture.h"
#include "ui/Skin.h"

namespace {

using namespace zelvora::testing;

class WindowShape : public PlayerFixture {
protected:
    std::optional<QRegion> serverShape(uint32_t window)
    {
        const auto rects = x_->boundingShape(window);
        if (!rects)
            return std::nullopt;
        QRegion region;
        for (const QRect& r : *rects)
            region += r;
        return region;
    }

    // The server's shape of `window` once it equals `expected`, or the last
    // shape seen when it never does.
    QRegion waitForShape(uint32_t window, const QRegion& expected)
    {
        QRegion seen;
        for (int i = 0; i < 100; ++i) {
            if (const auto shape = serverShape(window)) {
                seen = *shape;
                if ((seen ^ expected).isEmpty())
                    break;
            }
            QThread::msleep(50);
        }
        return seen;
    }

    static std::string describe(const QRegion& r)
    {
        const QRect b = r.boundingRect();
        return std::to_string(r.rectCount()) + " rectangles within (" + std::to_string(b.x()) + ","
            + std::to_string(b.y()) + ") " + std::to_string(b.width()) + "x"
            + std::to_string(b.height());
    }
};

TEST_F(WindowShape, ServerClipsToTheSkinThenToThePolygon)
{
    const auto skin = zelvora::MakeSkinRegion(zelvora::LoadSkinBitmap());
    ASSERT_TRUE(skin);

    QProcess* player = startPlayer(QStringLiteral("player"));
    const auto main = waitForWindow(player, kMainTitle);
    ASSERT_TRUE(main) << logs();

    const QRegion shown = waitForShape(main->id, *skin);
    EXPECT_TRUE((shown ^ *skin).isEmpty())
        << "server: " << describe(shown) << "; skin: " << describe(*skin);

    // Hot-spot 5, "最前端显示", on and off again.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(x_->clickAt(main->id, centreOf(HotSpot::KeepOnTop)));
        QThread::msleep(300);
        const QRegion kept = waitForShape(main->id, *skin);
        EXPECT_TRUE((kept ^ *skin).isEmpty()) << "after toggle " << i + 1 << ": " << describe(kept);
        EXPECT_TRUE(x_->isViewable(main->id));
    }

    // Hot-spot 6, the narrow tab at the screen's left edge.
    ASSERT_TRUE(x_->clickAt(main->id, centreOf(HotSpot::HideTools)));
    const QRegion polygon = QRegion(zelvora::WaiGuanPolygon(), Qt::OddEvenFill)
        & QRegion(0, 0, 401, 312);
    const QRegion reshaped = waitForShape(main->id, polygon);
    EXPECT_TRUE((reshaped ^ polygon).isEmpty())
        << "server: " << describe(reshaped) << "; polygon: " << describe(polygon) << logs();
    EXPECT_TRUE(stillRunning(player)) << logs();
}

} // namespace
