/*
 * Joins arguments with single spaces and turns a command line into a media path by stripping one
 * pair of enclosing double quotes.
 */
#include "app/CommandLine.h"

namespace zelvora {

QString CommandLineText(const QStringList& arguments)
{
    return arguments.join(QLatin1Char(' '));
}

QString MediaPathFromCommandLine(const QString& text)
{
    const QChar quote = QLatin1Char('"');
    // "a b.mp3" in quotes gives a b.mp3; a lone quote character has size 1 and comes back
    // unchanged.
    if (text.size() >= 2 && text.startsWith(quote) && text.endsWith(quote))
        return text.mid(1, text.size() - 2);
    return text;
}

} // namespace zelvora
