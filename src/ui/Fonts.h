#pragma once

#include <QFont>
#include <QStringList>

namespace zelvora {

// The Song face the interface is drawn in, with CJK fallbacks for machines
// that lack it. Sizes are in pixels: the layout is fixed in pixels, so the
// text must not grow with the screen's dots per inch.
QFont SongFont(int pixelSize, bool bold = false);

} // namespace zelvora
