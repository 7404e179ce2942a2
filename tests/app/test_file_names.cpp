// File names as the system's bytes: what decodes as usual, what is kept as an
// escape, what the user is shown, and that every byte string comes back.
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QUrl>

#include "base/FileNames.h"

using namespace zelvora;

namespace {

// bytes is the name as the system stores it. shown is what ShownPath must give, with one
// replacement character for each byte that does not decode, as the Gbk case's four bytes giving
// kFour show.
struct Name {
    const char* what;
    QByteArray bytes;
    QString shown;
};

class FileName : public ::testing::TestWithParam<Name> {};

TEST_P(FileName, ComesBackByteForByteAndShowsWhatCannotBeDecodedAsReplaced)
{
    const QString path = PathFromBytes(GetParam().bytes);
    // Comparing hex with spaces makes a failure print the bytes one by one instead of raw text.
    EXPECT_EQ(PathBytes(path).toHex(' '), GetParam().bytes.toHex(' '));
    EXPECT_EQ(ShownPath(path), GetParam().shown);
}

const QString kFour(4, QChar(0xFFFD));

// The NulInside case builds its array with an explicit length of 3, since a bare literal would end
// at the NUL. The two zero-width no-break space cases check that such a character is kept in the
// shown text, not dropped.
INSTANTIATE_TEST_SUITE_P(
    Table, FileName,
    ::testing::Values(
        Name{"Empty", "", ""},
        Name{"Ascii", "/m/a song.mp3", "/m/a song.mp3"},
        Name{"Utf8Chinese", "/\xe9\x9f\xb3\xe4\xb9\x90/\xe6\xad\x8c.mp3", "/音乐/歌.mp3"},
        Name{"BeyondTheBasicPlane", "/m/\xf0\x9f\x8e\xb5.mp3", "/m/🎵.mp3"},
        Name{"Gbk", "/m/\xb3\xa4\xb8\xe8.mp3", "/m/" + kFour + ".mp3"},
        Name{"Latin1", "/m/caf\xe9.mp3", "/m/caf\uFFFD.mp3"},
        Name{"CutShortSequence", "/m/\xe6\xad.mp3", "/m/\uFFFD\uFFFD.mp3"},
        Name{"Overlong", "\xc0\xaf", "\uFFFD\uFFFD"},
        Name{"EncodedSurrogate", "\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},
        Name{"PastTheLastCodePoint", "\xf4\x90\x80\x80", kFour},
        Name{"EscapeAfterAPair", "\xf0\x9f\x8e\xb5\xff", "🎵\uFFFD"},
        Name{"EncodedEscapeIsText", "\xed\xb2\x80", "\uFFFD\uFFFD\uFFFD"},
        Name{"LeadingZeroWidthNoBreakSpace", "\xef\xbb\xbf/a", QChar(0xFEFF) + QString("/a")},
        Name{"ZeroWidthNoBreakSpaceAfterAnEscape", "\xff\xef\xbb\xbf", QString::fromUtf16(u"\uFFFD\uFEFF")},
        Name{"NulInside", QByteArray("a\0\xff", 3), QString::fromUtf16(u"a\0\uFFFD", 3)}),
    [](const ::testing::TestParamInfo<Name>& info) { return std::string(info.param.what); });

TEST(FileNames, ValidUtf8DecodesAsQtDoes)
{
    const QByteArray name = "/音乐/周末 歌单/第一首 🎵.mp3";
    // For valid UTF-8 both directions match Qt's own conversion, so the escape handling touches
    // only bytes that fail to decode.
    EXPECT_EQ(PathFromBytes(name), QString::fromUtf8(name));
    EXPECT_EQ(PathBytes(QString::fromUtf8(name)), name);
}

TEST(FileNames, EveryByteStringComesBack)
{
    // All 256 single bytes come first; streaming b names the failing byte.
    for (int b = 0; b < 256; ++b) {
        const QByteArray one(1, char(b));
        ASSERT_EQ(PathBytes(PathFromBytes(one)), one) << b;
    }
    // The fixed seed 15 gives the same 2000 strings on every run, so a failure repeats. Lengths
    // run from 1 to 23, since the upper bound is exclusive.
    QRandomGenerator random(15);
    for (int round = 0; round < 2000; ++round) {
        QByteArray bytes(random.bounded(1, 24), Qt::Uninitialized);
        for (char& c : bytes) // weighted towards the bytes of multi-byte sequences
            c = char(random.bounded(2) ? random.bounded(0x80, 0x100) : random.bounded(0x100));
        ASSERT_EQ(PathBytes(PathFromBytes(bytes)).toHex(), bytes.toHex());
    }
}

TEST(FileNames, LocalAddressesGiveTheirPathsByteForByte)
{
    struct Case {
        const char* address;
        QByteArray path;
    };
    // Percent escapes become the raw bytes they name, and %25 becomes a literal percent sign. A
    // host becomes a leading //, and a non-file scheme gives an empty path.
    const Case cases[] = {
        {"file:///m/a%20song.mp3", "/m/a song.mp3"},
        {"file:///m/%E6%AD%8C.mp3", "/m/\xe6\xad\x8c.mp3"},
        {"file:///m/%B3%A4%B8%E8.mp3", "/m/\xb3\xa4\xb8\xe8.mp3"},
        {"file:///m/100%25.mp3", "/m/100%.mp3"},
        {"file://server/share/a.mp3", "//server/share/a.mp3"},
        {"https://example.com/a.mp3", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(PathBytes(PathFromUrl(QUrl::fromEncoded(c.address))).toHex(' '), c.path.toHex(' '));
    }
}

// The address carries the path's own bytes, so that a desktop given it finds
// the same file, whatever its name holds.
TEST(FileNames, FileUrlsGiveTheirPathsBack)
{
    struct Case {
        QByteArray path;
        const char* address;
    };
    // FileUrl must escape %, # and ? as %25, %23 and %3F, or they would read as an escape, a
    // fragment or a query. The round trip below then checks that the address gives the same bytes
    // back.
    const Case cases[] = {
        {"/m/a song.mp3", "file:///m/a%20song.mp3"},
        {"/m/\xe6\xad\x8c.mp3", "file:///m/%E6%AD%8C.mp3"},
        {"/m/\xb3\xa4\xb8\xe8.mp3", "file:///m/%B3%A4%B8%E8.mp3"},
        {"/m/100%#?.mp3", "file:///m/100%25%23%3F.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const QString url = FileUrl(PathFromBytes(c.path));
        EXPECT_EQ(url, QString::fromLatin1(c.address));
        EXPECT_EQ(PathBytes(PathFromUrl(QUrl(url))).toHex(' '), c.path.toHex(' '));
    }
}

} // namespace
