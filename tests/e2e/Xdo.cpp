/*
 * Runs xdotool once per action as a child process on one X display, and reports success only if it
 * ends normally with code 0 within ten seconds. Pointer actions build on a move into the window's
 * own pixels, with more commands chained after it in the same run.
 */
#include "Xdo.h"

#include <QProcess>

namespace zelvora::testing {

namespace {

// Callers append to this list, so a click follows its move in one xdotool run.
QStringList moveTo(uint32_t window, QPoint local)
{
    return {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window),
            QString::number(local.x()), QString::number(local.y())};
}

} // namespace

bool Xdo::run(const QStringList& arguments)
{
    QProcess xdotool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    xdotool.setProcessEnvironment(env);
    xdotool.start(QStringLiteral("xdotool"), arguments);
    return xdotool.waitForFinished(10000) && xdotool.exitStatus() == QProcess::NormalExit
        && xdotool.exitCode() == 0;
}

bool Xdo::click(uint32_t window, QPoint local, int button)
{
    return run(moveTo(window, local) << QStringLiteral("click") << QString::number(button));
}

bool Xdo::move(uint32_t window, QPoint local) { return run(moveTo(window, local)); }

bool Xdo::doubleClick(uint32_t window, QPoint local)
{
    // Clicks button 1 twice, 80 ms apart.
    return run(moveTo(window, local) << QStringLiteral("click") << QStringLiteral("--repeat")
                                     << QStringLiteral("2") << QStringLiteral("--delay")
                                     << QStringLiteral("80") << QStringLiteral("1"));
}

bool Xdo::key(const QString& name) { return run({QStringLiteral("key"), name}); }

bool Xdo::keyIn(uint32_t window, const QString& name)
{
    // Focus and key share one run, so the key goes to `window`.
    return run({QStringLiteral("windowfocus"), QString::number(window), QStringLiteral("key"), name});
}

} // namespace zelvora::testing
