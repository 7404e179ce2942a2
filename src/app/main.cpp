#include <QApplication>

#include "app/CommandLine.h"
#include "app/Program.h"
#include "platform/GstMediaDevice.h"
#include "platform/Process.h"

int main(int argc, char** argv)
{
    zelvora::platform::PrepareEnvironment();
    zelvora::platform::WarmUpMediaEngine();
    QApplication app(argc, argv);
    // The main window hides in the tray and side windows come and go; the
    // program ends only when it is told to.
    QApplication::setQuitOnLastWindowClosed(false);

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    zelvora::Main(zelvora::CommandLineText(arguments));
    return app.exec();
}
