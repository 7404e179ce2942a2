#pragma once

#include <functional>

#include <QString>

class QMenu;
class QPoint;
class QUrl;
class QWidget;

namespace zelvora {

// What the player asks of the desktop, gathered in one place so that tests
// can stand in for the parts a person would answer (dialogs, message boxes)
// and for the media device.
struct Services {
    // The modal open-file dialog. `filter` is a "Description|pattern|..." list
    // and `filterIndex` the 1-based entry shown first. Returns the chosen
    // file's full path, or an empty text when the user cancels.
    std::function<QString(QWidget* owner, const QString& filter, int filterIndex)> chooseMediaFile;

    // The modal folder picker, owned by `owner` and titled `title`. Returns
    // the chosen folder's full path, or an empty text when the user cancels.
    std::function<QString(QWidget* owner, const QString& title)> chooseFolder;

    // Pops `menu` up at `pos` on the screen and returns when it closes; a
    // chosen item has run its action by then.
    std::function<void(QMenu& menu, const QPoint& pos)> popUpMenu;

    // Whether the desktop shows tray icons at the moment of asking.
    std::function<bool()> systemTrayAvailable;

    // A modal warning with one OK button; returns when it is dismissed.
    std::function<void(const QString& title, const QString& text)> showWarning;

    // Whether another copy of the player is running for this user. The first
    // copy to ask holds the answer for the rest of its life.
    std::function<bool()> anotherInstanceRunning;

    // Hands an address ("mailto:" or a web address) to the desktop and
    // returns without waiting; whether it could be opened is not told.
    std::function<void(const QUrl& address)> openAddress;

    // Ends the program at once: no window runs its closing step.
    std::function<void()> endProgram;

    // The folder that holds the program, and its two data files while the
    // user may write there.
    std::function<QString()> programFolder;
    // The user's own folder for the two data files, for a program folder the
    // user may not write (a program installed for the whole system). Unset:
    // the data files stay in the program folder whatever it allows.
    std::function<QString()> userDataFolder;

    // Writes the window manager states a top-level window is to be mapped
    // with (out of the task bar, kept above when asked); called before every
    // showing, while the window is not mapped.
    std::function<void(QWidget* window, bool above)> setStatesBeforeMap;
    // Keeps a shown window above all others, or lets it be covered again.
    std::function<void(QWidget* window, bool above)> setKeptAbove;
    // Gives a shown window its task-bar button back.
    std::function<void(QWidget* window)> showInTaskList;
};

// The full path of one of the program's data files: in the program folder
// when the user may write there at this moment, else in the user's data
// folder, which is not made here (the first write makes it).
QString ProgramFile(const QString& name);

// The services in use: none until start-up installs the desktop's own, and
// then those, unless a test replaced some.
Services& services();

} // namespace zelvora
