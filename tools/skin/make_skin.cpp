// Paints ZelvoraPlayer's artwork: the main window's face (skin.bmp) and the
// program icon at 32 and 16 pixels (icon32.png, icon16.png).
// Usage: zelvora-make-skin OUTDIR
//
// The window takes the shape of the face's non-white pixels, one rectangle
// per horizontal run of them, so pure white is kept for the outside and for a
// few deliberate see-through holes; every light colour inside is off-white.
//
// The files must come out byte-identical on every run and every machine, so
// nothing here uses fonts, randomness, the clock or floating point: every
// curve is decided by integer arithmetic on pixel centres, and the icon's
// smooth edges by our own integer sampling, rather than by a painter's
// antialiasing, whose rounding differs between CPUs. Straight-edged shapes
// are filled by QPainter without antialiasing, which is exact for integer
// corners.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

namespace {

constexpr int kWidth = 401;
constexpr int kHeight = 312;

// Colours. Pure white is the window's outside and must never be painted by
// accident; the highlight colours stay a step below it.
constexpr QRgb kWhite = 0xffffffffu;
const QRgb kBody = qRgb(51, 255, 51);
const QRgb kBand = qRgb(0, 153, 0);
const QRgb kRim = qRgb(0, 85, 0);
const QRgb kInk = qRgb(0, 51, 0);         // outlines of the green-world things
const QRgb kBrownInk = qRgb(96, 56, 0);   // outlines of yellow and tan things
const QRgb kPaper = qRgb(250, 250, 240);
const QRgb kNearWhite = qRgb(254, 254, 254);
const QRgb kScreenFrame = qRgb(0, 0, 255);
const QRgb kScreen = qRgb(0, 0, 0);
const QRgb kYellow = qRgb(255, 255, 0);
const QRgb kGold = qRgb(176, 128, 0);
const QRgb kGlyph = qRgb(48, 40, 0);
const QRgb kRed = qRgb(230, 20, 20);

// Moves each channel of a towards b by t sixteenths. Integer steps keep the
// result exact, and a channel below 255 never reaches it, so lightening an
// off-white can never produce the outside colour.
QRgb mix(QRgb a, QRgb b, int t)
{
    auto ch = [t](int from, int to) { return from + (to - from) * t / 16; };
    return qRgb(ch(qRed(a), qRed(b)), ch(qGreen(a), qGreen(b)), ch(qBlue(a), qBlue(b)));
}
QRgb lighter(QRgb c, int t) { return mix(c, qRgb(255, 255, 255), t); }
QRgb darker(QRgb c, int t) { return mix(c, qRgb(0, 0, 0), t); }

// A set of pixels, asked one pixel at a time.
using Shape = std::function<bool(int x, int y)>;

Shape box(int x0, int y0, int x1, int y1)
{
    return [=](int x, int y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; };
}

// Pixels whose centre lies in the circle of the given diameter. The centre is
// given in half pixels (2x+1 is the centre of column x), so circles can sit on
// a pixel or between two.
Shape disc(int cx2, int cy2, int diameter)
{
    return [=](int x, int y) {
        const int dx = 2 * x + 1 - cx2, dy = 2 * y + 1 - cy2;
        return dx * dx + dy * dy <= diameter * diameter;
    };
}

// An ellipse whose major axis points along the small integer vector (ux, uy).
// Centre and semi-axes are in half pixels, as for disc().
Shape tiltedEllipse(int cx2, int cy2, int a2, int b2, int ux, int uy)
{
    return [=](int x, int y) {
        const std::int64_t dx = 2 * x + 1 - cx2, dy = 2 * y + 1 - cy2;
        const std::int64_t u = ux * dx + uy * dy, v = -uy * dx + ux * dy;
        const std::int64_t a = a2, b = b2, n = ux * ux + uy * uy;
        return u * u * b * b + v * v * a * a <= n * a * a * b * b;
    };
}

// A polygon with corners on pixel corners; QPainter fills it aliased into a
// mask, taking the pixels whose centres lie inside.
Shape polygon(std::initializer_list<QPoint> corners)
{
    QImage mask(kWidth, kHeight, QImage::Format_Grayscale8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygon(corners));
    }
    return [mask](int x, int y) { return mask.valid(x, y) && qGray(mask.pixel(x, y)) != 0; };
}

Shape operator|(Shape a, Shape b)
{
    return [a, b](int x, int y) { return a(x, y) || b(x, y); };
}
Shape operator&(Shape a, Shape b)
{
    return [a, b](int x, int y) { return a(x, y) && b(x, y); };
}
Shape operator-(Shape a, Shape b)
{
    return [a, b](int x, int y) { return a(x, y) && !b(x, y); };
}

