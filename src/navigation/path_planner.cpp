// A* search over the 25 x 25 city grid: a 1-based binary min-heap open list, 8-connected moves
// that never cut the corner of a block, and routes stored goal-first in the plane's record.
#include "navigation/path_planner.h"

#include <cassert>
#include <cstddef>
#include <cstdlib>

#include "physics/scene.h"

Planner planner;

namespace {

constexpr std::int32_t kStraightCost = 10;
constexpr std::int32_t kDiagonalCost = 14;
constexpr std::int32_t kHeuristicScale = 10;

// The eight neighbours in visiting order: ny outer, nx inner, the centre left out. Bit n of a
// neighbour mask stands for neighbour n.
constexpr std::int32_t kNeighbourDx[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
constexpr std::int32_t kNeighbourDy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
constexpr std::int32_t kStepCost[8] = {kDiagonalCost, kStraightCost, kDiagonalCost, kStraightCost,
                                       kStraightCost, kDiagonalCost, kStraightCost, kDiagonalCost};

// For each mask of closed-off neighbours (blocked, or outside the grid), the neighbours a step
// may go to: the free ones, and a diagonal only when both cells beside the step are free too.
struct MoveTable {
  std::uint8_t allowed[256];
  constexpr MoveTable() : allowed() {
    for (unsigned closed = 0; closed < 256; ++closed) {
      unsigned moves = ~closed & 0xFFu;
      // Each diagonal with the two straight neighbours that share a side with both its ends.
      constexpr unsigned kSides[4][3] = {{0, 1, 3}, {2, 1, 4}, {5, 3, 6}, {7, 4, 6}};
      for (const auto& d : kSides)
        if ((closed >> d[1] & 1u) || (closed >> d[2] & 1u)) moves &= ~(1u << d[0]);
      allowed[closed] = static_cast<std::uint8_t>(moves);
    }
  }
};
constexpr MoveTable kMoves;

// The grid is stored x-major as one run of cells, so a neighbour lies a fixed distance away
// from the cell it surrounds. The distances for a cell away from the grid's edge, in visiting
// order:
constexpr std::ptrdiff_t kInnerOffset[8] = {-kGridSize - 1, -1, kGridSize - 1, -kGridSize,
                                            kGridSize,      -kGridSize + 1, 1, kGridSize + 1};

// The same distances for a cell on the edge. There a missing neighbour's distance is 0: the
// cell itself stands in for it (it is closed while it is expanded, so nothing is done to it),
// which lets every neighbour be read without a bounds test. `offGrid` marks those positions.
struct EdgeNeighbourhood {
  std::ptrdiff_t offset[8];
  unsigned offGrid;
};

EdgeNeighbourhood edgeNeighbourhood(std::int32_t cx, std::int32_t cy) {
  const std::ptrdiff_t west = cx > 0 ? -kGridSize : 0, east = cx < kGridSize - 1 ? kGridSize : 0;
  const std::ptrdiff_t south = cy > 0 ? -1 : 0, north = cy < kGridSize - 1 ? 1 : 0;
  return {{west + south, south, east + south, west, east, west + north, north, east + north},
          (west == 0 ? 0x29u : 0u) | (east == 0 ? 0x94u : 0u) | (south == 0 ? 0x07u : 0u) |
              (north == 0 ? 0xE0u : 0u)};
}

// A G above any a search reaches (a route has at most 624 steps of at most 14).
constexpr std::int32_t kBarStep = 1 << 20;

// The neighbours of `here` (whose G is currentG) that a step goes to: not off the grid, not
// blocked, no diagonal past a blocked side cell, and opening or improving the cell. The G a
// step must beat is G + (1 - listState) * kBarStep: above any G for a cell not yet reached
// (whose G is still 0), its own G for an open cell, below 0 for a closed one, so one
// comparison stands for the three tests. All eight are read before any is written: the steps
// of one expansion touch distinct cells and never the current one.
inline unsigned stepsToTake(const GridCell* here, const std::ptrdiff_t* offset, unsigned offGrid,
                            std::int32_t currentG) {
  unsigned closed = offGrid, better = 0;
#pragma GCC unroll 8
  for (int n = 0; n < 8; ++n) {
    const GridCell& next = here[offset[n]];
    const std::int32_t bar = next.G + (1 - next.listState) * kBarStep;
    closed |= static_cast<unsigned>(next.blocked) << n;
    better |= static_cast<unsigned>(currentG + kStepCost[n] < bar) << n;
  }
  return kMoves.allowed[closed] & better;
}

}  // namespace

// Appends at the bottom and sifts up; an entry whose f equals its parent's still moves up,
// so among equal f the newest surfaces first. The new entry is held aside while the parents it
// passes move down one slot each, which places every entry exactly where pairwise swaps would.
void OpenList::push(std::int32_t f, std::int32_t x, std::int32_t y) {
  assert(count_ < kSlots - 1);
  std::size_t i = static_cast<std::size_t>(++count_);
  while (i != 1 && f <= slots_[i / 2].f) {
    slots_[i] = slots_[i / 2];
    i /= 2;
  }
  slots_[i] = {f, x, y};
}

// Drops slot 1 and sifts the last entry down from the root; on a tie the parent moves down,
// and between two children of equal f the right one is taken. The sift runs bottom-up: the
// smaller child of each slot on the way down (the right one on a tie) moves up one level until
// the hole reaches the bottom, then the moving entry climbs back while its parent's f is
// greater. The entries it passes on the way down are exactly those whose f it is >= to, so every
// entry ends where the top-down sift would put it, with one comparison per level instead of two.
// The choice of child is arithmetic rather than a branch: in a search it goes either way with
// no pattern a branch predictor could follow, and a mispredicted branch on each level costs more
// than waiting for the comparison.
void OpenList::pop() {
  if (count_ <= 1) {
    count_ = 0;
    return;
  }
  const HeapEntry moving = slots_[count_];
  const std::size_t n = static_cast<std::size_t>(--count_);
  std::size_t hole = 1, child = 2;
  for (; child < n; child = 2 * hole) {  // both children present
    child += slots_[child + 1].f <= slots_[child].f;
    slots_[hole] = slots_[child];
    hole = child;
  }
  if (child == n) {  // a lone left child at the bottom
    slots_[hole] = slots_[child];
    hole = child;
  }
  while (hole > 1 && slots_[hole / 2].f > moving.f) {
    slots_[hole] = slots_[hole / 2];
    hole /= 2;
  }
  slots_[hole] = moving;
}

namespace {

// The cells whose search fields a search has set, so that its closing reset need not sweep the
// whole grid: every other cell is still clean from the reset before.
GridCell* touched[kGridSize * kGridSize];

// Every search field back to 0; `blocked` stays as construction left it.
void clearSearchFields(GridCell& cell) {
  cell.listState = 0;
  cell.G = 0;
  cell.H = 0;
  cell.F = 0;
  cell.parentX = 0;
  cell.parentY = 0;
}

// The closing reset of a search: the same end state as resetPlanner.
void resetTouchedCells(int touchedCount) {
  planner.openList.clear();
  for (int i = 0; i < touchedCount; ++i) clearSearchFields(*touched[i]);
}

}  // namespace

void resetPlanner() {
  planner.openList.clear();
  for (auto& column : scene.grid) {
    for (GridCell& cell : column) clearSearchFields(cell);
  }
}

// Searches from pathStart to pathEnd on a clean grid (every search that gets past the early
// exits leaves it clean again). The search ends as soon as the goal is opened; the route is the
// goal's parent chain at that moment. A start or goal outside the grid is refused like a blocked
// one, so no caller can make the search touch memory beyond the grid.
void findPath(int k) {
  assert(isPlaneIndex(k));
  // The last search left the open list empty (and its cells clean).
  assert(planner.openList.count() == 0);
  planner.pathFound = false;
  const std::int32_t sx = planner.pathStart.x, sy = planner.pathStart.y;
  const std::int32_t gx = planner.pathEnd.x, gy = planner.pathEnd.y;
  if (sx == gx && sy == gy) return;
  if (!isGridCell(sx, sy) || !isGridCell(gx, gy)) return;
  if (scene.grid[sx][sy].blocked) return;
  if (scene.grid[gx][gy].blocked) return;

  scene.grid[sx][sy].listState = 1;
  touched[0] = &scene.grid[sx][sy];
  int touchedCount = 1;
  planner.openList.push(0, sx, sy);
  const GridCell& goal = scene.grid[gx][gy];

  for (;;) {
    if (planner.openList.count() == 0) {
      resetTouchedCells(touchedCount);
      return;
    }
    const std::int32_t cx = planner.openList.topX(), cy = planner.openList.topY();
    assert(isGridCell(cx, cy));  // only cells inside the grid are ever pushed
    GridCell& current = scene.grid[cx][cy];
    planner.openList.pop();
    // A later entry for a cell that is already closed would be expanded again to no effect: a
    // closed cell's G is final and every free neighbour was opened by its first expansion, so
    // no neighbour can improve and the goal's state is what it was.
    if (current.listState == 2) continue;
    current.listState = 2;

    // The nine positions in order (ny outer, nx inner), leaving out the current cell and every
    // neighbour a step may not or need not go to. Most cells lie away from the edge, where the
    // neighbours are at fixed distances.
    GridCell* const here = &current;
    const std::int32_t currentG = current.G;
    const std::ptrdiff_t* offset = kInnerOffset;
    EdgeNeighbourhood edge;
    unsigned moves;
    if (static_cast<unsigned>(cx - 1) < kGridSize - 2 && static_cast<unsigned>(cy - 1) < kGridSize - 2) {
      moves = stepsToTake(here, kInnerOffset, 0, currentG);
    } else {
      edge = edgeNeighbourhood(cx, cy);
      offset = edge.offset;
      moves = stepsToTake(here, edge.offset, edge.offGrid, currentG);
    }
    for (; moves != 0; moves &= moves - 1) {
      const int n = __builtin_ctz(moves);
      GridCell& next = here[offset[n]];
      const std::int32_t nx = cx + kNeighbourDx[n], ny = cy + kNeighbourDy[n];
      // The move table never lets a step off the grid, where the offset would have named
      // the current cell in the missing neighbour's place.
      assert(isGridCell(nx, ny) && &next == &scene.grid[nx][ny]);
      const std::int32_t g = currentG + kStepCost[n];
      // A cell's H depends on the cell alone, so an improved cell gets the H it already has;
      // only F keeps its first value. Writing both cases the same way spares a branch that
      // goes either way.
      const std::int32_t h = kHeuristicScale * (std::abs(nx - gx) + std::abs(ny - gy));
      const bool opened = next.listState == 0;
      const std::int32_t firstF = next.F;  // read first, so that the choice is a select
      next.F = opened ? g + h : firstF;
      next.G = g;
      next.H = h;
      next.parentX = cx;
      next.parentY = cy;
      next.listState = 1;
      touched[touchedCount] = &next;
      touchedCount += opened;
      assert(touchedCount <= kGridSize * kGridSize);  // each cell is recorded once, when opened
      planner.openList.push(g + h, nx, ny);
    }
    if (goal.listState == 1) break;
  }

  Plane& plane = scene.planes[k];
  plane.PFpathLength = 0;
  plane.pathX[0] = gx;
  plane.pathY[0] = gy;
  plane.PFpathLength = 1;
  std::int32_t x = gx, y = gy;
  for (;;) {
    const GridCell& cell = scene.grid[x][y];
    const std::int32_t px = cell.parentX, py = cell.parentY;
    assert(cell.listState != 0 && isGridCell(px, py));  // every reached cell has a parent
    plane.pathX[plane.PFpathLength] = px;
    plane.pathY[plane.PFpathLength] = py;
    x = px;
    y = py;
    if (x == sx && y == sy) break;
    ++plane.PFpathLength;
    assert(plane.PFpathLength < kGridSize * kGridSize);
  }
  planner.pathFound = true;
  resetTouchedCells(touchedCount);
}
