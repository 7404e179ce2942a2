#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// Short media in every format the player opens, made on the spot with
// GStreamer's encoders, so that no test depends on files from elsewhere.
// They are made by gst-launch-1.0 in a process of its own: some muxers and
// encoders keep memory they never free (the RealMedia muxer keeps its whole
// element), which is no fault of the player and would drown a leak check of
// the process that tests it.
namespace zelvora::testmedia {

struct Medium {
    QString name;      // test name: letters and digits only
    QString file;      // absolute path
    qint32 lengthMs;   // what "open" should report
    qint32 toleranceMs;
};

// Runs a gst-launch description whose sink is named "out" (a filesink) until
// it ends, writing `file`. Its words are separated by single spaces and hold
// no quotes. Returns an error text, empty on success.
QString encode(const char* description, const QString& file);

// A Standard MIDI File of four quarter notes at 120 bpm: exactly 2.000 s.
QByteArray midiTune();

// Writes every medium into `folder`. On failure returns nothing and sets
// `error`.
std::vector<Medium> makeAll(const QString& folder, QString* error);

} // namespace zelvora::testmedia
