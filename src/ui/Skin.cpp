#include "ui/Skin.h"

#include <QImageReader>
#include <QPixmap>

// The resources live in the core library; a static library must register
// them by hand, and the registration has to be named outside any namespace.
static void registerResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(zelvora);
        return true;
    }();
    (void)done;
}

namespace zelvora {

// Reads one of the program's images in the format it is known to be in.
// Left to guess, Qt would load every image format plugin installed (JPEG,
// GIF, icons, and the libraries behind them) to ask each whether it reads the
// file, even with the format named, and they would stay loaded for the run.
static QImage readImage(const QString& resource, const char* format)
{
    QImageReader reader(resource, format);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

QImage LoadSkinBitmap()
{
    registerResources();
    return readImage(QStringLiteral(":/bitmap/101"), "BMP");
}

QIcon ProgramIcon()
{
    registerResources();
    QIcon icon;
    for (const auto* name : {":/icon/16", ":/icon/32"})
        icon.addPixmap(QPixmap::fromImage(readImage(QString::fromLatin1(name), "PNG")));
    return icon;
}

std::vector<QRect> SkinRuns(const QImage& surface)
{
    std::vector<QRect> runs;
    if (surface.isNull())
        return runs;
    // One layout for every source, so each row is read as plain 32-bit words.
    const QImage image = surface.format() == QImage::Format_RGB32
        ? surface
        : surface.convertToFormat(QImage::Format_RGB32);
    constexpr QRgb kColour = 0x00ffffff;
    const int w = image.width();
    const int h = image.height();
    const QRgb background = image.pixel(0, 0) & kColour;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int start = -1;
        for (int x = 0; x < w; ++x) {
            const bool painted = (row[x] & kColour) != background;
            if (painted && start < 0) {
                start = x;
            } else if (!painted && start >= 0) {
                runs.emplace_back(start, y, x - start, 1);
                start = -1;
            }
        }
        // A run still open at the end of the row ends at the right edge;
        // the next row starts afresh.
        if (start >= 0)
            runs.emplace_back(start, y, w - start, 1);
    }
    return runs;
}

std::optional<QRegion> MakeSkinRegion(const QImage& surface)
{
    const std::vector<QRect> runs = SkinRuns(surface);
    if (runs.empty())
        return std::nullopt;
    // The runs are already in the banded order a region keeps (rows top to
    // bottom, left to right, one height per row, no overlaps), so the region
    // takes them as they are instead of merging them one at a time.
    QRegion region;
    region.setRects(runs.data(), static_cast<int>(runs.size()));
    return region;
}

QPolygon WaiGuanPolygon()
{
    return QPolygon({
        {420, 333}, {420, 59}, {417, 56}, {414, 55}, {412, 55}, {97, 55}, {94, 58},
        {92, 62}, {92, 356}, {94, 360}, {97, 363}, {411, 363}, {416, 361}, {420, 355},
    });
}

} // namespace zelvora
