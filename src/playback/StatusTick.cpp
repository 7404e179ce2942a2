/*
 * Turns status readings into whole seconds, the remaining-time caption, the progress mark's reach
 * and a click's seek target.
 */
#include "playback/StatusTick.h"

#include <cstdint>

#include "base/WholeNumber.h"

namespace zelvora {

qint32 WholeSeconds(qint32 ms) { return WholeNumber(ms / 1000.0); }

QString RemainingTimeCaption(qint32 lengthSecs, qint32 positionSecs)
{
    // Hundredths of a minute, rounded down.
    const std::int64_t secondsLeft = std::int64_t(lengthSecs) + 1 - positionSecs;
    std::int64_t t = secondsLeft * 5 / 3;
    // Division truncates toward zero, so an inexact negative quotient steps down once: -1 s left
    // gives -5/3 = -1, then -2, shown as "-0.02".
    if (secondsLeft * 5 % 3 != 0 && secondsLeft < 0)
        --t;
    const bool negative = t < 0;
    const std::int64_t magnitude = negative ? -t : t;
    return QStringLiteral("%1%2.%3")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

double ProgressReachTwips(qint32 lengthSecs, qint32 positionSecs)
{
    const double whole = double(lengthSecs) + 1;
    if (whole <= 0)
        return 0; // no device reports a negative length
    // Length 9 at position 0 gives a tenth of the width, 468 twips; position 9 gives all of it.
    return (double(positionSecs) + 1) / whole * kProgressWidthTwips;
}

qint32 SeekTargetMs(double xTwips, qint32 lengthMs)
{
    return WholeNumber(xTwips / kSeekWidthTwips * lengthMs);
}

} // namespace zelvora
