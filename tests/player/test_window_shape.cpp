// The real player on a real X server, at every density: the window takes the
// skin's size, shows the skin pixel for pixel with no blur, and the server
// clips it to the shape cut from the skin; keeping the window above others
// and letting it be covered again leave that shape, and the "hide the tool
// column" hot-spot swaps it for the polygon.
#include <algorithm>

#include <QThread>

#include "Densities.h"
#include "HotSpots.h"
#include "ui/Skin.h"

namespace {

using namespace zelvora::testing;

// Where the window draws over the skin: the screen area, the logo and the red
// "-" and "+" (text, drawn as finely as the screen allows), and the progress
// track with its mark.
const QRect kDrawnOver[] = {
    {84, 28, 305, 249},
    {8, 8, 32, 16},
    {352, 0, 13, 24},
    {376, 0, 13, 24},
};
const QRect kProgressStrip(76, 277, 322, 11);
const QRect kTrack(81, 282, 311, 1);

class WindowShape : public DensityFixture {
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
        eventually([&] {
            if (const auto shape = serverShape(window))
                seen = *shape;
            return (seen ^ expected).isEmpty();
        });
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

TEST_P(WindowShape, ServerClipsToTheSkinThenToThePolygon)
{
    const auto skin = zelvora::MakeSkinRegion(zelvora::LoadSkinBitmap());
    ASSERT_TRUE(skin);

    QProcess* player = startPlayer(QStringLiteral("player"));
    const auto main = waitForWindow(player, kMainTitle);
    ASSERT_TRUE(main) << logs();
    EXPECT_EQ(x_->screenGeometry(main->id).value_or(QRect()).size(), device(QSize(401, 312)));

    const QRegion expected = device(*skin);
    const QRegion shown = waitForShape(main->id, expected);
    EXPECT_TRUE((shown ^ expected).isEmpty())
        << "server: " << describe(shown) << "; skin: " << describe(expected);

    // Hot-spot 5, "最前端显示", on and off again.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(x_->clickAt(main->id, device(centreOf(HotSpot::KeepOnTop))));
        QThread::msleep(300);
        const QRegion kept = waitForShape(main->id, expected);
        EXPECT_TRUE((kept ^ expected).isEmpty()) << "after toggle " << i + 1 << ": " << describe(kept);
        EXPECT_TRUE(x_->isViewable(main->id));
    }

    // Hot-spot 6, the narrow tab at the screen's left edge.
    ASSERT_TRUE(x_->clickAt(main->id, device(centreOf(HotSpot::HideTools))));
    const QRegion polygon = device(QRegion(zelvora::WaiGuanPolygon(), Qt::OddEvenFill)
                                   & QRegion(0, 0, 401, 312));
    const QRegion reshaped = waitForShape(main->id, polygon);
    EXPECT_TRUE((reshaped ^ polygon).isEmpty())
        << "server: " << describe(reshaped) << "; polygon: " << describe(polygon) << logs();
    EXPECT_TRUE(stillRunning(player)) << logs();
}

// How a capture of the main window differs from the skin: the skin pixels
// not shown as one square of the skin's own colour, and what the progress
// track drew over the skin.
struct Face {
    int blurred = 0, wrong = 0;
    std::string firstBlurred, firstWrong;
    QRect ink;
    bool magenta = true;

