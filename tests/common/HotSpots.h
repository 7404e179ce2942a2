#pragma once

// Where a user clicks the main window's painted buttons, for programs that
// drive the real player from outside (end-to-end tests, benchmarks).
#include <QPoint>

#include "app/Form1.h"
#include "ui/Twips.h"

namespace zelvora::testing {

enum class HotSpot {
    OpenFile = 0,
    Mute = 1,
    MediaFolder = 2,
    Playlist = 3,
    Effects = 4,
    KeepOnTop = 5,
    HideTools = 6,
    Back = 7,
    Play = 8,
    Stop = 9,
    Pause = 10,
};

// A hot-spot's rectangle, in the main window's pixels.
inline QRect rectOf(HotSpot spot)
{
    const auto& t = kHotSpotTable[static_cast<int>(spot)].twips;
    return PxRect(t[0], t[1], t[2], t[3]);
}

// The middle of a hot-spot, in the main window's pixels.
inline QPoint centreOf(HotSpot spot) { return rectOf(spot).center(); }

} // namespace zelvora::testing
