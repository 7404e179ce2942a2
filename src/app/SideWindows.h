#pragma once

#include <QStringList>

namespace zelvora {

class Form3;
class Form4;

// The side windows beside the main window. Each comes into being (hidden) at
// its first use and is forgotten when it closes; this is the one place that
// docks them at the main window's edges.

// The media folder window.
Form3& form3();
Form3* form3IfExists();
// The playlist window.
Form4& form4();
Form4* form4IfExists();

// Moves the media folder window, if it exists, flush against the main
// window's left edge, tops level.
void DockFolderWindow();
// Moves the playlist window, if it exists, flush against the main window's
// right edge, tops level.
void DockPlaylist();
// After every drag of the main window: the side windows dock again. The
// docking is the playlist's use as well, so it reads its file if it was not
// in use yet.
void DockSideWindows();

// Shows the playlist window and docks it at the main window's right edge.
void ShowPlaylist();

// Files dropped on the main window or its screen: the playlist window is shown
// and docked, the files are appended and the first is played. A drop without
// files does nothing at all.
void DropOnMainWindow(const QStringList& paths);

// Shows the media folder window docked at the main window's left edge, turns
// restarting off and lists the folder the folder file names, if it can.
void OpenMuiscFolder();

// Close the window if it exists, running its closing step. Closing the
// playlist writes it, window or not, when it is in use.
void CloseFolderWindow();
void ClosePlaylist();

// Destroy the windows without their closing steps (see DiscardWindows).
void DiscardFolderWindow();
void DiscardPlaylistWindow();

} // namespace zelvora
