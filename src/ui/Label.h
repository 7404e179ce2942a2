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

    // The single-line frame round the label's edge. It is drawn over the
    // label and takes no room from the caption, which stays where it is,
    // framed or not.
    void setBorder(bool on);
    bool hasBorder() const { return border_; }
    // The frame is drawn in the caption's colour unless given one of its own.
    void setBorderColour(QColor colour);

    // A caption wider than the label ends in "…" instead of being cut off
    // mid-glyph; the caption itself stays whole.
    void setElided(bool on);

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
    bool border_ = false;
    bool elided_ = false;
    QColor borderColour_;
};

} // namespace zelvora
