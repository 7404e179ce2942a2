#pragma once

#include <cmath>

namespace zelvora {

// Window geometry is laid out in twips, 15 to a pixel.
inline constexpr int kTwipsPerPixel = 15;

inline int Px(double twips)
{
    return static_cast<int>(std::lround(twips / kTwipsPerPixel));
}

} // namespace zelvora
