// All ten autopilots flying for a few thousand frames of the real frame order: every stored route
// is legal, planes keep arriving, nothing goes NaN. VANTOREL_SOAK_FRAMES sets a longer run
// (bench-navigation_soak runs the 20 000-frame one).
#include <gtest/gtest.h>

#include <cstdlib>

#include "navigation_soak.h"
#include "scene_fixture.h"

namespace {

class NavigationSoakTest : public scenefixture::SceneTest {};

TEST_F(NavigationSoakTest, TenAutopilotsKeepFlyingLegalRoutes) {
  const char* env = std::getenv("VANTOREL_SOAK_FRAMES");
  const long frames = env ? std::atol(env) : 3000;
  // A speed factor of 16, as at 60 frames per second.
  const navigationsoak::SoakResult r = navigationsoak::runSoak(frames, physicstest::kFrameRate);
  EXPECT_EQ(r.firstProblem, "");
  EXPECT_EQ(r.frames, frames);
  EXPECT_GE(r.routesPlanned, 10);
  EXPECT_GE(r.planesThatArrived, 5) << r.destinationsReached << " destinations reached";
  RecordProperty("destinations_reached", static_cast<int>(r.destinationsReached));
  std::printf("%ld frames: %ld routes planned, %ld destinations reached by %d planes, %ld re-centres\n",
              r.frames, r.routesPlanned, r.destinationsReached, r.planesThatArrived, r.recentres);
}

}  // namespace
