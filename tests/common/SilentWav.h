#pragma once

// A WAV of silence, small however long: 8-bit mono at 8 kHz. For tests that
// need a track's length, not its sound.
#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <QString>

namespace zelvora::testing {

inline bool WriteSilentWav(const QString& path, int seconds)
{
    const quint32 rate = 8000, data = rate * quint32(seconds);
    QByteArray wav;
    QDataStream out(&wav, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + data);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << rate << rate << quint16(1) << quint16(8);
    out.writeRawData("data", 4);
    out << data;
    wav += QByteArray(qsizetype(data), char(128));
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(wav) == wav.size();
}

} // namespace zelvora::testing
