#pragma once

#include <optional>
#include <vector>

#include <QIcon>
#include <QImage>
#include <QPolygon>
#include <QRect>
#include <QRegion>

namespace zelvora {

// The main window's face, 401 × 312 pixels; its background colour is the
// colour of its top-left pixel.
QImage LoadSkinBitmap();

// The program icon, 32 × 32 with a hand-drawn 16 × 16 companion, for the
// window and the tray.
QIcon ProgramIcon();

// Every run of non-background pixels on every row of `surface`, as rectangles
// one pixel high, top to bottom and left to right. The background is the
// colour of pixel (0, 0); colours compare exactly, alpha aside.
std::vector<QRect> SkinRuns(const QImage& surface);

// The window shape cut from a skin: the union of its runs, or nothing when
// every pixel has the background colour.
std::optional<QRegion> MakeSkinRegion(const QImage& surface);

// The fixed shape that leaves out the tool column and the top strip, in
// pixels; filled with the odd-even rule.
QPolygon WaiGuanPolygon();

} // namespace zelvora
