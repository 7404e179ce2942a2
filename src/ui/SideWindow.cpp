#include "ui/SideWindow.h"

#include <QMouseEvent>

#include "ui/Colours.h"
#include "ui/Fonts.h"
#include "ui/Label.h"
#include "ui/WindowDrag.h"

namespace zelvora {

namespace {

const QColor kWindowGreen(0, 192, 0);
const QColor kButtonIdle(0, 255, 0);
const QColor kButtonHovered(0, 255, 255);

} // namespace

SideWindow::SideWindow(const QString& title, QSize size)
    : Window(nullptr, Qt::Window | Qt::FramelessWindowHint), drag_(new WindowDrag(this))
{
    setWindowTitle(title);
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(size);
    setAutoFillBackground(true);
    SetColour(*this, QPalette::Window, kWindowGreen);
    setMouseTracking(true);
    setFont(SongFont(12));
}

Label* SideWindow::addButton(const QString& name, const QRect& geometry, const QString& caption,
                             const QFont& font, QColor captionColour)
{
    auto* b = new Label(this, name, geometry);
    b->setFont(font);
    b->setText(caption);
    // The boxes are cut to the captions' size; centring keeps the glyphs
    // inside the frame whatever the face's line spacing.
    b->setAlignment(Qt::AlignCenter);
    b->setMargin(0);
    b->setIndent(0);
    b->setAutoFillBackground(true);
    if (captionColour.isValid()) {
        SetColour(*b, QPalette::WindowText, captionColour);
        // The frame stays black like every other button's.
        b->setBorderColour(Qt::black);
    }
    b->setBorder(true);
    connect(b, &Label::mouseMoved, this, [b] { SetColour(*b, QPalette::Window, kButtonHovered); });
    buttons_ << b;
    return b;
}

void SideWindow::resetButtonColours()
{
    for (Label* b : buttons_)
        SetColour(*b, QPalette::Window, kButtonIdle);
}

// A move over the window's own surface, where no control lies.
void SideWindow::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    resetButtonColours();
}

void SideWindow::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        drag_->begin(*event);
}

} // namespace zelvora
