#pragma once

// What the real player's main window shows over its skin, read from the X
// server's pixels: where it has drawn, and how far the now-playing caption
// reaches.
#include <cstdint>
#include <cstdlib>
#include <optional>

#include <QFontMetrics>
#include <QImage>
#include <QRect>

#include "playback/Player.h"
#include "ui/Fonts.h"
#include "ui/Skin.h"
#include "XScreen.h"

namespace zelvora::testing {

// The caption's left edge in the main window, in pixels.
inline constexpr int kCaptionLeft = 80;

// Where the player has drawn over the skin within `area` of the main
// `window`: the bounding box of the pixels that differ from the skin's own,
// in the window's pixels; an empty box when nothing is drawn there.
inline std::optional<QRect> InkWithin(x11::XWatcher& x, uint32_t window, const QRect& area)
{
    const auto shown = x.pixels(window, area);
    if (!shown)
        return std::nullopt;
    const QImage skin = LoadSkinBitmap().convertToFormat(QImage::Format_RGB32);
    QRect ink;
    for (int y = 0; y < area.height(); ++y) {
        for (int xx = 0; xx < area.width(); ++xx) {
            const QPoint p = area.topLeft() + QPoint(xx, y);
            const QRgb under = skin.pixel(p) & 0xffffff;
            // The skin's white background is cut away from the window.
            if (under != 0xffffff && (*shown)[size_t(y * area.width() + xx)] != under)
                ink |= QRect(p, QSize(1, 1));
        }
    }
    return ink;
}

// How far to the right of its left edge the now-playing caption has ink,
// in pixels: 0 when nothing is written there.
inline std::optional<int> CaptionInkWidth(x11::XWatcher& x, uint32_t window)
{
    const auto ink = InkWithin(x, window, QRect(kCaptionLeft, 8, 270, 12));
    if (!ink)
        return std::nullopt;
    return ink->isEmpty() ? 0 : ink->right() + 1 - kCaptionLeft;
}

// The width the caption for `path` takes in the main window's font.
inline int CaptionWidth(const QString& path)
{
    return QFontMetrics(SongFont(12)).horizontalAdvance(NowPlayingCaption(path));
}

// Whether the caption's ink reaches as far as the caption for `path` takes;
// `ink` gets what was read.
inline bool CaptionShows(x11::XWatcher& x, uint32_t window, const QString& path,
                         std::optional<int>& ink)
{
    ink = CaptionInkWidth(x, window);
    return ink && std::abs(*ink - CaptionWidth(path)) <= 4;
}

} // namespace zelvora::testing
