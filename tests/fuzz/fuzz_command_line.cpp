// libFuzzer target for the command-line rule: whatever arguments a file
// manager or a shell hands over, whatever their bytes, the text is the
// arguments joined by spaces with every byte kept, and the media path is that
// text with one pair of enclosing quotes removed, every other character kept.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/CommandLine.h"
#include "base/FileNames.h"

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_command_line: %s\n", what);
    std::abort();
}

void checkMediaPath(const QString& text)
{
    const QString path = zelvora::MediaPathFromCommandLine(text);
    const QChar quote = QLatin1Char('"');
    const bool quoted = text.size() >= 2 && text.front() == quote && text.back() == quote;
    if (quoted) {
        if (quote + path + quote != text)
            fail("a quoted text lost more or other than its two enclosing quotes");
    } else if (path != text) {
        fail("a text that is not quoted at both ends was changed");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    // Arguments reach the program as C strings, so a NUL byte ends one.
    QList<QByteArray> pieces;
    if (!bytes.isEmpty())
        pieces = bytes.split('\0');
    std::vector<const char*> argv = {"zelvora-player"};
    for (const QByteArray& piece : pieces)
        argv.push_back(piece.constData());
    const QStringList arguments = zelvora::CommandLineArguments(int(argv.size()), argv.data());
    const QString text = zelvora::CommandLineText(arguments);
    // Whatever their bytes, the text gives them back, one space between each
    // two arguments.
    if (zelvora::PathBytes(text) != pieces.join(' '))
        fail("the text does not give the arguments' own bytes back");

    qsizetype length = 0;
    for (const QString& argument : arguments)
        length += argument.size();
    if (!arguments.isEmpty())
        length += arguments.size() - 1;
    if (text.size() != length)
        fail("the text is not the arguments with one space between each two");
    if (!arguments.isEmpty() && (!text.startsWith(arguments.front()) || !text.endsWith(arguments.back())))
        fail("the text does not begin with the first argument and end with the last");
    bool spaceInside = false;
    for (const QString& argument : arguments)
        spaceInside = spaceInside || argument.contains(QLatin1Char(' '));
    if (!arguments.isEmpty() && !spaceInside && text.split(QLatin1Char(' ')) != arguments)
        fail("splitting the text at its spaces does not give the arguments back");

    checkMediaPath(text);
    // The same bytes as UTF-16, so that lone surrogates and any QChar at all
    // reach the rule too.
    QString units(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(units.data(), data, size / 2 * 2);
    checkMediaPath(units);
    return 0;
}
