/*
 * Builds the interface font: families tried in order, a serif hint when none is installed, and a
 * size in pixels rather than points.
 */
#include "ui/Fonts.h"

namespace zelvora {

QFont SongFont(int pixelSize, bool bold)
{
    QFont font;
    font.setFamilies(QStringList{
        QStringLiteral("AR PL UMing CN"),
        QStringLiteral("AR PL UMing TW"),
        QStringLiteral("Noto Serif CJK SC"),
        QStringLiteral("WenQuanYi Zen Hei"),
        QStringLiteral("Noto Sans CJK SC"),
    });
    font.setStyleHint(QFont::Serif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace zelvora
