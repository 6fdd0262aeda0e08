// The long soak: 20 000 frames of flight update and step at 60 frames per second with no
// input. Checks that no pose or velocity becomes NaN, that every plane's tail sphere settles
// into a band around desiredZ and stays there, and that the heap does not grow. Prints what it
// found and exits with 1 if a check fails. Usage: bench-physics_soak [frames] [seed]
#include <malloc.h>
#include <time.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "city_probes.h"
#include "physics/flight_control.h"
#include "physics/random.h"
#include "physics/scene.h"
#include "physics/simulation_step.h"
#include "settings/settings.h"

namespace {

using cityprobes::nonFiniteBodies;
using cityprobes::residentKilobytes;

constexpr int kSettleFrames = 5000;  // from the start height 11.25 down to 5 takes ~4000
constexpr float kBand = 0.25f;       // allowed distance of a settled tail sphere from desiredZ





double seconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 20000;
  const std::uint32_t seed =
      argc > 2 ? static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 20240611u;
  if (frames <= kSettleFrames) {
    std::fprintf(stderr, "need more than %d frames\n", kSettleFrames);
    return 2;
  }
  pinRandomSeed(seed);
  buildScene(settings.sGravity);

  float low[kPlaneCount], high[kPlaneCount];
  for (int k = 0; k < kPlaneCount; ++k) low[k] = 1e30f, high[k] = -1e30f;
  int firstBadFrame = -1;
  std::size_t heapAtSettle = 0;
  long rssAtSettle = 0;
  const double start = seconds();
  for (int frame = 0; frame < frames; ++frame) {
    updateFlight(60);
    simulationStep();
    if (firstBadFrame < 0 && nonFiniteBodies() > 0) firstBadFrame = frame;
    if (frame == kSettleFrames) {
      rssAtSettle = residentKilobytes();  // first, so its one-time stdio set-up is not counted
      heapAtSettle = mallinfo2().uordblks;
    }
    if (frame < kSettleFrames) continue;
    for (int k = 0; k < kPlaneCount; ++k) {
      const float z = dBodyGetPosition(scene.planes[k].tailBody)[2];
      low[k] = std::fmin(low[k], z);  // a NaN is caught by the finiteness check
      high[k] = std::fmax(high[k], z);
    }
  }
  const double elapsed = seconds() - start;
  const std::size_t heapAtEnd = mallinfo2().uordblks;
  const long rssAtEnd = residentKilobytes();

  bool ok = firstBadFrame < 0;
  std::printf("%d frames at fpsNow 60, seed %u: %.1f s, %.1f us per frame\n", frames, seed,
              elapsed, 1e6 * elapsed / frames);
  std::printf("non-finite pose or velocity: %s\n", ok ? "never" : "yes");
  if (!ok) std::printf("  first at frame %d\n", firstBadFrame);
  std::printf("tail sphere height after frame %d (desiredZ %.2f, band +-%.2f):\n", kSettleFrames,
              tuning.desiredZ, kBand);
  for (int k = 0; k < kPlaneCount; ++k) {
    const bool inBand = low[k] >= tuning.desiredZ - kBand && high[k] <= tuning.desiredZ + kBand;
    ok = ok && inBand;
    std::printf("  plane %2d: %.4f .. %.4f %s\n", k, low[k], high[k], inBand ? "" : "OUT OF BAND");
  }
  const bool heapFlat = heapAtEnd <= heapAtSettle + 16 * 1024;
  ok = ok && heapFlat;
  std::printf("heap in use: %zu bytes at frame %d, %zu at the end %s\n", heapAtSettle,
              kSettleFrames, heapAtEnd, heapFlat ? "" : "GREW");
  std::printf("resident set: %ld kB at frame %d, %ld kB at the end\n", rssAtSettle, kSettleFrames,
              rssAtEnd);
  std::printf("%s\n", ok ? "PASS" : "FAIL");
  destroyWorld();
  return ok ? 0 : 1;
}
