#pragma once

// Damaged media made on purpose: a good medium, a seed, and out comes the
// same medium with a few of the faults files pick up in the wild (bits
// flipped, runs of noise, holes of zeros, a cut end, spans doubled or lost)
// or a header field set to a value no muxer writes (a chunk that claims
// gigabytes, a count of zero). The same original and seed always give the
// same bytes, so any finding can be made again from the two.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace zelvora::mutants {

// A field of a container's headers that a demuxer trusts: a chunk or
// object size, a count, a rate, a frame header.
struct Field {
    enum class Kind {
        Size, // a length or count: set to 0, the largest value, or off by a lot
        Code, // bits that select something (a frame header, a codec's setup)
    };
    qsizetype offset = 0;
    int width = 4; // bytes: 1, 2, 4 or 8
    bool bigEndian = false;
    Kind kind = Kind::Size;
    QString name; // e.g. "RIFF/LIST/strh.length"
};

// The fields of `bytes` worth corrupting, found by walking the container
// `format` names ("wav", "avi", "mp3", "wma", "wmv", "rm", "mid", "dat") as
// far as it is intact. Empty when nothing is recognised.
std::vector<Field> headerFields(const QByteArray& bytes, const QString& format);

struct Mutant {
    QByteArray bytes;
    // What was done, with offsets, e.g. "field RIFF.size@4 LE32 36036->0xffffffff".
    QString description;
    // The first operation's name, for grouping: flip, noise, zeros, truncate,
    // duplicate, remove, field.
    QString operation;
};

// `original` damaged from `seed`: mostly one operation, sometimes two or three.
Mutant mutate(const QByteArray& original, const QString& format, std::uint32_t seed);

} // namespace zelvora::mutants
