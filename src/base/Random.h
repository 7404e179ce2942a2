#pragma once

namespace zelvora {

// The program's one random generator, shared by the end-of-track draw and
// the effects.

// Seeds the generator afresh from the clock.
void Randomize();

// Seeds the generator with `seed`, so that a sequence can be repeated.
void SeedRandom(unsigned seed);

// The next value, uniform in [0, 1).
double Rnd();

} // namespace zelvora
