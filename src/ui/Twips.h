#pragma once

#include <cmath>

#include <QRect>

namespace zelvora {

// Window geometry is laid out in twips, 15 to a pixel.
inline constexpr int kTwipsPerPixel = 15;

inline int Px(double twips)
{
    return static_cast<int>(std::lround(twips / kTwipsPerPixel));
}

// A control's rectangle given in twips (left, top, width, height), in pixels.
inline QRect PxRect(double left, double top, double width, double height)
{
    return QRect(Px(left), Px(top), Px(width), Px(height));
}

} // namespace zelvora
