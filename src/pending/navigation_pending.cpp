// Placeholder for the scene's random sequence until the physics module lands; removed then.
#include <cstdlib>

#include "physics/random.h"

void seedRandom() { std::srand(1); }
int drawRandom() { return std::rand() % 32768; }
void pinRandomSeed(std::uint32_t) {}
void unpinRandomSeed() {}
