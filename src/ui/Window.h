#pragma once

#include <functional>

#include <QCloseEvent>
#include <QPointer>
#include <QWidget>

namespace zelvora {

// A top-level window with the player's lifetime rules: it comes into being at
// its first use, through a WindowSlot, and runs its load step then; closing
// runs its closing step and destroys it, and the next use makes a fresh one.
class Window : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Runs once, right after the window comes into being.
    virtual void load() {}

    // Keeps the window above all others, or lets it be covered again. The
    // setting holds while the window is hidden and shown again.
    void setKeptAbove(bool above);
    bool keptAbove() const { return keptAbove_; }

    // Shows the window in front of the others, with the keyboard.
    void bringForward()
    {
        show();
        raise();
        activateWindow();
    }

signals:
    // The window has closed and will be destroyed.
    void closed();

protected:
    // Runs every time the window closes, before it goes.
    virtual void closing() {}

    // None of the player's windows has a task-bar button: the tray icon
    // stands for the whole program.
    void showEvent(QShowEvent* event) override;

    void closeEvent(QCloseEvent* event) override
    {
        closing();
        event->accept();
        emit closed();
    }

private:
    bool keptAbove_ = false;
};

// Holds at most one window of type W. get() is the window's "first use":
// it makes the window (hidden) and runs its load step when there is none.
template <class W>
class WindowSlot {
public:
    using Factory = std::function<W*()>;

    explicit WindowSlot(Factory make = [] { return new W(); }) : make_(std::move(make)) {}

    W& get()
    {
        if (!window_) {
            W* w = make_();
            w->setAttribute(Qt::WA_DeleteOnClose);
            // Forget the window as soon as it closes, not when Qt gets round
            // to deleting it, so the next use makes a new one.
            QObject::connect(w, &Window::closed, w, [this] { window_ = nullptr; });
            window_ = w;
            w->load();
        }
        return *window_;
    }

    bool exists() const { return !window_.isNull(); }
    W* ifExists() const { return window_.data(); }

    // Closes the window (running its closing step) if it exists; never makes one.
    void closeIfExists()
    {
        if (window_)
            window_->close();
    }

    // Destroys the window without its closing step.
    void discard() { delete window_.data(); }

private:
    Factory make_;
    QPointer<W> window_;
};

} // namespace zelvora
