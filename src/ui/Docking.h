#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace zelvora {

// Where a window of `size` goes to sit flush against a side of `anchor` (a
// window's frame), tops level: its top-left corner.
QPoint DockedLeftOf(const QRect& anchor, const QSize& size);
QPoint DockedRightOf(const QRect& anchor);

} // namespace zelvora
