// Giving back start-up memory must leave every text drawn as before: the font
// and library pages let go are read again from their files when needed.
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <gtest/gtest.h>

#include "platform/Process.h"
#include "ui/Fonts.h"

using namespace zelvora;

namespace {

const QString kCaption = QStringLiteral("泽沃播放器 tone60.mp3 正在播放 0.95");

std::vector<QPainterPath> outlines(const QRawFont& font, const QString& text)
{
    std::vector<QPainterPath> paths;
    for (const quint32 glyph : font.glyphIndexesForString(text))
        paths.push_back(font.pathForGlyph(glyph));
    return paths;
}

QImage drawn(const QFont& font, const QString& text)
{
    QImage image(420, 24, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::green);
    painter.drawText(image.rect(), Qt::AlignLeft | Qt::AlignVCenter, text);
    return image;
}

} // namespace

TEST(StartUpMemory, TextDrawnBeforeIsDrawnTheSameAfter)
{
    const QFont font = SongFont(12);
    const QImage before = drawn(font, kCaption);
    platform::ReleaseStartUpMemory();
    EXPECT_EQ(drawn(font, kCaption), before);
}

// The glyph outlines are read from the font file each time, so they show
// whether the pages let go come back as the file's own.
TEST(StartUpMemory, GlyphsReadAgainFromTheFontFileAreUnchanged)
{
    const QRawFont raw = QRawFont::fromFont(SongFont(19, true));
    ASSERT_TRUE(raw.isValid());
    const std::vector<QPainterPath> before = outlines(raw, kCaption);
    ASSERT_FALSE(before.empty());
    platform::ReleaseStartUpMemory();
    EXPECT_EQ(outlines(raw, kCaption), before);
    // Released twice, as a second settling would: still the same.
    platform::ReleaseStartUpMemory();
    EXPECT_EQ(outlines(raw, kCaption), before);
}
