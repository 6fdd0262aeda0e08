// The scene's pseudo-random sequence: rand/srand-style, seeded with the time in seconds.
// Construction and the autopilot draw from it in a fixed order; tests may pin the seed.
#pragma once

#include <cstdint>

// Seeds the generator with the current time in seconds, or with the pinned seed while one is set.
void seedRandom();
// The next draw, 0..32767.
int drawRandom();
// Test hook: while pinned, seedRandom() seeds with this value instead of the time.
void pinRandomSeed(std::uint32_t seed);
void unpinRandomSeed();
