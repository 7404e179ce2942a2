#include "app/Program.h"

#include <QCoreApplication>
#include <QLabel>

#include "app/CommandLine.h"
#include "app/Form1.h"
#include "app/Services.h"
#include "playback/MediaDevice.h"
#include "playback/Transport.h"

namespace zelvora {

bool RestartAtEnd = false;

namespace {

WindowSlot<Form1>& form1Slot()
{
    static WindowSlot<Form1> slot([] {
        auto* w = new Form1(services().makeMediaDevice());
        // Closed from outside (the session ending, say): the program goes with it.
        QObject::connect(w, &Window::closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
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
    ShowNowPlaying(f.MMControl1(), f.Lblfilename());
}

void Main(const QString& commandLineText)
{
    // The first touch of the device brings the main window into being.
    form1().MMControl1().setStartupSwitch(true);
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

void EndProgram() { services().endProgram(); }

void DiscardWindows()
{
    form1Slot().discard();
    RestartAtEnd = false;
}

} // namespace zelvora
