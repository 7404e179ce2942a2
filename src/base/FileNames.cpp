#include "base/FileNames.h"

#include <QDir>

#include <QStringDecoder>
#include <QUrl>

namespace zelvora {

namespace {

constexpr char16_t kFirstEscape = 0xDC80;
constexpr char16_t kLastEscape = 0xDCFF;
constexpr QChar kReplacement(0xFFFD);

// The length of the well-formed UTF-8 sequence at the start of `s`, or 0 when
// its first byte does not begin one. Overlong forms, encoded surrogates and
// values past U+10FFFF are not well formed, as in the Unicode standard's
// table of well-formed byte sequences.
qsizetype sequenceLength(const unsigned char* s, qsizetype n)
{
    const unsigned char c = s[0];
    if (c < 0x80)
        return 1;
    qsizetype length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0)
            low = 0xA0;
        else if (c == 0xED)
            high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0)
            low = 0x90;
        else if (c == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (n < length || s[1] < low || s[1] > high)
        return 0;
    for (qsizetype i = 2; i < length; ++i) {
        if (s[i] < 0x80 || s[i] > 0xBF)
            return 0;
    }
    return length;
}

bool isEscape(QChar c) { return c.unicode() >= kFirstEscape && c.unicode() <= kLastEscape; }

// Whether the character at `i` is a low surrogate with no high one before it.
bool loneLowSurrogate(QStringView s, qsizetype i)
{
    return s[i].isLowSurrogate() && (i == 0 || !s[i - 1].isHighSurrogate());
}

// Valid UTF-8 as it stands. QString::fromUtf8 would drop a leading U+FEFF,
// which in a file name is three bytes of the name.
QString fromUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless
                                                     | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

} // namespace

QString PathFromBytes(QByteArrayView bytes)
{
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    QString path;
    qsizetype run = 0; // where the current stretch of valid UTF-8 began
    qsizetype i = 0;
    while (i < n) {
        const qsizetype length = sequenceLength(s + i, n - i);
        if (length > 0) {
            i += length;
            continue;
        }
        if (run == 0 && path.isNull())
            path.reserve(n);
        path += fromUtf8(bytes.sliced(run, i - run));
        path += QChar(char16_t(0xDC00 + s[i]));
        run = ++i;
    }
    if (run == 0)
        return fromUtf8(bytes);
    path += fromUtf8(bytes.sliced(run));
    return path;
}

QByteArray PathBytes(const QString& path)
{
    const QStringView s(path);
    QByteArray bytes;
    qsizetype run = 0; // where the current stretch of ordinary text began
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (!isEscape(s[i]) || !loneLowSurrogate(s, i))
            continue;
        if (run == 0 && bytes.isNull())
            bytes.reserve(s.size() * 3);
        bytes += s.sliced(run, i - run).toUtf8();
        bytes += char(s[i].unicode() - 0xDC00);
        run = i + 1;
    }
    if (run == 0)
        return path.toUtf8();
    bytes += s.sliced(run).toUtf8();
    return bytes;
}

QString ShownPath(const QString& path)
{
    QString shown = path;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QChar c = shown[i];
        if (!c.isSurrogate())
            continue;
        if (c.isHighSurrogate() && i + 1 < shown.size() && shown[i + 1].isLowSurrogate()) {
            ++i; // a pair: one character beyond the basic plane
            continue;
        }
        shown[i] = kReplacement;
    }
    return shown;
}

QString ShownFileName(const QString& path)
{
    return ShownPath(path.mid(path.lastIndexOf(QDir::separator()) + 1));
}

QString PathFromUrl(const QUrl& url)
{
    if (!url.isLocalFile())
        return {};
    // The encoded path keeps what does not decode as UTF-8 percent-encoded.
    QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    // A host names a share, written the way QUrl::toLocalFile writes it.
    const QString host = url.host(QUrl::FullyDecoded);
    if (!host.isEmpty() && bytes.startsWith('/'))
        return QStringLiteral("//") + host + PathFromBytes(bytes);
    return PathFromBytes(bytes);
}

QString FileUrl(const QString& absolutePath)
{
    return QStringLiteral("file://")
        + QString::fromLatin1(PathBytes(absolutePath).toPercentEncoding("/"));
}

} // namespace zelvora
