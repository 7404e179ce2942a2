#include "app/Program.h"

#include <QCoreApplication>
#include <QLabel>

#include "about/frmAbout.h"
#include "app/CommandLine.h"
#include "app/Form1.h"
#include "app/Form2.h"
#include "app/Services.h"
#include "effects/Form5.h"
#include "folder/Form3.h"
#include "playback/MediaDevice.h"
#include "playback/Transport.h"
#include "playlist/Form4.h"

namespace zelvora {

bool RestartAtEnd = false;

namespace {

WindowSlot<Form1>& form1Slot()
{
    static WindowSlot<Form1> slot([] {
        auto* w = new Form1(services().makeMediaDevice());
        // Closed from outside (the session ending, say): the program goes with it.
        QObject::connect(w, &Window::closed, qApp, &QuitProgram, Qt::QueuedConnection);
        return w;
    });
    return slot;
}

} // namespace

Form1& form1() { return form1Slot().get(); }
bool form1Exists() { return form1Slot().exists(); }

void OpenMedia(const QString& path) { OpenMedia(form1().MMControl1(), path); }

void ShowNowPlaying()
{
    Form1& f = form1();
    ShowNowPlaying(f.MMControl1(), f.Lblfilename(), f.statusTicks());
}

void Main(const QString& commandLineText)
{
    // The main window comes into being first, whatever follows.
    form1();
    if (!commandLineText.isEmpty()) {
        const QString path = MediaPathFromCommandLine(commandLineText);
        form1().show();
        OpenMedia(path);
        ShowNowPlaying();
        RestartAtEnd = true;
    }
    CheckSingleInstance();
}

void CheckSingleInstance()
{
    if (services().anotherInstanceRunning()) {
        services().showWarning(QStringLiteral("警告"), QStringLiteral("系统已经运行了该程序。"));
        EndProgram();
        return;
    }
    form1().show();
}

// Ending at once closes no window, so the playlist window's own save would
// never run; the list is written here instead, or its changes would be lost.
void SavePlaylistIfOpen()
{
    if (Form4* playlist = form4IfExists())
        playlist->WriteList();
}

void EndProgram()
{
    SavePlaylistIfOpen();
    services().endProgram();
}

// Quitting through the event loop may close windows, so the playlist window
// is closed here, and its own closing step saves the list, once.
void QuitProgram()
{
    if (Form4* playlist = form4IfExists())
        playlist->close();
    QCoreApplication::quit();
}

void DiscardWindows()
{
    DiscardPlaylistWindow();
    DiscardFolderWindow();
    DiscardFullScreenWindow();
    DiscardAboutWindow();
    DiscardMenuWindow();
    form1Slot().discard();
    RestartAtEnd = false;
}

} // namespace zelvora
