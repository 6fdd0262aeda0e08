// Puts a stuck plane back upright at the centre of the nearest clear cell.
#include "navigation/plane_rescue.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>

#include <ode/ode.h>

#include "physics/scene.h"
#include "physics/simulation_step.h"

namespace {

// Another plane's fuselage this close to a cell's centre (planar) makes the cell not clear:
// far enough that the two can't touch once the plane has sunk to its hover height.
constexpr float kClearance = 30.0f;

float centreOf(int index) { return static_cast<float>(index * kCellSize + kCellSize / 2); }

int clampedCell(float coordinate) {
  const float cell = std::floor(coordinate / kCellSize);
  if (!(cell > 0.0f)) return 0;  // NaN too
  return cell >= kGridSize - 1 ? kGridSize - 1 : static_cast<int>(cell);
}

bool otherFuselageNear(int k, float x, float y) {
  for (int other = 0; other < kPlaneCount; ++other) {
    if (other == k) continue;
    const dReal* p = dBodyGetPosition(scene.planes[other].fuselageBody);
    if (std::hypot(p[0] - x, p[1] - y) < kClearance) return true;
  }
  return false;
}

}  // namespace

void putPlaneBack(int k) {
  assert(isPlaneIndex(k));
  const dReal* p = dBodyGetPosition(scene.planes[k].fuselageBody);
  const int cx = clampedCell(p[0]), cy = clampedCell(p[1]);
  bool placed = false;
  int firstX = -1, firstY = -1;
  for (int ring = 0; ring < kGridSize; ++ring) {
    for (int x = std::max(0, cx - ring); x <= std::min(kGridSize - 1, cx + ring); ++x) {
      for (int y = std::max(0, cy - ring); y <= std::min(kGridSize - 1, cy + ring); ++y) {
        if (std::max(std::abs(x - cx), std::abs(y - cy)) != ring) continue;  // inner rings done
        if (scene.grid[x][y].blocked || otherFuselageNear(k, centreOf(x), centreOf(y))) continue;
        if (firstX < 0) firstX = x, firstY = y;
        placePlane(k, centreOf(x), centreOf(y));
        placed = true;
        if (!planeTouchesAnything(k)) return;
      }
    }
  }
  if (placed) placePlane(k, centreOf(firstX), centreOf(firstY));
}
