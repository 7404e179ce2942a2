// The shipped skin and the shape cut from it; the shape of made-up skins.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <set>

#include <QFile>
#include <QPixmap>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include "ui/Skin.h"

using namespace zelvora;

namespace {

constexpr QRgb kWhite = 0xffffff;
constexpr QRgb kBlue = 0x0000ff;
constexpr QRgb kBlack = 0x000000;

// The alpha byte is masked off so that comparisons with the colour constants do not depend on the
// image format's alpha.
QRgb rgb(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xffffff; }

// Builds the region that a list of runs should cover, for comparison with MakeSkinRegion.
QRegion unionOf(const std::vector<QRect>& rects)
{
    QRegion r;
    for (const QRect& rect : rects)
        r += rect;
    return r;
}

// --- the shipped skin ------------------------------------------------------

TEST(ShippedSkin, IsAnUncompressed24BitBottomUpBitmap)
{
    ASSERT_FALSE(LoadSkinBitmap().isNull());
    QFile file(QStringLiteral(":/bitmap/101"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bmp = file.readAll();
    ASSERT_GE(bmp.size(), 54);
    // The offsets are those of the 14-byte BMP file header followed by the 40-byte info header:
    // width at 18, height at 22, bits per pixel at 28, compression at 30; hence the 54-byte
    // minimum.
    const auto* b = reinterpret_cast<const uchar*>(bmp.constData());
    EXPECT_EQ(bmp.left(2), QByteArray("BM"));
    EXPECT_EQ(qFromLittleEndian<qint32>(b + 18), 401);
    EXPECT_EQ(qFromLittleEndian<qint32>(b + 22), 312) << "a positive height stores rows bottom-up";
    EXPECT_EQ(qFromLittleEndian<quint16>(b + 28), 24);
    EXPECT_EQ(qFromLittleEndian<quint32>(b + 30), 0u) << "uncompressed";
    // 401 pixels of 3 bytes, padded to a multiple of 4, on 312 rows.
    EXPECT_GE(bmp.size(), 54 + 1204 * 312);
}

TEST(ShippedSkin, PixelsTheShapeDependsOn)
{
    const QImage skin = LoadSkinBitmap();
    ASSERT_EQ(skin.size(), QSize(401, 312));
    struct Fact {
        const char* what;
        int x, y;
        QRgb colour;
        bool equal; // false: the pixel must differ from `colour`
    };
    const Fact facts[] = {
        {"background", 0, 0, kWhite, true},
        {"top frame", 200, 0, kWhite, true},
        {"bottom frame", 200, 311, kWhite, true},
        {"left frame", 0, 150, kWhite, true},
        {"right frame", 400, 150, kWhite, true},
        {"row 1 before its run", 8, 1, kWhite, true},
        {"row 1 run start", 9, 1, kWhite, false},
        {"row 1 run end", 392, 1, kWhite, false},
        {"row 1 after its run", 393, 1, kWhite, true},
        {"bottom-left corner", 1, 310, kWhite, true},
        {"bottom-right corner", 399, 310, kWhite, true},
        {"screen frame top-left", 81, 27, kBlue, true},
        {"screen frame top-right", 390, 27, kBlue, true},
        {"screen frame bottom-left", 81, 282, kBlue, true},
        {"screen frame bottom-right", 390, 282, kBlue, true},
        {"screen inside top-left", 82, 28, kBlack, true},
        {"screen inside middle", 236, 150, kBlack, true},
        {"screen inside bottom-right", 389, 281, kBlack, true},
        {"document dot", 42, 166, kWhite, true},
        {"document dot", 43, 167, kWhite, true},
        {"document beside its dot", 41, 166, kWhite, false},
        {"document below its dot", 42, 168, kWhite, false},
        {"button 1 highlight top", 122, 291, kWhite, true},
        {"button 1 highlight bottom", 122, 303, kWhite, true},
        {"button 1 above its highlight", 122, 290, kWhite, false},
        {"button 1 below its highlight", 122, 304, kWhite, false},
        {"button 2 highlight top", 145, 289, kWhite, true},
        {"button 2 highlight bottom", 145, 305, kWhite, true},
        {"button 2 below its highlight", 145, 306, kWhite, false},
        {"button 3 highlight", 170, 306, kWhite, true},
        {"button 3 highlight", 171, 306, kWhite, true},
        {"button 3 beside its highlight", 172, 306, kWhite, false},
    };
    // Each fact either pins a pixel to a colour or requires it to differ from that colour, since
    // the runs depend on which pixels differ from the white background.
    for (const Fact& f : facts) {
        if (f.equal)
            EXPECT_EQ(rgb(skin, f.x, f.y), f.colour) << f.what << " at " << f.x << "," << f.y;
        else
            EXPECT_NE(rgb(skin, f.x, f.y), f.colour) << f.what << " at " << f.x << "," << f.y;
    }
}

TEST(ShippedSkin, BodyGreenWithADarkerCurveOnTheLeft)
{
    const QImage skin = LoadSkinBitmap();
    std::map<QRgb, int> count;
    int darkOnLeft = 0;
    for (int y = 0; y < skin.height(); ++y) {
        for (int x = 0; x < skin.width(); ++x) {
            const QRgb c = rgb(skin, x, y);
            ++count[c];
            // 0x009900 is (0, 153, 0); x < 81 keeps the count to pixels left of the screen frame,
            // whose left edge is column 81.
            if (c == 0x009900 && x < 81)
                ++darkOnLeft;
        }
    }
    // Leaving out the black screen and the white outline, the panel is the
    // body green and the darker curve, before any other colour.
    count.erase(kBlack);
    count.erase(kWhite);
    std::vector<std::pair<int, QRgb>> byCount;
    for (const auto& [colour, n] : count)
        byCount.emplace_back(n, colour);
    // Sorting through reverse iterators puts the largest counts first.
    std::sort(byCount.rbegin(), byCount.rend());
    ASSERT_GE(byCount.size(), 2u);
    const std::set<QRgb> topTwo = {byCount[0].second, byCount[1].second};
    EXPECT_EQ(topTwo, (std::set<QRgb>{0x33ff33, 0x009900}));
    EXPECT_GT(darkOnLeft, 500) << "no (0, 153, 0) curve along the left";
}

TEST(ShippedSkin, CutsIntoThreeHundredFortyThreeRuns)
{
    // 343 runs is 290 rows with one run, 7 with two and 13 with three: 290 + 14 + 39; with the 2
    // empty rows that makes all 312 rows.
    const std::vector<QRect> runs = SkinRuns(LoadSkinBitmap());
    EXPECT_EQ(runs.size(), 343u);

    std::array<int, 312> perRow{};
    for (const QRect& r : runs) {
        ASSERT_EQ(r.height(), 1);
        ++perRow.at(r.y());
        // Column 400 is white frame, so no run may end there; x + width is one past a run's last
        // pixel.
        EXPECT_LT(r.x() + r.width(), 401) << "a run reaches the right edge on row " << r.y();
    }
    // The top and bottom rows are all white frame, so they hold no run.
    EXPECT_EQ(perRow[0], 0);
    EXPECT_EQ(perRow[311], 0);
    std::map<int, int> rowsWith;
    for (int n : perRow)
        ++rowsWith[n];
    EXPECT_EQ(rowsWith, (std::map<int, int>{{0, 2}, {1, 290}, {2, 7}, {3, 13}}));
}

TEST(ShippedSkin, GeneratorStillPaintsTheCommittedArtwork)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    QProcess generator;
    // Merged channels let the failure message show everything the generator printed.
    generator.setProcessChannelMode(QProcess::MergedChannels);
    generator.start(QStringLiteral(ZELVORA_MAKE_SKIN), {out.path()});
    ASSERT_TRUE(generator.waitForFinished(60000));
    ASSERT_EQ(generator.exitCode(), 0) << generator.readAll().toStdString();
    // The generated files are compared byte for byte with the committed resources, so artwork
    // edited by hand without the generator fails here.
    for (const char* name : {"skin.bmp", "icon32.png", "icon16.png"}) {
        QFile made(out.filePath(QString::fromLatin1(name)));
        QFile committed(QStringLiteral(ZELVORA_RESOURCES "/") + QString::fromLatin1(name));
        ASSERT_TRUE(made.open(QIODevice::ReadOnly)) << name;
        ASSERT_TRUE(committed.open(QIODevice::ReadOnly)) << name;
        EXPECT_TRUE(made.readAll() == committed.readAll())
            << name << " differs from what the generator paints now";
    }
}

// Each image format plugin asked whether it reads a file stays loaded, with
// the libraries behind it, for the whole run; the program's images need none.
// Read in a fresh copy of this test program, where no other test has loaded
// any plugin before.
bool ImageFormatPluginLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    // If the map cannot be read this returns true, so the check reports a plugin as loaded rather
    // than passing unseen.
    return !maps.open(QIODevice::ReadOnly) || maps.readAll().contains("/imageformats/");
}

TEST(ProgramImages, AreReadWithoutImageFormatPlugins)
{
    // The threadsafe style runs the death test in a newly started copy of the test program, which
    // gives the clean process the check needs.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The plugin state before reading is checked first, so a plugin loaded at startup gives exit
    // code 2 instead of being blamed on the image reads.
    EXPECT_EXIT(
        {
            const bool before = ImageFormatPluginLoaded();
            const bool read = !LoadSkinBitmap().isNull()
                && !ProgramIcon().pixmap(QSize(16, 16)).isNull()
                && !ProgramIcon().pixmap(QSize(32, 32)).isNull();
            std::exit(before ? 2 : !read ? 3 : ImageFormatPluginLoaded() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "")
        << "1: a plugin was loaded; 2: one was loaded before; 3: an image was not read";
}

TEST(ProgramIcon, HasBothTraySizes)
{
    const QIcon icon = ProgramIcon();
    const QList<QSize> sizes = icon.availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
    EXPECT_EQ(icon.pixmap(QSize(32, 32)).size(), QSize(32, 32));
}

// --- made-up skins -----------------------------------------------------------

// '.' is white, '#' green and 'x' black; the background is whatever pixel
// (0, 0) holds.
QImage drawn(const std::vector<const char*>& rows)
{
    // The width comes from the first row, so every row string must be at least that long; any
    // character other than '.' and '#' becomes black.
    QImage image(int(strlen(rows[0])), int(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const char c = rows[y][x];
            image.setPixel(x, y, c == '.' ? 0xffffffff : c == '#' ? 0xff33ff33 : 0xff000000);
        }
    }
    return image;
}

struct MadeUpSkin {
    const char* name;
    std::vector<const char*> rows;
    std::vector<QRect> runs;
    // PrintTo makes gtest print the case's name instead of the raw bytes of the struct.
    friend void PrintTo(const MadeUpSkin& s, std::ostream* os) { *os << s.name; }
};

class MadeUpSkins : public ::testing::TestWithParam<MadeUpSkin> {};

TEST_P(MadeUpSkins, RunsAndRegion)
{
    const QImage image = drawn(GetParam().rows);
    const std::vector<QRect>& expected = GetParam().runs;
    // Runs are compared in order, row by row and left to right within a row, as the expected lists
    // give them.
    EXPECT_EQ(SkinRuns(image), expected);
    const auto region = MakeSkinRegion(image);
    if (expected.empty()) {
        EXPECT_FALSE(region) << "a skin without a painted pixel has no shape";
    } else {
        ASSERT_TRUE(region);
        // The symmetric difference of two regions is empty only when they cover the same pixels.
        EXPECT_TRUE((*region ^ unionOf(expected)).isEmpty());
    }
}

// In the last case pixel (0, 0) is black, so black is the background: row "xx#" gives a run at x =
// 2 and row "x.x" a white run at x = 1.
INSTANTIATE_TEST_SUITE_P(
    Table, MadeUpSkins,
    ::testing::Values(
        MadeUpSkin{"OneColourOnly", {"....", "....", "...."}, {}},
        MadeUpSkin{"RunTouchingTheRightEdge",
                   {"....", "..##", "#...", "####"},
                   {QRect(2, 1, 2, 1), QRect(0, 2, 1, 1), QRect(0, 3, 4, 1)}},
        MadeUpSkin{"SingleBackgroundPixelMakesAHole",
                   {".....", ".###.", ".#.#.", ".###.", "....."},
                   {QRect(1, 1, 3, 1), QRect(1, 2, 1, 1), QRect(3, 2, 1, 1), QRect(1, 3, 3, 1)}},
        MadeUpSkin{"SeveralRunsInOneRow",
                   {"........", ".#.xx.#x"},
                   {QRect(1, 1, 1, 1), QRect(3, 1, 2, 1), QRect(6, 1, 2, 1)}},
        MadeUpSkin{"BackgroundIsTheTopLeftColour",
                   {"xx#", "x.x"},
                   {QRect(2, 0, 1, 1), QRect(1, 1, 1, 1)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MakeSkinRegion, EmptySurfaceHasNoShape)
{
    // A null image has no pixel (0, 0) to take a background from and no pixel to paint, so it gets
    // no shape.
    EXPECT_FALSE(MakeSkinRegion(QImage()));
}

} // namespace