// The window's outline: a 399 x 310 panel inside a one-pixel white margin,
// with rounded corners. The tables give, row by row from the panel's top or
// bottom edge, how far the corner's curve stays in from the side.
constexpr int kLeftCorner[] = {8, 6, 4, 3, 2, 1, 1};   // a radius of 12
constexpr int kRightCorner[] = {7, 5, 4, 2, 2, 1};     // a radius of 11

bool inWindow(int x, int y)
{
    if (y < 1 || y > kHeight - 2)
        return false;
    const int k = std::min(y - 1, kHeight - 2 - y);  // rows from the nearer edge
    const int left = 1 + (k < int(std::size(kLeftCorner)) ? kLeftCorner[k] : 0);
    const int right = kWidth - 2 - (k < int(std::size(kRightCorner)) ? kRightCorner[k] : 0);
    return x >= left && x <= right;
}

// The dark band that sweeps from the logo down the left side, round the
// bottom-left corner and along the bottom, where it carries the transport
// buttons and tapers off before the time display.
bool inBand(int x, int y)
{
    if (!inWindow(x, y))
        return false;
    if (y <= 206) {
        // Wide at the top for the logo and the first picture, easing with a
        // smoothstep between y 40 and 80 to a 60-pixel column.
        if (y <= 40)
            return x <= 75;
        if (y >= 80)
            return x <= 60;
        const std::int64_t t = y - 40;  // in fortieths
        const std::int64_t step = 3 * t * t * 40 - 2 * t * t * t;  // smoothstep * 64000
        return std::int64_t(x) * 64000 <= 75 * 64000 - 15 * step;
    }
    if (x < 141) {
        // Outside a circle of radius 80 centred on (141, 206): the sweep.
        const int dx = 2 * x + 1 - 282, dy = 2 * y + 1 - 412;
        return dx * dx + dy * dy >= 160 * 160;
    }
    if (y < 286)
        return false;
    if (x <= 291)
        return true;
    // The tail: a quarter ellipse from the band's top edge down to the rim.
    const std::int64_t dx = 2 * x + 1 - 582, dy = 2 * y + 1 - 620;  // centre (291, 310)
    return dx * dx * 48 * 48 + dy * dy * 28 * 28 <= std::int64_t(28 * 28) * 48 * 48;
}

class Canvas {
public:
    Canvas(int w, int h) : image_(w, h, QImage::Format_RGB32) { image_.fill(kWhite); }

    QImage& image() { return image_; }
    QRgb at(int x, int y) const { return image_.pixel(x, y) | 0xff000000u; }
    void set(int x, int y, QRgb c)
    {
        if (image_.valid(x, y))
            image_.setPixel(x, y, c);
    }

    // Paints every pixel of the shape within the box with colour(x, y).
    void paint(const QRect& area, const Shape& s, const std::function<QRgb(int, int)>& colour)
    {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (s(x, y))
                    set(x, y, colour(x, y));
    }
    void paint(const QRect& area, const Shape& s, QRgb c)
    {
        paint(area, s, [c](int, int) { return c; });
    }
    void fill(int x0, int y0, int x1, int y1, QRgb c) { paint(QRect(QPoint(x0, y0), QPoint(x1, y1)), box(x0, y0, x1, y1), c); }

    // Paints a picture the way every picture on the face is painted: a crisp
    // one-pixel outline just inside the shape's edge, a lit edge on the top
    // and left and a shaded one on the bottom and right (the light comes from
    // the top left), and a soft shadow one pixel down and right on whatever
    // lies beneath. The shape's own pixels include the outline.
    void stamp(const QRect& area, const Shape& s, const std::function<QRgb(int, int)>& fillColour,
               QRgb ink, bool shadow = true)
    {
        const QRect around = area.adjusted(-1, -1, 2, 2);
        if (shadow)
            paint(around, [&](int x, int y) { return s(x - 1, y - 1) && !s(x, y); },
                  [&](int x, int y) { return darker(at(x, y), 5); });
        auto edge = [&](int x, int y) {
            return !s(x - 1, y) || !s(x + 1, y) || !s(x, y - 1) || !s(x, y + 1);
        };
        paint(area, s, [&](int x, int y) {
            if (edge(x, y))
                return ink;
            const QRgb c = fillColour(x, y);
            if (edge(x - 1, y) || edge(x, y - 1))
                return lighter(c, 7);
            if (edge(x + 1, y) || edge(x, y + 1))
                return darker(c, 2);
            return c;
        });
    }
    void stamp(const QRect& area, const Shape& s, QRgb fillColour, QRgb ink, bool shadow = true)
    {
        stamp(area, s, [fillColour](int, int) { return fillColour; }, ink, shadow);
    }

private:
    QImage image_;
};

