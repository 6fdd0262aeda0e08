// A* search over the 25 x 25 city grid: a 1-based binary min-heap open list, 8-connected moves
// that never cut the corner of a block, and routes stored goal-first in the plane's record.
#include "navigation/path_planner.h"

#include <cassert>
#include <cstdlib>

#include "physics/scene.h"

GridPoint pathStart;
GridPoint pathEnd;
std::uint8_t pathFound;
OpenList openList;

namespace {

constexpr std::int32_t kStraightCost = 10;
constexpr std::int32_t kDiagonalCost = 14;
constexpr std::int32_t kHeuristicScale = 10;

bool insideGrid(std::int32_t x, std::int32_t y) {
  return x >= 0 && x < kGridSize && y >= 0 && y < kGridSize;
}

}  // namespace

// Appends at the bottom and sifts up; an entry whose f equals its parent's still moves up,
// so among equal f the newest surfaces first.
void OpenList::push(std::int32_t f, std::int32_t x, std::int32_t y) {
  assert(count_ < kSlots - 1);
  ++count_;
  slots_[count_] = {f, x, y};
  int i = count_;
  while (i != 1) {
    HeapEntry& child = slots_[i];
    HeapEntry& parent = slots_[i / 2];
    if (child.f > parent.f) break;
    const HeapEntry held = child;
    child = parent;
    parent = held;
    i /= 2;
  }
}

// Drops slot 1 and sifts the last entry down from the root; on a tie the parent moves down,
// and between two children of equal f the right one is taken.
void OpenList::pop() {
  if (count_ <= 1) {
    count_ = 0;
    return;
  }
  slots_[1] = slots_[count_];
  --count_;
  int v = 1;
  for (;;) {
    int u = v;
    if (2 * v + 1 <= count_) {
      if (slots_[v].f >= slots_[2 * v].f) u = 2 * v;
      if (slots_[u].f >= slots_[2 * v + 1].f) u = 2 * v + 1;
    } else if (2 * v <= count_) {
      if (slots_[v].f >= slots_[2 * v].f) u = 2 * v;
    }
    if (u == v) break;
    const HeapEntry held = slots_[v];
    slots_[v] = slots_[u];
    slots_[u] = held;
    v = u;
  }
}

void resetPlanner() {
  openList.clear();
  for (auto& column : grid) {
    for (GridCell& cell : column) {
      cell.listState = 0;
      cell.G = 0;
      cell.H = 0;
      cell.F = 0;
      cell.parentX = 0;
      cell.parentY = 0;
    }
  }
}

// Searches from pathStart to pathEnd on a clean grid (every search that gets past the early
// exits leaves it clean again). The search ends as soon as the goal is opened; the route is the
// goal's parent chain at that moment. A start or goal outside the grid is refused like a blocked
// one, so no caller can make the search touch memory beyond the grid.
void findPath(int k) {
  assert(k >= 0 && k < kPlaneCount);
  pathFound = 0;
  const std::int32_t sx = pathStart.x, sy = pathStart.y;
  const std::int32_t gx = pathEnd.x, gy = pathEnd.y;
  if (sx == gx && sy == gy) return;
  if (!insideGrid(sx, sy) || !insideGrid(gx, gy)) return;
  if (grid[sx][sy].blocked) return;
  if (grid[gx][gy].blocked) return;

  grid[sx][sy].listState = 1;
  openList.push(0, sx, sy);

  for (;;) {
    if (openList.count() == 0) {
      resetPlanner();
      return;
    }
    const std::int32_t cx = openList.topX(), cy = openList.topY();
    GridCell& current = grid[cx][cy];
    current.listState = 2;
    openList.pop();

    for (std::int32_t ny = cy - 1; ny <= cy + 1; ++ny) {
      for (std::int32_t nx = cx - 1; nx <= cx + 1; ++nx) {
        if (!insideGrid(nx, ny)) continue;
        GridCell& next = grid[nx][ny];
        if (next.listState == 2) continue;
        if (next.blocked) continue;
        const bool diagonal = nx != cx && ny != cy;
        if (diagonal && (grid[nx][cy].blocked || grid[cx][ny].blocked)) continue;
        const std::int32_t cost = diagonal ? kDiagonalCost : kStraightCost;
        if (next.listState != 1) {
          next.G = current.G + cost;
          next.H = kHeuristicScale * (std::abs(nx - gx) + std::abs(ny - gy));
          next.F = next.G + next.H;
          next.parentX = cx;
          next.parentY = cy;
          openList.push(next.F, nx, ny);
          next.listState = 1;
        } else {
          const std::int32_t g = current.G + cost;
          if (g < next.G) {
            next.G = g;
            next.parentX = cx;
            next.parentY = cy;
            openList.push(next.H + g, nx, ny);
          }
        }
      }
    }
    if (grid[gx][gy].listState == 1) break;
  }

  Plane& plane = planes[k];
  plane.PFpathLength = 0;
  plane.pathX[0] = gx;
  plane.pathY[0] = gy;
  plane.PFpathLength = 1;
  std::int32_t x = gx, y = gy;
  for (;;) {
    const GridCell& cell = grid[x][y];
    const std::int32_t px = cell.parentX, py = cell.parentY;
    plane.pathX[plane.PFpathLength] = px;
    plane.pathY[plane.PFpathLength] = py;
    x = px;
    y = py;
    if (x == sx && y == sy) break;
    ++plane.PFpathLength;
    assert(plane.PFpathLength < kGridSize * kGridSize);
  }
  pathFound = 1;
  resetPlanner();
}
