#include "base/WholeNumber.h"

#include <cmath>
#include <limits>

namespace zelvora {

qint32 WholeNumber(double value)
{
    if (std::isnan(value))
        return 0;
    // nearbyint follows the rounding mode, which the program never changes
    // from its default: to nearest, ties to even.
    const double r = std::nearbyint(value);
    if (r >= static_cast<double>(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (r <= static_cast<double>(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(r);
}

} // namespace zelvora
