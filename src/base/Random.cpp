/*
 * Keeps one shared generator behind three calls: seed it from the clock, seed it with a fixed
 * value, or draw a uniform double.
 */
#include "base/Random.h"

#include <chrono>

#include <QRandomGenerator>

namespace zelvora {

namespace {

QRandomGenerator& generator()
{
    // Seed 1 means that draws made before any seeding repeat the same way on every run.
    static QRandomGenerator g(1u);
    return g;
}

} // namespace

void Randomize()
{
    const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    generator().seed(static_cast<quint32>(now ^ (now >> 32)));
}

void SeedRandom(unsigned seed) { generator().seed(seed); }

double Rnd() { return generator().generateDouble(); }

} // namespace zelvora