QRect rect(int x0, int y0, int x1, int y1) { return QRect(QPoint(x0, y0), QPoint(x1, y1)); }

// --- The panel --------------------------------------------------------------

void paintPanel(Canvas& c)
{
    const QRect all(0, 0, kWidth, kHeight);
    c.paint(all, inWindow, kBody);
    c.paint(all, inBand, kBand);

    // The band stands a little proud of the panel: lit where it faces up or
    // left, shaded where it faces down or right, with a soft shadow cast on
    // the panel beside its lower and right edges.
    auto body = [](int x, int y) { return inWindow(x, y) && !inBand(x, y); };
    c.paint(all, inBand, [&](int x, int y) {
        if (body(x, y - 1) || body(x - 1, y))
            return lighter(kBand, 5);
        if (body(x, y + 1) || body(x + 1, y))
            return darker(kBand, 4);
        return kBand;
    });
    c.paint(all, body, [&](int x, int y) {
        if (inBand(x - 1, y) || inBand(x, y - 1))
            return darker(kBody, 3);
        return kBody;
    });

    // The rim: a dark outline round the whole window and a bevel inside it.
    auto outside = [](int x, int y) { return !inWindow(x, y); };
    auto onOutline = [&](int x, int y) {
        return inWindow(x, y) && (outside(x - 1, y) || outside(x + 1, y) || outside(x, y - 1) || outside(x, y + 1));
    };
    c.paint(all, [&](int x, int y) { return inWindow(x, y) && !onOutline(x, y); }, [&](int x, int y) {
        const QRgb under = c.at(x, y);
        if (onOutline(x - 1, y) || onOutline(x, y - 1) || onOutline(x - 1, y - 1))
            return lighter(under, 9);
        if (onOutline(x + 1, y) || onOutline(x, y + 1) || onOutline(x + 1, y + 1))
            return darker(under, 4);
        return under;
    });
    c.paint(all, onOutline, kRim);
}

// The screen where the effects are drawn: a blue frame round black, sunk
// into the panel.
void paintScreen(Canvas& c)
{
    constexpr int x0 = 81, y0 = 27, x1 = 390, y1 = 282;
    for (int x = x0 - 1; x <= x1 + 1; ++x) {
        c.set(x, y0 - 1, darker(c.at(x, y0 - 1), 5));
        c.set(x, y1 + 1, lighter(c.at(x, y1 + 1), 9));
    }
    for (int y = y0; y <= y1; ++y) {
        c.set(x0 - 1, y, darker(c.at(x0 - 1, y), 5));
        c.set(x1 + 1, y, lighter(c.at(x1 + 1, y), 9));
    }
    c.fill(x0, y0, x1, y1, kScreenFrame);
    c.fill(x0 + 1, y0 + 1, x1 - 1, y1 - 1, kScreen);
}

// The two round buttons in the top-right corner. Minimise and close are
// written on them in red at run time, so their faces are a pale cream.
void paintWindowButtons(Canvas& c)
{
    for (int left : {346, 371}) {
        const int cx2 = 2 * left + 23;  // 23 pixels across, centred on a pixel
        const Shape s = disc(cx2, 27, 23);
        const QRect area = rect(left, 2, left + 22, 24);
        // A dome: a glint up on the left and a shaded crescent low on the
        // right.
        const Shape glint = disc(cx2 - 9, 27 - 9, 9);
        const Shape lit = disc(cx2 - 3, 27 - 3, 21);
        c.stamp(area, s, [&](int x, int y) {
            return glint(x, y) ? qRgb(255, 254, 236) : lit(x, y) ? qRgb(255, 248, 200) : qRgb(242, 228, 160);
        }, qRgb(0, 102, 0));
    }
}

// A narrow tab with an arrow on the screen's left edge.
void paintTab(Canvas& c)
{
    const Shape s = box(73, 130, 79, 179) - box(73, 130, 73, 130) - box(73, 179, 73, 179);
    c.stamp(rect(73, 130, 79, 179), s, lighter(kBand, 2), kInk, false);
    for (int r = 0; r < 8; ++r) {
        const int d = r < 4 ? r : 7 - r;
        c.fill(74 + d, 151 + r, 75 + d, 151 + r, kYellow);
    }
}

// --- The pictures on the band -----------------------------------------------

