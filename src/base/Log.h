#pragma once

#include <QLoggingCategory>

namespace zelvora {

// The program's log, by area. Warnings (on by default) are for what a user
// would want explained: a file that did not play, a list that was kept aside.
// Debug lines give the detail behind them and are off unless asked for, e.g.
// QT_LOGGING_RULES="zelvora.*.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcEngine)   // "zelvora.engine": GStreamer and the sound output
Q_DECLARE_LOGGING_CATEGORY(lcPlayback) // "zelvora.playback": what plays, and why not
Q_DECLARE_LOGGING_CATEGORY(lcPlaylist) // "zelvora.playlist": the playlist file
Q_DECLARE_LOGGING_CATEGORY(lcFolder)   // "zelvora.folder": the media folder and its file
Q_DECLARE_LOGGING_CATEGORY(lcFiles)    // "zelvora.files": the program's data files on disk
Q_DECLARE_LOGGING_CATEGORY(lcDesktop)  // "zelvora.desktop": the session bus, media keys, tray

// Drops Qt's notice that XDG_RUNTIME_DIR is unset (it then uses a private
// folder in /tmp, as it should), which a start outside a desktop session
// would otherwise print on every launch. Every other message goes on as
// before. Call before the application object exists.
void QuietenStartUpNotices();

} // namespace zelvora
