/*
 * Builds the About window from twips-based positions and keeps it in one static slot that about(),
 * aboutIfExists() and DiscardAboutWindow() share. The constructor lays out the labels and places
 * the window at the left edge; load() then centres it across the primary screen and puts in the
 * note. Moving over a link frames it through its mouseMoved signal, and moving over the background
 * clears both frames. A link click hands its address to services().openAddress, and a press on the
 * background closes the window.
 */
#include "about/frmAbout.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QUrl>

#include "base/Services.h"
#include "ui/Colours.h"
#include "ui/Fonts.h"
#include "ui/Label.h"
#include "ui/Skin.h"
#include "ui/Twips.h"

namespace zelvora {

namespace {

constexpr double kWidthTwips = 4680;
constexpr double kHeightTwips = 3195;
// The window opens this far below the top of the screen, whatever its height.
constexpr double kTopTwips = 4605;

WindowSlot<frmAbout>& slot()
{
    // A function-local static, made on the first call, so all three accessors below reach the same
    // slot.
    static WindowSlot<frmAbout> s;
    return s;
}

// A label sized to its text, at `left`, `top` in twips.
Label* textLabel(QWidget* parent, const char* name, double left, double top,
                 const QString& text, const QFont& font)
{
    // The zero-size rectangle only fixes the position; adjustSize() then fits the label to its
    // text, so the font and text must be set before it.
    auto* label = new Label(parent, QString::fromLatin1(name), QRect(Px(left), Px(top), 0, 0));
    label->setFont(font);
    label->setText(text);
    label->adjustSize();
    return label;
}

// A link: underlined Song 9 pt, with a pixel of room on every side for the
// frame that marks it under the pointer, so that the frame never covers its
// text.
Label* linkLabel(QWidget* parent, const char* name, double left, double top, const char* address)
{
    QFont font = SongFont(12);
    font.setUnderline(true);
    auto* label = new Label(parent, QString::fromLatin1(name), QRect(Px(left), Px(top), 0, 0));
    label->setFont(font);
    label->setMargin(1);
    label->setText(QString::fromLatin1(address));
    label->adjustSize();
    return label;
}

} // namespace

frmAbout& about() { return slot().get(); }
frmAbout* aboutIfExists() { return slot().ifExists(); }
void DiscardAboutWindow() { slot().discard(); }

void ShowAbout()
{
    about().bringForward();
}

frmAbout::frmAbout() : Window(nullptr, Qt::Window | Qt::FramelessWindowHint)
{
    setWindowTitle(QStringLiteral("ZelvoraPlayer"));
    setWindowIcon(ProgramIcon());
    setAttribute(Qt::WA_QuitOnClose, false);
    setMouseTracking(true);
    setFont(SongFont(12));
    SetColour(*this, QPalette::Window, QColor(0, 255, 0));
    setAutoFillBackground(true);
    setFixedSize(Px(kWidthTwips), Px(kHeightTwips));
    // Left edge for now; load() recentres horizontally and keeps this top.
    move(0, Px(kTopTwips));

    QFont title = SongFont(19); // 14.25 pt
    label1_ = textLabel(this, "Label1", 600, 120, QStringLiteral("ZelvoraPlayer"), title);
    SetColour(*label1_, QPalette::WindowText, QColor(255, 0, 0));
    label2_ = textLabel(this, "Label2", 600, 600, QStringLiteral("版本 ：1.0.0"), font());

    // A fixed box with word wrap, unlike the self-sizing labels; its short text is replaced by the
    // longer note in load().
    label4_ = new Label(this, QStringLiteral("Label4"), PxRect(630, 1200, 3015, 615));
    label4_->setWordWrap(true);
    label4_->setText(QStringLiteral("泽沃播放器"));

    label6_ = textLabel(this, "Label6", 600, 2310, QStringLiteral("电子信箱："), font());
    label3_ = linkLabel(this, "Label3", 1680, 2280, kMakerMail);
    label7_ = textLabel(this, "Label7", 600, 2790, QStringLiteral("泽沃博客："), font());
    label5_ = linkLabel(this, "Label5", 1650, 2730, kMakerWeb);
    // Only sets the frame; mouseMoveEvent on the background is what takes both frames away again.
    connect(label3_, &Label::mouseMoved, this, [this] { label3_->setBorder(true); });
    connect(label5_, &Label::mouseMoved, this, [this] { label5_->setBorder(true); });
    connect(label3_, &Label::clicked, this, &frmAbout::openMail);
    connect(label5_, &Label::clicked, this, &frmAbout::openWeb);

    image1_ = new Label(this, QStringLiteral("Image1"), PxRect(3720, 240, 480, 480));
    image1_->setPixmap(windowIcon().pixmap(QSize(32, 32)));
}

frmAbout::~frmAbout() = default;

void frmAbout::load()
{
    // With no primary screen the window keeps the place the constructor gave it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        // Screen width is turned into twips before the window's twips width is subtracted: if
        // kTwipsPerPixel were 15, a 1920-pixel screen gives (28800 − 4680) / 2 = 12060 twips,
        // which Px turns back to pixels.
        const double left = (s.width() * double(kTwipsPerPixel) - kWidthTwips) / 2;
        move(s.x() + Px(left), s.y() + Px(kTopTwips));
    }
    label4_->setText(QStringLiteral("感谢使用泽沃播放器！欢迎来信提出意见和建议。"));
}

// The labels and the icon keep their own presses; only the background closes.
void frmAbout::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    close();
}

void frmAbout::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    // Any move that reaches the window rather than a link means the pointer has left both links.
    label3_->setBorder(false);
    label5_->setBorder(false);
}

void frmAbout::openMail()
{
    // The mail address gets a mailto: scheme so the desktop opens a mail program rather than
    // treating it as a path.
    services().openAddress(QUrl(QStringLiteral("mailto:") + QString::fromLatin1(kMakerMail)));
}

void frmAbout::openWeb() { services().openAddress(QUrl(QString::fromLatin1(kMakerWeb))); }

} // namespace zelvora