// Two overlapping windows.
void paintWindows(Canvas& c)
{
    struct Win { int x0, y0, x1, y1; QRgb face; };
    for (const Win& w : {Win{28, 26, 60, 43, qRgb(255, 250, 205)}, Win{39, 33, 70, 50, qRgb(222, 238, 255)}}) {
        c.stamp(rect(w.x0, w.y0, w.x1, w.y1), box(w.x0, w.y0, w.x1, w.y1), w.face, kInk);
        // Title bar, with a close box at its right end.
        c.fill(w.x0 + 1, w.y0 + 1, w.x1 - 1, w.y0 + 3, qRgb(40, 96, 224));
        c.fill(w.x0 + 1, w.y0 + 1, w.x1 - 1, w.y0 + 1, qRgb(120, 160, 250));
        c.fill(w.x0 + 1, w.y0 + 4, w.x1 - 1, w.y0 + 4, kInk);
        c.fill(w.x1 - 4, w.y0 + 2, w.x1 - 3, w.y0 + 2, kNearWhite);
    }
    // A few lines of content in the front window.
    for (int y : {40, 43, 46})
        c.fill(43, y, y == 46 ? 58 : 66, y, qRgb(150, 165, 190));
}

// A target: red and cream rings round a red bull's-eye.
void paintTarget(Canvas& c)
{
    constexpr int cx2 = 76, cy2 = 166;  // centred on the corner between pixels (37, 82) and (38, 83)
    const Shape s = disc(cx2, cy2, 24);
    c.stamp(rect(26, 71, 49, 94), s, [](int x, int y) {
        const int dx = 2 * x + 1 - cx2, dy = 2 * y + 1 - cy2;
        const int d = dx * dx + dy * dy;
        if (d <= 5 * 5) return kRed;
        if (d <= 10 * 10) return qRgb(255, 250, 215);
        if (d <= 15 * 15) return kRed;
        if (d <= 19 * 19) return qRgb(255, 250, 215);
        return kRed;
    }, qRgb(110, 0, 0));
    // A shine on the upper left of the outer ring.
    for (auto [x, y] : {std::pair{31, 75}, {30, 76}, {29, 77}, {29, 78}})
        c.set(x, y, qRgb(255, 150, 150));
}

// A bag with a page sticking out of it.
void paintBag(Canvas& c)
{
    const Shape page = polygon({{26, 124}, {36, 119}, {41, 131}, {31, 136}});
    c.stamp(rect(26, 119, 41, 136), page, kPaper, kInk);
    for (int i = 0; i < 3; ++i)  // lines of writing, tilted with the page
        for (int x = 30 + i; x <= 36; ++x)
            c.set(x, 125 + 3 * i - (x - 29) / 2, qRgb(140, 140, 150));
    const Shape handle = disc(2 * 37, 2 * 131, 17) - disc(2 * 37, 2 * 131, 9) - box(0, 131, kWidth, kHeight);
    c.stamp(rect(28, 122, 46, 130), handle, qRgb(226, 164, 84), kBrownInk);

    const Shape bag = polygon({{27, 130}, {47, 130}, {48, 144}, {26, 144}});
    c.stamp(rect(26, 130, 47, 143), bag, qRgb(226, 164, 84), kBrownInk);
    c.fill(27, 133, 46, 133, qRgb(176, 112, 44));  // the folded top
    c.fill(35, 134, 38, 136, qRgb(176, 112, 44));  // and its clasp
    c.fill(36, 135, 37, 135, qRgb(255, 214, 80));
}

// A page of writing with a folded corner and a punched eyelet. The eyelet's
// hole is a real hole: the window is see-through there.
void paintDocument(Canvas& c)
{
    const Shape page = polygon({{26, 163}, {46, 163}, {46, 182}, {40, 188}, {26, 188}});
    c.stamp(rect(26, 163, 45, 187), page, kPaper, kInk);
    // The fold, a triangle of the page's back.
    const Shape fold = polygon({{39, 182}, {46, 182}, {39, 189}});
    c.stamp(rect(39, 182, 45, 188), fold & page, qRgb(214, 214, 200), kInk, false);
    // Heading and lines of writing.
    c.fill(29, 166, 37, 167, qRgb(40, 96, 224));
    for (int y = 171; y <= 183; y += 3)
        c.fill(29, y, y >= 180 ? 36 : 42, y, qRgb(140, 140, 150));
    // The eyelet's metal ring round the hole, in shadow where the light
    // falls past its upper rim.
    for (int i = 0; i < 2; ++i) {
        c.set(42 + i, 165, qRgb(104, 104, 98));
        c.set(41, 166 + i, qRgb(104, 104, 98));
        c.set(44, 166 + i, qRgb(176, 176, 166));
        c.set(42 + i, 168, qRgb(176, 176, 166));
    }
}

