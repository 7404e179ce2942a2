#pragma once

#include <QString>

namespace zelvora {

// Whole seconds of a length or position in milliseconds, halves going to the
// even neighbour: 10,500 ms is 10 s and 11,500 ms is 12 s. Kept in 32 bits,
// so media longer than nine hours still count right.
qint32 WholeSeconds(qint32 ms);

// The remaining-time caption for a medium of `lengthSecs` at `positionSecs`:
// the seconds left, plus one, told in minutes and cut to two places, as in
// "1.51" for 90 s left and "0.01" at the end.
QString RemainingTimeCaption(qint32 lengthSecs, qint32 positionSecs);

// How far the progress mark reaches past its start, in twips: the whole
// width when the position has reached the length.
inline constexpr double kProgressWidthTwips = 4680;
double ProgressReachTwips(qint32 lengthSecs, qint32 positionSecs);

// The seek area is reckoned 4860 twips wide, a little wider than it is, so
// its right end reaches about 92 % of the medium.
inline constexpr double kSeekWidthTwips = 4860;
// The position in milliseconds for a click `xTwips` from the seek area's
// left edge on a medium of `lengthMs`.
qint32 SeekTargetMs(double xTwips, qint32 lengthMs);

} // namespace zelvora