    bool asDrawn() const { return blurred == 0 && wrong == 0 && ink == kTrack && magenta; }
};

Face readFace(const QImage& skin, const std::vector<uint32_t>& shown, int ratio)
{
    Face face;
    const int width = skin.width() * ratio;
    QImage progress = skin.copy(kProgressStrip);
    for (int y = 0; y < skin.height(); ++y) {
        for (int x = 0; x < skin.width(); ++x) {
            const QPoint p(x, y);
            const QRgb own = skin.pixel(p) & 0xffffff;
            if (own == 0xffffff)
                continue; // cut away
            if (std::any_of(std::begin(kDrawnOver), std::end(kDrawnOver),
                            [&](const QRect& r) { return r.contains(p); }))
                continue;
            const QPoint d = p * ratio;
            const uint32_t first = shown[size_t(d.y() * width + d.x())];
            bool uniform = true;
            for (int dy = 0; dy < ratio; ++dy)
                for (int dx = 0; dx < ratio; ++dx)
                    uniform = uniform && shown[size_t((d.y() + dy) * width + d.x() + dx)] == first;
            if (!uniform && face.blurred++ == 0)
                face.firstBlurred = std::to_string(x) + "," + std::to_string(y);
            if (kProgressStrip.contains(p)) {
                progress.setPixel(p - kProgressStrip.topLeft(), first);
                continue;
            }
            if (first != own && face.wrong++ == 0)
                face.firstWrong = std::to_string(x) + "," + std::to_string(y);
        }
    }
    for (int y = 0; y < progress.height(); ++y) {
        for (int x = 0; x < progress.width(); ++x) {
            const QPoint p = kProgressStrip.topLeft() + QPoint(x, y);
            const QRgb c = progress.pixel(x, y) & 0xffffff;
            if (c == (skin.pixel(p) & 0xffffff))
                continue;
            face.ink |= QRect(p, QSize(1, 1));
            face.magenta = face.magenta && c == 0xff00ff;
        }
    }
    return face;
}

// Each pixel of the skin shows as a square of the ratio's side in one colour,
// the skin's own, wherever nothing is drawn over it; the progress track and
// its mark cover the same pixels at every density, each as such a square.
// Only the track shows there before anything plays: the mark is still shorter
// than a pixel.
TEST_P(WindowShape, ShowsTheSkinPixelForPixel)
{
    const QImage skin = zelvora::LoadSkinBitmap().convertToFormat(QImage::Format_RGB32);
    QProcess* player = startPlayer(QStringLiteral("player"));
    const auto main = waitForWindow(player, kMainTitle);
    ASSERT_TRUE(main) << logs();
    // Shaped means shown: the shape comes with the window's first showing.
    const QRegion shape = device(*zelvora::MakeSkinRegion(skin));
    ASSERT_TRUE((waitForShape(main->id, shape) ^ shape).isEmpty());
    // The first painting follows the showing, later on a loaded machine; the
    // face is judged once it is painted, or as it stands after a while.
    Face face;
    bool captured = false;
   
    eventually(
        [&] {
            const auto shown = x_->pixels(main->id, QRect(QPoint(0, 0), device(skin.size())));
            if (!shown)
                return false;
            captured = true;
            face = readFace(skin, *shown, ratio());
            return face.asDrawn();
        },
        10s);
    screenshot(QStringLiteral("face"));
    ASSERT_TRUE(captured);
    EXPECT_EQ(face.blurred, 0) << "first at " << face.firstBlurred;
    EXPECT_EQ(face.wrong, 0) << "first at " << face.firstWrong;
    EXPECT_EQ(face.ink, kTrack);
    EXPECT_TRUE(face.magenta);
    EXPECT_TRUE(stillRunning(player)) << logs();
}

INSTANTIATE_TEST_SUITE_P(Densities, WindowShape, ::testing::ValuesIn(kDensities), DensityName);

// A density that does not give each window pixel whole device pixels: the
// window's pixels cannot all be squares of one size, but the window still
// comes up whole, its shape covering every pixel of the skin.
class WindowShapeInBetween : public WindowShape {};

TEST_P(WindowShapeInBetween, ShapeCoversTheSkin)
{
    const auto skin = zelvora::MakeSkinRegion(zelvora::LoadSkinBitmap());
    ASSERT_TRUE(skin);
    QProcess* player = startPlayer(QStringLiteral("player"));
    const auto main = waitForWindow(player, kMainTitle);
    ASSERT_TRUE(main) << logs();
    const double f = GetParam().factor;
    const auto frame = x_->screenGeometry(main->id);
    ASSERT_TRUE(frame);
    EXPECT_NEAR(frame->width(), 401 * f, 1);
    EXPECT_NEAR(frame->height(), 312 * f, 1);

    // The device pixel under the middle of each skin pixel is in the shape.
    const auto covered = [&](const QRegion& shape, std::string& missed) {
        for (const QRect& r : *skin) {
            for (int y = r.top(); y <= r.bottom(); ++y) {
                for (int x = r.left(); x <= r.right(); ++x) {
                    const QPoint d(int((x + 0.5) * f), int((y + 0.5) * f));
                    if (!shape.contains(d)) {
                        missed = std::to_string(x) + "," + std::to_string(y);
                        return false;
                    }
                }
            }
        }
        return true;
    };
    std::string missed;
    EXPECT_TRUE(eventually([&] { return covered(serverShape(main->id).value_or(QRegion()), missed); }))
        << "skin pixel " << missed << " is cut away";
    EXPECT_TRUE(stillRunning(player)) << logs();
}

INSTANTIATE_TEST_SUITE_P(Densities, WindowShapeInBetween,
                         ::testing::Values(Density{"OneAndAHalf", 1.5}), DensityName);

} // namespace