// Two beamed quavers.
void paintNote(Canvas& c)
{
    const Shape s = tiltedEllipse(59, 463, 9, 6, 3, -1)      // the lower head, on (29, 231)
                  | tiltedEllipse(81, 457, 9, 6, 3, -1)      // the higher head, on (40, 228)
                  | box(32, 219, 34, 230)                    // stems
                  | box(42, 216, 44, 227)
                  | polygon({{32, 219}, {45, 215}, {45, 219}, {32, 223}});  // the beam
    c.stamp(rect(24, 215, 44, 234), s, qRgb(255, 255, 170), kInk);
}

// An open folder with a sheet inside.
void paintFolder(Canvas& c)
{
    const Shape back = polygon({{18, 280}, {28, 280}, {31, 283}, {44, 283}, {44, 300}, {18, 300}});
    c.stamp(rect(18, 280, 43, 299), back, qRgb(226, 168, 48), kBrownInk);
    c.stamp(rect(21, 284, 41, 292), box(21, 284, 41, 292), kPaper, kInk, false);
    const Shape front = polygon({{24, 288}, {46, 288}, {40, 300}, {18, 300}});
    c.stamp(rect(18, 288, 45, 299), front, qRgb(255, 214, 80), kBrownInk);
}

// --- The transport buttons --------------------------------------------------

enum class Glyph { Previous, Next, Play, Pause, Stop, Record, Eject };

// A triangle of the given rows pointing right or left, one pixel wider per
// row to its middle, its flat side at column x.
void triangle(Canvas& c, int x, int top, int rows, bool pointsRight, QRgb colour)
{
    for (int r = 0; r < rows; ++r) {
        const int w = std::min(r, rows - 1 - r) + 1;
        if (pointsRight)
            c.fill(x, top + r, x + w - 1, top + r, colour);
        else
            c.fill(x - w + 1, top + r, x, top + r, colour);
    }
}

void paintGlyph(Canvas& c, Glyph g, int centre, int top, QRgb colour)
{
    const int bottom = top + 9;
    switch (g) {
    case Glyph::Previous:
        c.fill(centre - 4, top, centre - 3, bottom, colour);
        triangle(c, centre + 3, top, 10, false, colour);
        break;
    case Glyph::Next:
        triangle(c, centre - 4, top, 10, true, colour);
        c.fill(centre + 2, top, centre + 3, bottom, colour);
        break;
    case Glyph::Play:
        triangle(c, centre - 2, top, 10, true, colour);
        break;
    case Glyph::Pause:
        c.fill(centre - 3, top, centre - 2, bottom, colour);
        c.fill(centre + 2, top, centre + 3, bottom, colour);
        break;
    case Glyph::Stop:
        c.fill(centre - 4, top + 1, centre + 4, bottom - 1, colour);
        break;
    case Glyph::Record:
        c.paint(rect(centre - 5, top, centre + 5, bottom), disc(2 * centre + 1, 2 * top + 10, 10), colour);
        break;
    case Glyph::Eject:
        for (int r = 0; r < 5; ++r)
            c.fill(centre - r, top + r, centre + r, top + r, colour);
        c.fill(centre - 4, top + 6, centre + 4, top + 8, colour);
        break;
    }
}

// Yellow buttons, lit from the top left: a near-white left and top edge, a
// gold right and bottom edge, and a face that warms towards the bottom. The
// greyed ones are paler, with their glyph sunk into the face.
void paintTransport(Canvas& c)
{
    struct Button { int left, right; Glyph glyph; bool enabled; };
    const Button buttons[] = {
        {122, 143, Glyph::Previous, true}, {145, 167, Glyph::Next, true},
        {170, 192, Glyph::Play, false},    {194, 216, Glyph::Pause, true},
        {218, 240, Glyph::Stop, true},     {243, 265, Glyph::Record, false},
        {267, 289, Glyph::Eject, true},
    };
    constexpr int top = 289, bottom = 306;
    // The sunken tray the buttons sit in.
    for (int x = 120; x <= 291; ++x)
        for (int y = top - 2; y <= bottom + 1; ++y)
            c.set(x, y, y == top - 2 || x == 120 ? darker(kBand, 6) : darker(kBand, 3));
    for (const Button& b : buttons) {
        const QRgb edge = b.enabled ? kGold : qRgb(206, 190, 120);
        for (int y = top; y <= bottom; ++y) {
            for (int x = b.left; x <= b.right; ++x) {
                QRgb p;
                if (x == b.left || y == top)
                    p = kNearWhite;
                else if (x == b.right || y == bottom)
                    p = edge;
                else if (x == b.right - 1 || y == bottom - 1)
                    p = b.enabled ? qRgb(238, 200, 0) : qRgb(240, 228, 160);
                else if (b.enabled)
                    p = mix(qRgb(255, 255, 150), kYellow, std::min(16, (y - top) * 2));
                else
                    p = qRgb(255, 255, 200);
                c.set(x, y, p);
            }
        }
        const int centre = (b.left + b.right + 1) / 2;
        if (b.enabled) {
            paintGlyph(c, b.glyph, centre, 293, kGlyph);
        } else {
            paintGlyph(c, b.glyph, centre + 1, 294, kNearWhite);
            paintGlyph(c, b.glyph, centre, 293, qRgb(176, 170, 130));
        }
    }
}

