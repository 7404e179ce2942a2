#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

namespace zelvora {

// Sets one colour of `widget`'s palette (its background, its text, a list's
// base) and leaves the others as they were.
inline void SetColour(QWidget& widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette p = widget.palette();
    p.setColor(role, colour);
    widget.setPalette(p);
}

} // namespace zelvora
