#pragma once

#include <QString>
#include <QStringList>

namespace zelvora {

// The program's arguments, argv[1] to argv[argc - 1], each kept byte for byte
// (see PathFromBytes): a file named in GBK or Latin-1 must still be found.
QStringList CommandLineArguments(int argc, const char* const* argv);

// The command line as one text: the program's arguments joined by single
// spaces, quotes and all.
QString CommandLineText(const QStringList& arguments);

// The media path a command-line text names. Only a text that both begins and
// ends with a double quote is unquoted; anything else is the path as it stands,
// so an unquoted path keeps every character whatever its extension.
QString MediaPathFromCommandLine(const QString& text);

} // namespace zelvora
