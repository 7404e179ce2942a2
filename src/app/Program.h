#pragma once

#include <QString>

namespace zelvora {

class Form1;

// The play mode. True: a track that reaches its end starts again. False: the
// end of a track opens a randomly drawn playlist entry.
extern bool RestartAtEnd;

// The main window. The first call brings it into being, hidden, and runs its
// load step before returning.
Form1& form1();
bool form1Exists();

// Start `path` on the main window's device, then publish it. Every road that
// starts a medium takes these two steps in this order.
void OpenMedia(const QString& path);
void ShowNowPlaying();

// Start-up, given the command line as one text.
void Main(const QString& commandLineText);

// Warns and ends the program when another copy is running; otherwise shows
// the main window.
void CheckSingleInstance();

// Ends the program at once. Only the playlist is saved first, when its
// window is open.
void EndProgram();

// Ends the program through the event loop, as when the desktop asks it to
// close; the playlist is saved first, when its window is open.
void QuitProgram();

// Destroys every window without its closing step and forgets it, so that the
// next use starts afresh. For tests, which start the program many times in
// one process.
void DiscardWindows();

} // namespace zelvora
