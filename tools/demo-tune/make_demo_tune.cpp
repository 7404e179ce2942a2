// Writes the player's demo medium: a short tune of our own as a Standard
// MIDI File (format 0). Usage: make_demo_tune OUTPUT.mid
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <algorithm>
#include <iterator>
#include <vector>

namespace {

constexpr int kTicksPerQuarter = 480;

struct Event {
    std::uint32_t tick;
    std::vector<std::uint8_t> bytes;
};

// Writes a MIDI variable-length number: 7-bit groups, high group first, bit 7 set on every byte
// but the last. For 480 it writes 0x83 0x60.
void putVarLen(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    std::uint8_t buf[4];
    int n = 0;
    // Groups are gathered low first; the reverse loop below puts them in file order.
    buf[n++] = v & 0x7F;
    while ((v >>= 7) != 0)
        buf[n++] = 0x80 | (v & 0x7F);
    while (n > 0)
        out.push_back(buf[--n]);
}

// Big-endian, as the file's header and chunk lengths need.
void putBE(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back((v >> (8 * i)) & 0xFF);
}

// A note: channel, key, start and length in eighths, velocity.
struct Note {
    int channel, key;
    double start, eighths;
    int velocity;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_demo_tune OUTPUT.mid\n";
        return 2;
    }

    // Melody on a celesta over a soft string pad: eight bars in F major, 3/4.
    const int melody[] = {65, 69, 72, 74, 72, 69, 70, 74, 77, 76, 74, 72,
                          69, 72, 77, 79, 77, 74, 72, 70, 69, 67, 65, 65};
    const double lengths[] = {2, 2, 2, 3, 1, 2, 2, 2, 2, 3, 1, 2,
                              2, 2, 2, 3, 1, 2, 2, 2, 2, 2, 2, 2};
    const int chords[][3] = {{53, 57, 60}, {50, 53, 58}, {48, 52, 55}, {53, 57, 60},
                             {50, 53, 57}, {46, 50, 53}, {48, 52, 55}, {41, 53, 57}};

    std::vector<Note> notes;
    double t = 0;
    for (std::size_t i = 0; i < std::size(melody); ++i) {
        // Each note sounds for nine tenths of its written length, so repeated keys are re-struck.
        notes.push_back({0, melody[i], t, lengths[i] * 0.9, 96});
        t += lengths[i];
    }
    // A 3/4 bar is six eighths; each chord starts at bar * 6 and is held the whole bar. The
    // melody's lengths also sum to 48 eighths, eight bars.
    for (int bar = 0; bar < 8; ++bar)
        for (int k : chords[bar])
            notes.push_back({1, k, bar * 6.0, 6.0, 52});
    notes.push_back({0, 77, 48, 5, 80}); // closing note, held

    std::vector<Event> events;
    // 240 ticks per eighth, rounded to the nearest tick; 1.8 eighths gives 432.
    const auto tick = [](double eighths) {
        return static_cast<std::uint32_t>(eighths * kTicksPerQuarter / 2 + 0.5);
    };
    events.push_back({0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}}); // 120 bpm
    events.push_back({0, {0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08}}); // 3/4
    events.push_back({0, {0xC0, 8}});  // celesta
    events.push_back({0, {0xC1, 48}}); // string ensemble
    events.push_back({0, {0xB1, 7, 70}});
    for (const Note& n : notes) {
        events.push_back({tick(n.start), {std::uint8_t(0x90 | n.channel), std::uint8_t(n.key),
                                          std::uint8_t(n.velocity)}});
        events.push_back({tick(n.start + n.eighths),
                          {std::uint8_t(0x80 | n.channel), std::uint8_t(n.key), 0}});
    }
    // Stable, so events on the same tick keep their push order: setup events stay first, and a
    // chord key's note-off stays ahead of the same key's note-on in the next bar.
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.tick < b.tick; });

    std::vector<std::uint8_t> track;
    std::uint32_t last = 0;
    for (const Event& e : events) {
        // Events are stored as delta times; sorting keeps each one non-negative.
        putVarLen(track, e.tick - last);
        last = e.tick;
        track.insert(track.end(), e.bytes.begin(), e.bytes.end());
    }
    // Every track must end with the end-of-track meta event.
    putVarLen(track, 0);
    track.insert(track.end(), {0xFF, 0x2F, 0x00});

    std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd'};
    putBE(file, 6, 4);
    putBE(file, 0, 2); // format 0
    putBE(file, 1, 2); // one track
    putBE(file, kTicksPerQuarter, 2);
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    // The length counts only the track's bytes, not its eight-byte chunk header.
    putBE(file, static_cast<std::uint32_t>(track.size()), 4);
    file.insert(file.end(), track.begin(), track.end());

    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    // Returns 1 if the file could not be opened or written.
    return out ? 0 : 1;
}
