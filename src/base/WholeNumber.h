#pragma once

#include <QtGlobal>

namespace zelvora {

// The player's one conversion to a whole number: the nearest, halves going to
// the even neighbour (2.5 → 2, 3.5 → 4), held to the 32-bit range; NaN is 0.
qint32 WholeNumber(double value);

} // namespace zelvora
