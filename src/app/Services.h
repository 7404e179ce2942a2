#pragma once

#include <functional>
#include <memory>

#include <QString>

class QMenu;
class QPoint;
class QUrl;
class QWidget;

namespace zelvora {

class MediaDevice;

// What the player asks of the desktop, gathered in one place so that tests
// can stand in for the parts a person would answer (dialogs, message boxes)
// and for the media device.
struct Services {
    // The main window's media device, made when the main window comes into being.
    std::function<std::unique_ptr<MediaDevice>()> makeMediaDevice;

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

    // The folder that holds the program and its two data files.
    std::function<QString()> programFolder;
};

// The full path of a data file kept in the program folder.
QString ProgramFile(const QString& name);

// The services in use; the real desktop ones unless a test replaced them.
Services& services();

// The desktop's own services.
Services desktopServices();

} // namespace zelvora
