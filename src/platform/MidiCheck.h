#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

namespace zelvora::platform {

// GStreamer's MIDI parser measures each track by stepping over its events
// until the track ends, and an event it cannot step over (a data byte with
// no running status before it, a system message it does not know, a meta or
// system-exclusive event that runs past its track) leaves it stepping in
// place for good: a core spins for the rest of the session, and the parser's
// thread can be neither stopped nor joined. Damaged MIDI files do just that.
//
// MidiParserTrap walks a standard MIDI file (bare, or in a RIFF RMID
// wrapper) the way that parser does, over the tracks it would measure, and
// tells where it would be caught; nothing when the parser gets through, or
// when the bytes are not a MIDI file at all.
std::optional<QString> MidiParserTrap(const QByteArray& bytes);

// The same for the file at `file` (its bytes as the file system has them),
// read only if it starts as a MIDI file. Touches the file, so it may wait.
std::optional<QString> MidiFileTrap(const QByteArray& file);

} // namespace zelvora::platform
