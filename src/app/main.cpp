#include <algorithm>

#include <QApplication>
#include <QTimer>

#include "app/DesktopServices.h"
#include "app/Program.h"
#include "base/Log.h"
#include "base/CommandLine.h"
#include "platform/GstMediaDevice.h"
#include "platform/Process.h"
#include "platform/TerminationSignals.h"

int main(int argc, char** argv)
{
    zelvora::QuietenStartUpNotices();
    zelvora::platform::PrepareEnvironment();
    // With a medium to play, the media engine starts beside the window
    // toolkit, so that the sound comes as soon as possible. Without one, the
    // window comes first, and the engine warms up once it is on screen.
    const bool mediumGiven = argc > 1;
    if (mediumGiven) {
        // Read before Qt takes out its own options; should one be there, the
        // guess names no medium the player opens, and costs only the head
        // start. The medium may start playing ahead of the window only when
        // the guess is sure (no options); the engine makes sure as well that
        // this is the only copy running, for a second copy plays nothing.
        const QStringList args = zelvora::CommandLineArguments(argc, argv);
        const bool sure = std::none_of(args.begin(), args.end(),
                                       [](const QString& a) { return a.startsWith(u'-'); });
        zelvora::platform::WarmUpMediaEngine(
            zelvora::MediaPathFromCommandLine(zelvora::CommandLineText(args)), sure);
    }
    QApplication app(argc, argv);
    zelvora::InstallDesktopServices();
    // The main window hides in the tray and side windows come and go; the
    // program ends only when it is told to.
    QApplication::setQuitOnLastWindowClosed(false);
    zelvora::platform::OnTerminationRequest(&zelvora::QuitProgram);

    // The arguments Qt left, from argv itself: QCoreApplication::arguments()
    // would replace what is not UTF-8 in a file's name.
    zelvora::Main(zelvora::CommandLineText(zelvora::CommandLineArguments(argc, argv)));
    if (!mediumGiven)
        QTimer::singleShot(0, [] { zelvora::platform::WarmUpMediaEngine(); });
    // A second copy has ended inside Main; this one is the first.
    QTimer::singleShot(0, &zelvora::PublishMediaControls);
    const int status = app.exec();
    zelvora::WithdrawMediaControls();
    // Asked to end at once after start-up, the engine may still be warming
    // up; a read that stalls there must not keep the program from ending.
    zelvora::platform::AwaitWarmUp(std::chrono::seconds(3));
    return status;
}
