#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

namespace zelvora::testing {

// A user's mouse and keyboard on one X display, through xdotool: the pointer
// really moves to the spot and the server sends the press and release to
// whatever window is there, exactly as for a person.
class Xdo {
public:
    explicit Xdo(QString display) : display_(std::move(display)) {}

    // A click of `button` (1 left, 3 right) at `local` in `window`'s pixels.
    bool click(uint32_t window, QPoint local, int button = 1);
    // The pointer to `local` in `window`'s pixels, with no button.
    bool move(uint32_t window, QPoint local);
    // Two left clicks there, close enough together to be a double-click.
    bool doubleClick(uint32_t window, QPoint local);
    // A key by its X name ("Escape", "Return", "Up"), to whatever holds the
    // keyboard.
    bool key(const QString& name);
    // The same after giving `window` the keyboard focus, as a click on it would.
    bool keyIn(uint32_t window, const QString& name);

private:
    bool run(const QStringList& arguments);

    QString display_;
};

} // namespace zelvora::testing
