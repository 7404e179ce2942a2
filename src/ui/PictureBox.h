#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include "ui/LineSurface.h"

namespace zelvora {

// A surface that keeps what is drawn on it: drawing goes into its own image,
// and painting the widget only shows that image, so nothing is lost when the
// window is covered, hidden or reshaped. Its pixels can be read back.
// Drawing coordinates are twips from the box's top-left corner.
class PictureBox : public QWidget, public LineSurface {
    Q_OBJECT
public:
    // `geometry` is in pixels from the parent's top-left corner.
    PictureBox(QWidget* parent, const QString& name, const QRect& geometry, QColor background);

    // Replaces the surface with `picture` and takes its size. A null picture
    // releases the surface's memory; the box keeps its size and shows its
    // background until something is drawn again.
    void setPicture(const QImage& picture);
    const QImage& surface() const;

    // Clears the surface to the background colour.
    void Cls() override;
    QSizeF scaleSize() const override;
    void Line(QPointF from, QPointF to, QColor colour) override;
    QColor backColor() const { return background_; }

signals:
    // A left-button double-click.
    void doubleClicked();
    // Files dropped on the surface, as full paths in the drop's order.
    void filesDropped(const QStringList& paths);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // How long new lines may wait before they are shown. Each showing costs
    // about the same whatever it shows, and the drawings add lines all the
    // time; about seven showings a second keep them moving for the eye at a
    // third of a percent of a core.
    static constexpr int kLineRepaintMs = 150;

    void finishLines() const;
    void fitToSize();
    void showLater(const QRect& changed);
    void showNewLines();

    QImage surface_;
    QColor background_;
    QRect newLines_;
    QTimer repaintTimer_;
    // Since new lines were last shown.
    QElapsedTimer lastShown_;
    // Declared after the image, so that it closes before the image goes.
    mutable QPainter linePainter_;
};

} // namespace zelvora
