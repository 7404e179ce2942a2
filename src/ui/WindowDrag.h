#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

class QMouseEvent;
class QWidget;

namespace zelvora {

// Moves a borderless window with the pointer, the way a title bar would:
// from a button press on the window's own surface until that button is let
// go. The press's own grab keeps the pointer's events coming to the window
// wherever the pointer goes, so nothing more is grabbed.
class WindowDrag : public QObject {
    Q_OBJECT
public:
    explicit WindowDrag(QWidget* window);

    // Starts following the pointer from `press`.
    void begin(const QMouseEvent& press);
    bool active() const { return active_; }

signals:
    // The button was let go (or the window went away from under the drag),
    // whether or not the window moved.
    void finished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void end();

    QPointer<QWidget> window_;
    QPoint grabOffset_;
    Qt::MouseButton button_ = Qt::NoButton;
    bool active_ = false;
};

} // namespace zelvora
