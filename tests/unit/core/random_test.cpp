// The scene's generator: the rand/srand recurrence, 15-bit draws, and a pinned seed that
// reproduces a sequence without changing how production seeds it.
#include "physics/random.h"

#include <ctime>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::vector<int> drawMany(int n) {
  std::vector<int> draws;
  for (int i = 0; i < n; ++i) draws.push_back(drawRandom());
  return draws;
}

TEST(RandomTest, FollowsTheClassicRecurrence) {
  // The well-known first draws of this recurrence after seeding with 1.
  pinRandomSeed(1);
  seedRandom();
  EXPECT_EQ(drawMany(5), (std::vector<int>{41, 18467, 6334, 26500, 19169}));
  unpinRandomSeed();
}

TEST(RandomTest, DrawsStayWithinFifteenBits) {
  pinRandomSeed(0xFFFFFFFFu);
  seedRandom();
  int highest = 0;
  for (int v : drawMany(100000)) {
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 32767);
    if (v > highest) highest = v;
  }
  EXPECT_GT(highest, 32000);
  unpinRandomSeed();
}

TEST(RandomTest, PinnedSeedRestartsTheSequenceOnEverySeeding) {
  pinRandomSeed(777);
  seedRandom();
  const std::vector<int> first = drawMany(20);
  seedRandom();
  EXPECT_EQ(drawMany(20), first);
  unpinRandomSeed();
}

TEST(RandomTest, UnpinnedSeedingUsesTheTimeInSeconds) {
  // The clock may tick between the two readings, so accept either second.
  const std::time_t before = std::time(nullptr);
  seedRandom();
  const std::vector<int> actual = drawMany(8);
  const std::time_t after = std::time(nullptr);
  bool matched = false;
  for (std::time_t t = before; t <= after && !matched; ++t) {
    pinRandomSeed(static_cast<std::uint32_t>(t));
    seedRandom();
    matched = drawMany(8) == actual;
    unpinRandomSeed();
  }
  EXPECT_TRUE(matched);
}

}  // namespace
