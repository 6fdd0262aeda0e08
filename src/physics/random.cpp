// The scene's pseudo-random sequence: a rand/srand-style linear congruential generator
// (the classic 214013 / 2531011 recurrence, 15-bit results), seeded with the time in seconds.
#include "physics/random.h"

#include <ctime>

namespace {

std::uint32_t state;        // the generator's state; seedRandom sets it
bool seedPinned = false;    // tests fix the sequence through pinRandomSeed
std::uint32_t pinnedSeed;

}  // namespace

void seedRandom() {
  state = seedPinned ? pinnedSeed : static_cast<std::uint32_t>(std::time(nullptr));
}

int drawRandom() {
  state = state * 214013u + 2531011u;
  return static_cast<int>((state >> 16) & 0x7FFFu);
}

void pinRandomSeed(std::uint32_t seed) {
  seedPinned = true;
  pinnedSeed = seed;
}

void unpinRandomSeed() { seedPinned = false; }
