#pragma once

#include <QColor>
#include <QList>

#include "ui/Window.h"

namespace zelvora {

class Label;
class WindowDrag;

// What the small green windows beside the main window share: no frame, their
// green, text buttons that turn cyan under the pointer and green again once
// the pointer crosses the window's own surface, and a left-button drag by
// that surface, which moves the window alone.
class SideWindow : public Window {
    Q_OBJECT
protected:
    // `size` is in pixels.
    SideWindow(const QString& title, QSize size);

    // An opaque text button with a single-line black frame, its caption
    // centred in `geometry` (pixels). A valid `captionColour` colours the
    // caption alone.
    Label* addButton(const QString& name, const QRect& geometry, const QString& caption,
                     const QFont& font, QColor captionColour = QColor());

    // Every button back to green.
    void resetButtonColours();

    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QList<Label*> buttons_;
    WindowDrag* drag_;
};

} // namespace zelvora
