#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QWidget;

namespace zelvora {

class Label;

// The side windows' own colour, and their text buttons' colours at rest and
// under the pointer.
inline const QColor kSideWindowGreen(0, 192, 0);
inline const QColor kButtonIdle(0, 255, 0);
inline const QColor kButtonHovered(0, 255, 255);

// An opaque text button with a single-line black frame, its caption centred
// in `geometry` (pixels). A valid `captionColour` colours the caption alone.
Label* MakeTextButton(QWidget* parent, const QString& name, const QRect& geometry,
                      const QString& caption, const QFont& font,
                      QColor captionColour = QColor());

// Fills `w`'s background with `colour`.
void SetBackground(QWidget& w, QColor colour);

} // namespace zelvora
