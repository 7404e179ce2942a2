#include "app/TextButton.h"

#include "app/Label.h"

namespace zelvora {

Label* MakeTextButton(QWidget* parent, const QString& name, const QRect& geometry,
                      const QString& caption, const QFont& font, QColor captionColour)
{
    auto* b = new Label(parent, name, geometry);
    b->setFont(font);
    b->setText(caption);
    // The boxes are cut to the captions' size; centring keeps the glyphs
    // inside the frame whatever the face's line spacing.
    b->setAlignment(Qt::AlignCenter);
    b->setMargin(0);
    b->setIndent(0);
    b->setAutoFillBackground(true);
    if (captionColour.isValid()) {
        QPalette p = b->palette();
        p.setColor(QPalette::WindowText, captionColour);
        b->setPalette(p);
        // The frame stays black like every other button's.
        b->setBorderColour(Qt::black);
    }
    b->setBorder(true);
    return b;
}

void SetBackground(QWidget& w, QColor colour)
{
    QPalette p = w.palette();
    p.setColor(QPalette::Window, colour);
    w.setPalette(p);
}

} // namespace zelvora
