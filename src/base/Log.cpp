/*
 * Defines the program's log categories, each showing info messages and above by default, and can
 * wrap Qt's message handler so that one start-up warning is dropped while every other message
 * reaches the handler that was there before.
 */
#include "base/Log.h"

#include <cstdlib>

namespace zelvora {

Q_LOGGING_CATEGORY(lcEngine, "zelvora.engine", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPlayback, "zelvora.playback", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPlaylist, "zelvora.playlist", QtInfoMsg)
Q_LOGGING_CATEGORY(lcFolder, "zelvora.folder", QtInfoMsg)
Q_LOGGING_CATEGORY(lcFiles, "zelvora.files", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDesktop, "zelvora.desktop", QtInfoMsg)

namespace {

QtMessageHandler passOn = nullptr;

void filterNotices(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg
        && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    passOn(type, context, message);
}

} // namespace

void QuietenStartUpNotices()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // When the variable is set and not empty, Qt has nothing to warn about, so no filter goes in.
    if (runtime && *runtime)
        return;
    passOn = qInstallMessageHandler(filterNotices);
}

} // namespace zelvora
