#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

namespace zelvora::platform {

// GStreamer's RealMedia demuxer pulls the file in pieces as long as its
// chunk headers say; among the data packets a piece is the "average packet
// size" of the properties chunk. A file whose data comes without a readable
// properties chunk before it (or with one that gives 0) has the demuxer pull
// nothing at the same place again and again: its thread spins, and keeps
// every empty piece it pulled, some hundred megabytes a second, until the
// pipeline is torn down; the memory stays with the process for good.
//
// RealMediaDemuxerTrap replays the demuxer's reading of a RealMedia file
// (chunk headers, the jump to the index and back, the first data packets)
// without decoding anything, and tells where it would be caught; nothing
// when it gets to the data with pieces to pull, when it would stop on its
// own, or when the bytes are not a RealMedia file at all.
std::optional<QString> RealMediaDemuxerTrap(const QByteArray& bytes);

// The same for the file at `file` (its bytes as the file system has them),
// read only if it starts as a RealMedia file, and then only the parts the
// demuxer would read before the data. Touches the file, so it may wait.
std::optional<QString> RealMediaFileTrap(const QByteArray& file);

} // namespace zelvora::platform
