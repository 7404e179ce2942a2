#pragma once

#include <QColor>
#include <QLineF>
#include <QRegion>
#include <QWidget>

namespace zelvora {

// A straight line drawn on its parent window, like a label without text: it
// can be shown, hidden and moved, and never takes mouse events. End points are
// in twips from the parent's top-left corner.
class LineShape : public QWidget {
    Q_OBJECT
public:
    enum class Pen {
        Solid,
        // Every pixel under the line shows in its inverse colour, whatever
        // the pen's colour, so the line stands out on any background.
        Inverting,
    };

    LineShape(QWidget* parent, QLineF twips, QColor colour, int widthPx, Pen pen = Pen::Solid);

    QLineF line() const { return line_; }
    void setLine(QLineF twips);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void place(QLineF twips);
    QRegion coveredPixels(const QLineF& line, const QSize& size) const;

    QLineF line_;
    // The pixels the line covers, in the widget's own pixels.
    QRegion pixels_;
    QColor colour_;
    int widthPx_;
    Pen pen_;
};

} // namespace zelvora
