/*
 * Turns raw arguments into byte-keeping strings, joins them with spaces, and takes the media path
 * from that text by dropping one pair of enclosing quotes.
 */
#include "base/CommandLine.h"

#include "base/FileNames.h"

namespace zelvora {

QStringList CommandLineArguments(int argc, const char* const* argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << PathFromBytes(argv[i]);
    return arguments;
}

QString CommandLineText(const QStringList& arguments)
{
    return arguments.join(QLatin1Char(' '));
}

QString MediaPathFromCommandLine(const QString& text)
{
    const QChar quote = QLatin1Char('"');
    // The size check keeps a lone quote as it stands, since it both starts and ends the text.
    if (text.size() >= 2 && text.startsWith(quote) && text.endsWith(quote))
        return text.mid(1, text.size() - 2);
    return text;
}

} // namespace zelvora