// The see-through pixels: the eyelet's hole in the page, and glints on the
// edges of the first three transport buttons.
const std::vector<QPoint>& holes()
{
    static const std::vector<QPoint> points = [] {
        std::vector<QPoint> p;
        for (int y = 166; y <= 167; ++y)
            for (int x = 42; x <= 43; ++x)
                p.emplace_back(x, y);
        for (int y = 291; y <= 303; ++y)
            p.emplace_back(122, y);
        for (int y = 289; y <= 305; ++y)
            p.emplace_back(145, y);
        p.emplace_back(170, 306);
        p.emplace_back(171, 306);
        return p;
    }();
    return points;
}

QImage paintFace()
{
    Canvas c(kWidth, kHeight);
    paintPanel(c);
    paintScreen(c);
    paintWindowButtons(c);
    paintTab(c);
    paintWindows(c);
    paintTarget(c);
    paintBag(c);
    paintDocument(c);
    paintNote(c);
    paintFolder(c);
    paintTransport(c);
    for (const QPoint& p : holes())
        c.set(p.x(), p.y(), kWhite);
    return c.image();
}

// --- Checks on the face -----------------------------------------------------

// Checks what the window's shape and the run-time drawing rely on. Returns a
// description of every fault, and fills in a summary of the runs.
QStringList checkFace(const QImage& face, QString* summary)
{
    QStringList faults;
    if (face.size() != QSize(kWidth, kHeight)) {
        faults << QStringLiteral("the face is %1 x %2").arg(face.width()).arg(face.height());
        return faults;
    }
    auto rgb = [&](int x, int y) { return face.pixel(x, y) & 0xffffffu; };
    auto white = [&](int x, int y) { return rgb(x, y) == 0xffffffu; };

    for (int x = 0; x < kWidth; ++x)
        if (!white(x, 0) || !white(x, kHeight - 1))
            faults << QStringLiteral("column %1 of the top or bottom row is not white").arg(x);
    for (int y = 0; y < kHeight; ++y)
        if (!white(0, y) || !white(kWidth - 1, y))
            faults << QStringLiteral("row %1 of the left or right column is not white").arg(y);

    // Runs of non-white pixels, row by row.
    std::vector<std::vector<std::pair<int, int>>> runs(kHeight);
    int total = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (white(x, y))
                continue;
            int end = x;
            while (end + 1 < kWidth && !white(end + 1, y))
                ++end;
            runs[y].emplace_back(x, end);
            ++total;
            if (end == kWidth - 1)
                faults << QStringLiteral("a run on row %1 reaches the right edge").arg(y);
            x = end;
        }
    }
    if (runs[1].size() != 1 || runs[1][0] != std::pair{9, 392})
        faults << QStringLiteral("row 1 is not painted from x 9 to x 392 alone");
    // Away from the rounded corners the panel fills the width.
    for (int y = 8; y <= kHeight - 9; ++y)
        if (runs[y].empty() || runs[y].front().first != 1 || runs[y].back().second != kWidth - 2)
            faults << QStringLiteral("row %1 does not span x 1 to x %2").arg(y).arg(kWidth - 2);

    // The white pixels between a row's first and last painted pixel must be
    // exactly the deliberate holes.
    std::set<std::pair<int, int>> expected;
    for (const QPoint& p : holes())
        expected.emplace(p.x(), p.y());
    std::set<std::pair<int, int>> found;
    for (int y = 0; y < kHeight; ++y)
        for (std::size_t i = 1; i < runs[y].size(); ++i)
            for (int x = runs[y][i - 1].second + 1; x < runs[y][i].first; ++x)
                found.emplace(x, y);
    for (const auto& [x, y] : expected)
        if (!found.count({x, y}))
            faults << QStringLiteral("the hole at (%1, %2) is not a hole").arg(x).arg(y);
    for (const auto& [x, y] : found)
        if (!expected.count({x, y}))
            faults << QStringLiteral("stray white pixel at (%1, %2)").arg(x).arg(y);

    // The rounded corners.
    for (auto [x, y] : {std::pair{1, 1}, {kWidth - 2, 1}, {1, kHeight - 2}, {kWidth - 2, kHeight - 2}})
        if (!white(x, y))
            faults << QStringLiteral("the corner pixel (%1, %2) is not white").arg(x).arg(y);

    // How many runs each row has.
    std::vector<int> two, three;
    int one = 0;
    for (int y = 0; y < kHeight; ++y) {
        const std::size_t n = runs[y].size();
        if (y == 0 || y == kHeight - 1) {
            if (n != 0)
                faults << QStringLiteral("row %1 has runs").arg(y);
        } else if (n == 1) {
            ++one;
        } else if (n == 2) {
            two.push_back(y);
        } else if (n == 3) {
            three.push_back(y);
        } else {
            faults << QStringLiteral("row %1 has %2 runs").arg(y).arg(n);
        }
    }
    std::vector<int> wantThree;
    for (int y = 291; y <= 303; ++y)
        wantThree.push_back(y);
    if (total != 343 || one != 290 || two != std::vector<int>{166, 167, 289, 290, 304, 305, 306} || three != wantThree)
        faults << QStringLiteral("the runs are not 343 in all with 290 single rows, two runs on rows "
                                 "166, 167, 289, 290 and 304-306 and three on rows 291-303");
    auto list = [](const std::vector<int>& ys) {
        QStringList s;
        for (int y : ys)
            s << QString::number(y);
        return s.join(' ');
    };
    *summary = QStringLiteral("%1 runs; %2 rows with one, %3 with two (rows %4), %5 with three (rows %6)")
                   .arg(total).arg(one).arg(two.size()).arg(list(two)).arg(three.size()).arg(list(three));

    // The screen: a blue frame round black, where the effects are drawn.
    for (int y = 27; y <= 282; ++y)
        for (int x = 81; x <= 390; ++x) {
            const bool frame = x == 81 || x == 390 || y == 27 || y == 282;
            if (rgb(x, y) != (frame ? 0x0000ffu : 0u)) {
                faults << QStringLiteral("the screen is wrong at (%1, %2)").arg(x).arg(y);
                y = 283;
                break;
            }
        }

    // Backgrounds for the text drawn at run time: dark green behind the
    // yellow logo, light green behind the black caption, plain panel behind
    // the blue time.
    auto everywhere = [&](QRect r, const std::function<bool(QRgb)>& ok) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (!ok(face.pixel(x, y)))
                    return false;
        return true;
    };
    if (!everywhere(QRect(8, 8, 32, 16), [](QRgb p) { return qRed(p) < 48 && qBlue(p) < 48 && qGreen(p) < 200; }))
        faults << QStringLiteral("the logo's backdrop is not dark green");
    if (!everywhere(QRect(80, 8, 260, 12), [](QRgb p) { return qGreen(p) > 200 && qRed(p) < 128; }))
        faults << QStringLiteral("the caption's backdrop is not light green");
    if (!everywhere(QRect(320, 290, 26, 15), [](QRgb p) { return (p & 0xffffffu) == (kBody & 0xffffffu); }))
        faults << QStringLiteral("the time's backdrop is not the plain panel");
    return faults;
}

