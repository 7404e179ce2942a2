#pragma once

#include <QColor>

namespace zelvora {

// The sixteen fixed colours the line drawings pick from, by entry 0–15:
// black, the eight dark colours, light grey, grey and the bright ones up to
// white. Any other entry wraps into that range.
QColor PaletteColour(int entry);

} // namespace zelvora
