#include "TestMedia.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include <initializer_list>

namespace zelvora::testmedia {

namespace {

// Two seconds of everything: 100 buffers of 882 samples at 44.1 kHz, and 50
// frames at 25 per second.
constexpr char kTone[] =
    "audiotestsrc num-buffers=100 samplesperbuffer=882 freq=440 "
    "! audio/x-raw,rate=44100,channels=2 ! audioconvert";
constexpr char kPicture[] =
    "videotestsrc num-buffers=50 pattern=smpte "
    "! video/x-raw,width=352,height=288,framerate=25/1 ! videoconvert";

struct Recipe {
    const char* name;
    const char* file;
    QString description;
    qint32 lengthMs;
    qint32 toleranceMs;
};

QString withTone(const char* rest) { return QString::fromLatin1(kTone) + " ! " + rest; }

std::vector<Recipe> recipes()
{
    const QString tone = QString::fromLatin1(kTone);
    const QString picture = QString::fromLatin1(kPicture);
    return {
        {"Wav", "tone.wav", withTone("wavenc ! filesink name=out"), 2000, 20},
        // A Xing header, as MP3 encoders write.
        {"Mp3", "tone.mp3", withTone("lamemp3enc ! xingmux ! filesink name=out"), 2000, 120},
        // No header at all: the length has to come from the bit rate.
        {"Mp3NoHeader", "bare.mp3",
         withTone("lamemp3enc target=bitrate cbr=true bitrate=128 ! filesink name=out"), 2000,
         120},
        {"Wma", "tone.wma", withTone("avenc_wmav2 ! asfmux ! filesink name=out"), 2000, 60},
        {"Avi", "clip.avi",
         picture + " ! jpegenc ! avimux name=m ! filesink name=out " + tone + " ! m.", 2000, 60},
        // Packets big enough for a whole frame: with smaller ones this muxer
        // writes an index that points into the middle of frames.
        {"Wmv", "clip.wmv",
         picture + " ! avenc_wmv2 ! asfmux packet-size=65536 name=m ! filesink name=out "
             + tone + " ! avenc_wmav2 ! m.",
         2000, 60},
        // Just such a broken index: seeking in it ends the medium at once.
        {"WmvBadIndex", "badindex.wmv",
         picture + " ! avenc_wmv2 ! asfmux name=m ! filesink name=out " + tone
             + " ! avenc_wmav2 ! m.",
         2000, 60},
        // MPEG-1 video and layer II audio in a program stream, as on a video
        // CD. The demuxer starts such streams 0.47 s into its timeline and
        // guesses their length short: 1.41 s for these 2 s.
        {"Dat", "clip.dat",
         picture + " ! mpeg2enc format=1 ! mpegpsmux name=m ! filesink name=out " + tone
             + " ! avenc_mp2 ! m.",
         1410, 60},
        // Audio-only RealMedia: its demuxer cannot seek in it.
        {"Rm", "tone.rm", withTone("avenc_ac3 ! avmux_rm ! filesink name=out"), 2000, 60},
    };
}

void putBE(QByteArray& out, quint32 v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void putVarLen(QByteArray& out, quint32 v)
{
    char buf[5];
    int n = 0;
    buf[n++] = static_cast<char>(v & 0x7F);
    while ((v >>= 7) != 0)
        buf[n++] = static_cast<char>(0x80 | (v & 0x7F));
    while (n > 0)
        out.append(buf[--n]);
}

} // namespace

QString encode(const char* description, const QString& file)
{
    // gst-launch joins its arguments, each escaped as one word, into the
    // description; the file's name goes in as a word of its own, so that no
    // character in it is read as syntax.
    QStringList words = QString::fromUtf8(description).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const qsizetype out = words.indexOf(QStringLiteral("name=out"));
    if (out < 0)
        return QStringLiteral("no element named out");
    words.insert(out + 1, QStringLiteral("location=") + file);

    QProcess launch;
    launch.setProcessChannelMode(QProcess::SeparateChannels);
    launch.start(QStringLiteral("gst-launch-1.0"), QStringList{QStringLiteral("-q")} + words);
    if (!launch.waitForStarted(10000))
        return QStringLiteral("cannot start gst-launch-1.0: ") + launch.errorString();
    if (!launch.waitForFinished(60000)) {
        launch.kill();
        launch.waitForFinished(5000);
        return QStringLiteral("timed out");
    }
    if (launch.exitStatus() == QProcess::NormalExit && launch.exitCode() == 0 && QFile::exists(file))
        return {};
    const QString said = QString::fromLocal8Bit(launch.readAllStandardError()).trimmed();
    return said.isEmpty() ? QStringLiteral("gst-launch-1.0 failed (exit %1)").arg(launch.exitCode())
                          : said;
}

QByteArray midiTune()
{
    constexpr quint32 kTicks = 480; // per quarter note; at 120 bpm a quarter is 0.5 s
    QByteArray track;
    const auto event = [&track](quint32 delta, std::initializer_list<quint8> bytes) {
        putVarLen(track, delta);
        for (quint8 b : bytes)
            track.append(static_cast<char>(b));
    };
    event(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}); // 500000 us a quarter
    event(0, {0xC0, 0});                             // piano
    for (quint8 key : {60, 64, 67, 72}) {
        event(0, {0x90, key, 96});
        event(kTicks, {0x80, key, 0});
    }
    event(0, {0xFF, 0x2F, 0x00}); // the end: 4 quarters, 2.000 s

    QByteArray file("MThd");
    putBE(file, 6, 4);
    putBE(file, 0, 2); // format 0
    putBE(file, 1, 2); // one track
    putBE(file, kTicks, 2);
    file.append("MTrk");
    putBE(file, static_cast<quint32>(track.size()), 4);
    file.append(track);
    return file;
}

std::vector<Medium> makeAll(const QString& folder, QString* error)
{
    std::vector<Medium> media;
    for (const Recipe& r : recipes()) {
        const QString file = QDir(folder).filePath(QString::fromLatin1(r.file));
        const QString e = encode(r.description.toUtf8().constData(), file);
        if (!e.isEmpty()) {
            *error = QStringLiteral("%1: %2").arg(QString::fromLatin1(r.name), e);
            return {};
        }
        media.push_back({QString::fromLatin1(r.name), file, r.lengthMs, r.toleranceMs});
    }
    const QString mid = QDir(folder).filePath(QStringLiteral("tune.mid"));
    QFile out(mid);
    if (!out.open(QIODevice::WriteOnly) || out.write(midiTune()) < 0) {
        *error = QStringLiteral("cannot write %1").arg(mid);
        return {};
    }
    out.close();
    media.push_back({QStringLiteral("Mid"), mid, 2000, 20});
    return media;
}

} // namespace zelvora::testmedia
