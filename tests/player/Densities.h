#pragma once

// The real player on screens of more than one density: plain, twice as dense
// by Qt's own scale factor, and twice as dense by the desktop's font
// resolution (Xft.dpi 192 among the X resources), which is what a desktop sets
// for a high-density screen. The window is laid out in its own pixels; the
// checks read the server's pixels, so every position they expect is the
// window's pixel times the ratio.
#include <ostream>

#include <QProcess>
#include <QRegion>
#include <QTransform>

#include "PlayerFixture.h"

namespace zelvora::testing {

struct Density {
    const char* name;
    double factor; // device pixels per window pixel, each way
    // Asked through the X resources rather than through Qt's scale factor.
    bool fromFontResolution = false;
    friend void PrintTo(const Density& d, std::ostream* os) { *os << d.name; }
};

inline const Density kDensities[] = {
    {"Plain", 1},
    {"Double", 2},
    {"DoubleFromXftDpi", 2, true},
};

inline std::string DensityName(const ::testing::TestParamInfo<Density>& info)
{
    return info.param.name;
}

class DensityFixture : public PlayerFixture, public ::testing::WithParamInterface<Density> {
protected:
    void SetUp() override
    {
        PlayerFixture::SetUp();
        if (HasFatalFailure() || !GetParam().fromFontResolution)
            return;
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"),
                    {QStringLiteral("-display"), xvfb_.display(), QStringLiteral("-root"),
                     QStringLiteral("-f"), QStringLiteral("RESOURCE_MANAGER"), QStringLiteral("8s"),
                     QStringLiteral("-set"), QStringLiteral("RESOURCE_MANAGER"),
                     QStringLiteral("Xft.dpi:\t192\n")});
        ASSERT_TRUE(xprop.waitForFinished(10000) && xprop.exitCode() == 0)
            << "cannot set the X resources: " << xprop.readAllStandardError().toStdString();
    }

    void addEnvironment(QProcessEnvironment& env) override
    {
        // Whatever the developer's own session asks for is left out.
        for (const char* name : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                                 "QT_ENABLE_HIGHDPI_SCALING", "QT_SCALE_FACTOR_ROUNDING_POLICY",
                                 "QT_USE_PHYSICAL_DPI", "QT_FONT_DPI"})
            env.remove(QString::fromLatin1(name));
        if (!GetParam().fromFontResolution && GetParam().factor != 1)
            env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(GetParam().factor));
    }

    // The factor of a density of whole device pixels per window pixel.
    int ratio() const { return int(GetParam().factor); }

    // Window pixels to the server's.
    QPoint device(QPoint p) const { return p * ratio(); }
    QSize device(QSize s) const { return s * ratio(); }
    QRect device(const QRect& r) const { return {device(r.topLeft()), device(r.size())}; }
    QRegion device(const QRegion& r) const
    {
        return QTransform::fromScale(ratio(), ratio()).map(r);
    }
};

} // namespace zelvora::testing
