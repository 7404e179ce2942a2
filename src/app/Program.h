#pragma once

#include <QString>
#include <QStringList>

namespace zelvora {

class Form1;
class Player;
class Playlist;

// The program's player and playlist. The first use of either brings it into
// being; neither brings a window.
Player& player();
Playlist& playlist();

// The main window. The first call brings it into being, hidden, and runs its
// load step before returning.
Form1& form1();
bool form1Exists();

// Start-up, given the command line as one text.
void Main(const QString& commandLineText);

// Warns and ends the program when another copy is running; otherwise shows
// the main window.
void CheckSingleInstance();

// The media types the program's menu entry offers to open.
QStringList OpenedMimeTypes();

// Puts the player on the session bus for the desktop's media controls and
// media keys. Only the copy that passed the single-instance check does; with
// no session bus the program runs on without them.
void PublishMediaControls();
// Takes them off the bus again; the program does this before the
// application object goes, which the bus connection needs to the end.
void WithdrawMediaControls();

// Ends the program at once. Only the playlist is saved first, when it is in
// use.
void EndProgram();

// Ends the program through the event loop, as when the desktop asks it to
// close; the playlist is saved first, when it is in use.
void QuitProgram();

// Destroys every window without its closing step, and the player and the
// playlist with them, and forgets them all, so that the next use starts
// afresh. For tests, which start the program many times in one process.
void DiscardWindows();

} // namespace zelvora
