#pragma once

#include <QColor>
#include <QLineF>
#include <QWidget>

namespace zelvora {

// A straight line drawn on its parent window, like a label without text: it
// can be shown, hidden and moved, and never takes mouse events. End points are
// in twips from the parent's top-left corner.
class LineShape : public QWidget {
    Q_OBJECT
public:
    LineShape(QWidget* parent, QLineF twips, QColor colour, int widthPx);

    QLineF line() const { return line_; }
    void setLine(QLineF twips);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLineF line_;
    QColor colour_;
    int widthPx_;
};

} // namespace zelvora
