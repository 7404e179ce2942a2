#include <QApplication>
#include <QTimer>

#include "app/CommandLine.h"
#include "app/Program.h"
#include "platform/GstMediaDevice.h"
#include "platform/Process.h"
#include "platform/TerminationSignals.h"

int main(int argc, char** argv)
{
    zelvora::platform::PrepareEnvironment();
    // With a medium to play, the media engine starts beside the window
    // toolkit, so that the sound comes as soon as possible. Without one, the
    // window comes first, and the engine warms up once it is on screen.
    const bool mediumGiven = argc > 1;
    if (mediumGiven) {
        // Read before Qt takes out its own options; should one be there, the
        // guess names no medium the player opens, and costs only the head start.
        QStringList given;
        for (int i = 1; i < argc; ++i)
            given << QString::fromLocal8Bit(argv[i]);
        zelvora::platform::WarmUpMediaEngine(
            zelvora::MediaPathFromCommandLine(zelvora::CommandLineText(given)));
    }
    QApplication app(argc, argv);
    // The main window hides in the tray and side windows come and go; the
    // program ends only when it is told to.
    QApplication::setQuitOnLastWindowClosed(false);
    zelvora::platform::OnTerminationRequest(&zelvora::QuitProgram);

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    zelvora::Main(zelvora::CommandLineText(arguments));
    if (!mediumGiven)
        QTimer::singleShot(0, [] { zelvora::platform::WarmUpMediaEngine(); });
    return app.exec();
}
