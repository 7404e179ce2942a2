#include "ui/Docking.h"

namespace zelvora {

QPoint DockedLeftOf(const QRect& anchor, const QSize& size)
{
    return {anchor.x() - size.width(), anchor.y()};
}

// QRect::right() is one short of the edge: the window starts past it.
QPoint DockedRightOf(const QRect& anchor) { return {anchor.x() + anchor.width(), anchor.y()}; }

} // namespace zelvora
