/*
 * Maps any int to one of sixteen fixed colours by taking its unsigned remainder modulo the table's
 * size.
 */
#include "effects/Palette.h"

#include <array>

namespace zelvora {

namespace {

constexpr std::array<QRgb, 16> kPalette = {
    qRgb(0, 0, 0),       qRgb(0, 0, 128),     qRgb(0, 128, 0),   qRgb(0, 128, 128),
    qRgb(128, 0, 0),     qRgb(128, 0, 128),   qRgb(128, 128, 0), qRgb(192, 192, 192),
    qRgb(128, 128, 128), qRgb(0, 0, 255),     qRgb(0, 255, 0),   qRgb(0, 255, 255),
    qRgb(255, 0, 0),     qRgb(255, 0, 255),   qRgb(255, 255, 0), qRgb(255, 255, 255),
};

} // namespace

QColor PaletteColour(int entry)
{
    // Casting first makes negative entries wrap too: -1 becomes 4294967295, whose remainder 15
    // picks white.
    return QColor::fromRgb(kPalette[static_cast<unsigned>(entry) % kPalette.size()]);
}

} // namespace zelvora
