#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QUrl;

namespace zelvora {

// File names are bytes to the system, and not every name is valid UTF-8: a
// name copied from an old archive or disc may be in GBK or Latin-1. The
// program carries such names in a QString that keeps every byte: the valid
// UTF-8 in it decodes as usual, and each byte that does not belong to valid
// UTF-8 becomes a lone surrogate U+DC80..U+DCFF, which PathBytes turns back
// into that same byte. The reverse holds for every byte string, so a path
// read from the system, a playlist or the command line goes back to the
// system unchanged. A valid UTF-8 name gives the same QString as Qt's own
// decoding, and the same bytes back.
//
// Qt's own decoding (QFile::decodeName, QDir listings, QCoreApplication's
// arguments) replaces such bytes, and its encoding (QFile::encodeName,
// hence QFile, QDir, QFileInfo) does not know the escapes: paths that may
// hold them reach the system through PathBytes and byte-based calls.
QString PathFromBytes(QByteArrayView bytes);
QByteArray PathBytes(const QString& path);

// A path as the user sees it: every byte that is not valid UTF-8 shows as the
// replacement character U+FFFD, so that the name is visibly there, and
// visibly damaged, rather than silently lost.
QString ShownPath(const QString& path);
// The bare file name of `path` (what follows its last separator), shown as
// ShownPath shows it.
QString ShownFileName(const QString& path);

// The local path of a "file:" address, byte for byte: a desktop hands over
// names that are not UTF-8 percent-encoded, and QUrl::toLocalFile would
// replace them. Empty for any other address.
QString PathFromUrl(const QUrl& url);

// The "file:" address of an absolute path, made from the path's own bytes,
// percent-encoded: PathFromUrl gives the same path back.
QString FileUrl(const QString& absolutePath);

} // namespace zelvora