// Checks the bytes of the written bitmap: a Windows bitmap of 24 bits per
// pixel, uncompressed, stored bottom-up, and the same pixels as painted.
QStringList checkBitmap(const QString& path, const QImage& face)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("cannot read %1 back").arg(path)};
    const QByteArray b = file.readAll();
    auto le = [&](int at, int bytes) {
        std::uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = (v << 8) | std::uint8_t(b[at + i]);
        return v;
    };
    QStringList faults;
    if (b.size() < 54 || !b.startsWith("BM"))
        return {QStringLiteral("%1 is not a Windows bitmap").arg(path)};
    if (le(18, 4) != kWidth || std::int32_t(le(22, 4)) != kHeight)
        faults << QStringLiteral("the bitmap's header says %1 x %2").arg(le(18, 4)).arg(std::int32_t(le(22, 4)));
    if (le(28, 2) != 24 || le(30, 4) != 0)
        faults << QStringLiteral("the bitmap is not 24-bit uncompressed");
    const QImage back(path);
    if (back.convertToFormat(QImage::Format_RGB32) != face.convertToFormat(QImage::Format_RGB32))
        faults << QStringLiteral("the bitmap read back differs from the painted face");
    return faults;
}

// --- The program icon -------------------------------------------------------

// The icon at 32 pixels: a green disc with the band's dark crescent on its
// lower right and a yellow play triangle. Edges are smoothed by averaging an
// 8 x 8 grid of samples per pixel; lengths are in sixteenths of a pixel so
// every test is exact.
QImage paintIcon32()
{
    struct P { std::int64_t x, y; };
    auto within = [](P s, P centre, std::int64_t r) {
        const std::int64_t dx = s.x - centre.x, dy = s.y - centre.y;
        return dx * dx + dy * dy <= r * r;
    };
    auto inTriangle = [](P s, P a, P b, P c) {
        auto cross = [&](P from, P to) { return (to.x - from.x) * (s.y - from.y) - (to.y - from.y) * (s.x - from.x); };
        const std::int64_t d1 = cross(a, b), d2 = cross(b, c), d3 = cross(c, a);
        return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
    };
    auto sample = [&](P s) -> QRgb {
        // The triangle's yellow inside a dark outline about 1.4 pixels wide.
        if (inTriangle(s, {206, 167}, {206, 345}, {356, 256}))
            return s.y < 192 ? qRgb(255, 255, 140) : kYellow;
        if (inTriangle(s, {184, 128}, {184, 384}, {400, 256}))
            return qRgb(0, 64, 0);
        if (!within(s, {256, 256}, 248))
            return 0;
        if (!within(s, {256, 256}, 229))
            return qRgb(0, 80, 0);
        if (!within(s, {202, 202}, 234))
            return kBand;
        if (!within(s, {272, 272}, 208) && s.x + s.y < 480)
            return qRgb(170, 255, 170);
        return kBody;
    };
    constexpr int n = 8;  // samples per pixel along each side
    QImage icon(32, 32, QImage::Format_ARGB32);
    for (int py = 0; py < 32; ++py) {
        for (int px = 0; px < 32; ++px) {
            int a = 0, r = 0, g = 0, b = 0;
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    const QRgb s = sample({16 * px + 2 * i + 1, 16 * py + 2 * j + 1});
                    if (s == 0)
                        continue;
                    ++a;
                    r += qRed(s);
                    g += qGreen(s);
                    b += qBlue(s);
                }
            icon.setPixel(px, py, a == 0 ? 0 : qRgba(r / a, g / a, b / a, a * 255 / (n * n)));
        }
    }
    return icon;
}

