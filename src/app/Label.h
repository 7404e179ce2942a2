#pragma once

#include <QLabel>

namespace zelvora {

// A label laid over the skin. It may be transparent, yet it takes every mouse
// event over its whole rectangle and keeps it from the window beneath, so a
// move over a label never counts as a move over the window's own surface.
class Label : public QLabel {
    Q_OBJECT
public:
    // `geometry` is in pixels from the parent's top-left corner.
    Label(QWidget* parent, const QString& name, const QRect& geometry);

    // The single-line frame that marks a hovered hot-spot.
    void setBorder(bool on);
    bool hasBorder() const { return frameShape() != QFrame::NoFrame; }
    // The frame is drawn in the caption's colour unless given one of its own.
    void setBorderColour(QColor colour);

signals:
    // A left-button press and release over the label.
    void clicked();
    // A left-button double-click over the label.
    void doubleClicked();
    void mouseMoved(QPoint pos);
    void mouseReleased(Qt::MouseButton button, QPointF pos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool leftPressed_ = false;
    QColor borderColour_;
};

} // namespace zelvora