// The icon at 16 pixels, placed by hand so it stays crisp in the tray.
QImage paintIcon16()
{
    static const char* const rows[16] = {
        ".....kkkkkk.....",
        "...kklllllgkk...",
        "..kllgggggggdk..",
        ".klggkkgggggddk.",
        ".klggkykgggggdk.",
        "klgggkyykkgggddk",
        "klgggkyyyykggddk",
        "klgggkyyyyykkddk",
        "kggggkyyyyykkddk",
        "kggggkyyyykgdddk",
        "kggggkyykkgddddk",
        ".kgggkykggddddk.",
        ".kgggkkgddddddk.",
        "..kggddddddddk..",
        "...kkddddddkk...",
        ".....kkkkkk.....",
    };
    auto colour = [](char ch) -> QRgb {
        switch (ch) {
        case 'k': return qRgba(0, 80, 0, 255);
        case 'l': return qRgba(170, 255, 170, 255);
        case 'g': return kBody;
        case 'd': return kBand;
        case 'y': return kYellow;
        default: return 0;
        }
    };
    QImage icon(16, 16, QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            icon.setPixel(x, y, colour(rows[y][x]));
    return icon;
}

bool save(const QImage& image, const QString& path, const char* format)
{
    if (image.save(path, format))
        return true;
    std::fprintf(stderr, "zelvora-make-skin: cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: zelvora-make-skin OUTDIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.exists()) {
        std::fprintf(stderr, "zelvora-make-skin: %s is not a folder\n", argv[1]);
        return 2;
    }

    const QImage face = paintFace();
    QString summary;
    QStringList faults = checkFace(face, &summary);
    std::printf("skin.bmp: %s\n", qPrintable(summary));
    if (faults.isEmpty()) {
        const QString path = out.filePath(QStringLiteral("skin.bmp"));
        if (!save(face, path, "BMP"))
            return 1;
        faults = checkBitmap(path, face);
    }
    if (!faults.isEmpty()) {
        for (const QString& f : faults)
            std::fprintf(stderr, "zelvora-make-skin: %s\n", qPrintable(f));
        return 1;
    }

    if (!save(paintIcon32(), out.filePath(QStringLiteral("icon32.png")), "PNG")
        || !save(paintIcon16(), out.filePath(QStringLiteral("icon16.png")), "PNG"))
        return 1;
    return 0;
}
