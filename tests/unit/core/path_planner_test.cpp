// The grid planner: the open list's tie rules, exact routes on small fixtures, the early exits,
// unreachable goals, and the clean grid every search must leave behind.
#include "navigation/path_planner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "physics/scene.h"
#include "route_check.h"

namespace {

using Cell = std::pair<int, int>;

// Pops every entry and returns the x fields (used as ids) in pop order.
std::vector<int> drain(OpenList& list) {
  std::vector<int> order;
  while (list.count() > 0) {
    order.push_back(list.topX());
    list.pop();
  }
  return order;
}

struct HeapCase {
  const char* name;
  std::vector<HeapEntry> pushes;  // f, id, unused
  std::vector<int> popOrder;
};

TEST(OpenListTest, TieRules) {
  const HeapCase cases[] = {
      // a, b, c of equal f: each push rises to the root; the pop that follows moves the last
      // slot down past its equal child.
      {"equal f rises on push", {{5, 1, 0}, {5, 2, 0}, {5, 3, 0}}, {3, 1, 2}},
      // After popping f 1 the root (f 9) has two children of f 5: the right one (id 3) wins.
      {"right child wins a tie", {{1, 0, 0}, {5, 2, 0}, {5, 3, 0}, {9, 4, 0}}, {0, 3, 2, 4}},
      // After popping f 1 the moved entry (id 2, f 5) equals its left child (id 4, f 5):
      // with >= the parent moves down, so id 4 surfaces first.
      {"parent moves down on a tie", {{1, 0, 0}, {5, 2, 0}, {7, 3, 0}, {5, 4, 0}}, {0, 4, 2, 3}},
  };
  for (const HeapCase& c : cases) {
    SCOPED_TRACE(c.name);
    static OpenList list;
    list.clear();
    for (const HeapEntry& e : c.pushes) list.push(e.f, e.x, e.y);
    EXPECT_EQ(list.count(), static_cast<int>(c.pushes.size()));
    EXPECT_EQ(drain(list), c.popOrder);
  }
}

// The heap written the plain way, with pairwise swaps, as a reference for the exact layout.
struct SwapHeap {
  int count = 0;
  HeapEntry slots[OpenList::kSlots];
  void push(int f, int x, int y) {
    slots[++count] = {f, x, y};
    for (int i = count; i != 1 && slots[i].f <= slots[i / 2].f; i /= 2) std::swap(slots[i], slots[i / 2]);
  }
  void pop() {
    if (count <= 1) {
      count = 0;
      return;
    }
    slots[1] = slots[count--];
    for (int v = 1;;) {
      int u = v;
      if (2 * v + 1 <= count) {
        if (slots[v].f >= slots[2 * v].f) u = 2 * v;
        if (slots[u].f >= slots[2 * v + 1].f) u = 2 * v + 1;
      } else if (2 * v <= count && slots[v].f >= slots[2 * v].f) {
        u = 2 * v;
      }
      if (u == v) break;
      std::swap(slots[u], slots[v]);
      v = u;
    }
  }
};

// Random pushes and pops with many equal f, up to the full 9998 entries: the open list must
// surface exactly the entry the plain swap heap does, every time.
TEST(OpenListTest, MatchesThePlainSwapHeapEntryForEntry) {
  static OpenList list;
  static SwapHeap reference;
  std::mt19937 rng(7);
  for (int round = 0; round < 400; ++round) {
    list.clear();
    reference.count = 0;
    const int spread = 1 + round % 16;  // small spreads give many ties
    const int operations = round == 0 ? 2 * OpenList::kSlots : static_cast<int>(rng() % 400);
    for (int op = 0, id = 0; op < operations; ++op) {
      const bool fill = round == 0 ? op < OpenList::kSlots - 1 : rng() % 3 != 0;
      if (fill && reference.count < OpenList::kSlots - 1) {
        const int f = static_cast<int>(rng() % spread);
        list.push(f, id, -id);
        reference.push(f, id, -id);
        ++id;
      } else {
        list.pop();
        reference.pop();
      }
      ASSERT_EQ(list.count(), reference.count) << "round " << round << " op " << op;
      if (reference.count > 0) {
        ASSERT_EQ(list.topX(), reference.slots[1].x) << "round " << round << " op " << op;
        ASSERT_EQ(list.topY(), reference.slots[1].y);
        ASSERT_EQ(list.topF(), reference.slots[1].f);
      }
    }
  }
  list.clear();
  list.pop();  // popping an empty list leaves it empty
  EXPECT_EQ(list.count(), 0);
}

class PlannerTest : public ::testing::Test {
 protected:
  static constexpr int kPlane = 4;

  void SetUp() override {
    std::memcpy(savedGrid_, scene.grid, sizeof scene.grid);
    resetPlanner();
    for (auto& column : scene.grid)
      for (GridCell& cell : column) cell.blocked = false;
  }
  void TearDown() override {
    resetPlanner();
    std::memcpy(scene.grid, savedGrid_, sizeof scene.grid);
  }

  static void block(const std::vector<Cell>& cells) {
    for (const Cell& c : cells) scene.grid[c.first][c.second].blocked = true;
  }
  static void plan(int k, Cell from, Cell to) {
    planner.pathStart = {from.first, from.second};
    planner.pathEnd = {to.first, to.second};
    findPath(k);
  }
  static std::vector<Cell> storedRoute(int k) {
    std::vector<Cell> route;
    for (int i = 0; i <= scene.planes[k].PFpathLength; ++i) route.emplace_back(scene.planes[k].pathX[i], scene.planes[k].pathY[i]);
    return route;
  }
  // Marks plane k's route fields so that a search that must not touch them can be checked.
  static void markRoute(int k) {
    scene.planes[k].PFpathLength = 7;
    for (int i = 0; i < 16; ++i) scene.planes[k].pathX[i] = scene.planes[k].pathY[i] = 100 + i;
  }
  static void expectRouteMarked(int k) {
    EXPECT_EQ(scene.planes[k].PFpathLength, 7);
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(scene.planes[k].pathX[i], 100 + i);
      EXPECT_EQ(scene.planes[k].pathY[i], 100 + i);
    }
  }
  // Every search field is back to 0, the open list is empty and `blocked` is what the test set.
  static void expectCleanGrid(const std::vector<Cell>& blocked) {
    bool want[kGridSize][kGridSize] = {};
    for (const Cell& c : blocked) want[c.first][c.second] = true;
    EXPECT_EQ(planner.openList.count(), 0);
    for (int x = 0; x < kGridSize; ++x) {
      for (int y = 0; y < kGridSize; ++y) {
        const GridCell& c = scene.grid[x][y];
        ASSERT_TRUE(c.listState == 0 && c.G == 0 && c.H == 0 && c.F == 0 && c.parentX == 0 &&
                    c.parentY == 0)
            << "search field left set at (" << x << "," << y << ")";
        ASSERT_EQ(c.blocked, want[x][y]) << "blocked flag changed at (" << x << "," << y << ")";
      }
    }
  }

 private:
  GridCell savedGrid_[kGridSize][kGridSize];
};

struct RouteCase {
  const char* name;
  std::vector<Cell> blocked;
  Cell start, goal;
  std::vector<Cell> route;  // goal first
};

TEST_F(PlannerTest, StoresTheRouteThisSearchYields) {
  const RouteCase cases[] = {
      {"diagonal first", {}, {0, 0}, {3, 1}, {{3, 1}, {2, 1}, {1, 1}, {0, 0}}},
      {"one straight step", {}, {0, 0}, {1, 0}, {{1, 0}, {0, 0}}},
      {"one diagonal step", {}, {0, 0}, {1, 1}, {{1, 1}, {0, 0}}},
      {"pure diagonal", {}, {0, 0}, {5, 5}, {{5, 5}, {4, 4}, {3, 3}, {2, 2}, {1, 1}, {0, 0}}},
      {"diagonal back to the origin", {}, {3, 3}, {0, 0}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {"corner rule, (1,0) blocked", {{1, 0}}, {0, 0}, {1, 1}, {{1, 1}, {0, 1}, {0, 0}}},
      {"corner rule, (0,1) blocked", {{0, 1}}, {0, 0}, {1, 1}, {{1, 1}, {1, 0}, {0, 0}}},
      {"tie-breaking around (6,6)", {{6, 6}}, {5, 5}, {7, 7}, {{7, 7}, {6, 7}, {5, 7}, {5, 6}, {5, 5}}},
      {"tie-breaking around (6,6), reversed", {{6, 6}}, {7, 7}, {5, 5},
       {{5, 5}, {5, 6}, {5, 7}, {6, 7}, {7, 7}}},
      // An improved cell is pushed with H + its new G, the heuristic is Manhattan x 10 and a
      // diagonal step costs 14: each decides one of these routes (traced through the heap by
      // hand, or checked against an independent model of the search).
      {"improved cell re-pushed", {{1, 1}}, {4, 0}, {0, 1},
       {{0, 1}, {0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
      {"heuristic scale", {{1, 1}, {1, 3}}, {0, 0}, {3, 3},
       {{3, 3}, {3, 2}, {3, 1}, {2, 0}, {1, 0}, {0, 0}}},
      {"diagonal cost", {{0, 2}, {2, 4}, {3, 1}, {3, 5}}, {0, 0}, {3, 6},
       {{3, 6}, {2, 6}, {1, 5}, {1, 4}, {1, 3}, {1, 2}, {1, 1}, {0, 0}}},
      {"along the top edge", {}, {24, 24}, {22, 24}, {{22, 24}, {23, 24}, {24, 24}}},
      {"along the left edge", {}, {0, 2}, {0, 0}, {{0, 0}, {0, 1}, {0, 2}}},
      {"corner to corner", {}, {24, 0}, {0, 24}, {}},  // checked for validity below
      {"hugging the bottom edge past a wall", {{1, 1}, {2, 1}, {3, 1}, {1, 2}}, {0, 0}, {4, 0}, {}},
  };
  int k = 0;
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(c.name);
    k = (k + 1) % kPlaneCount;  // every plane record takes routes the same way
    for (auto& column : scene.grid)
      for (GridCell& cell : column) cell.blocked = false;
    block(c.blocked);
    planner.pathFound = 0;
    plan(k, c.start, c.goal);
    ASSERT_EQ(planner.pathFound, 1);
    if (!c.route.empty()) {
      EXPECT_EQ(scene.planes[k].PFpathLength, static_cast<int>(c.route.size()) - 1);
      EXPECT_EQ(storedRoute(k), c.route);
    }
    EXPECT_EQ(routecheck::routeProblem(k, c.start.first, c.start.second, c.goal.first, c.goal.second), "");
    expectCleanGrid(c.blocked);
  }
}

TEST_F(PlannerTest, EarlyExitsLeaveEverythingAlone) {
  struct Case {
    const char* name;
    Cell start, goal;
  } cases[] = {
      {"start equals goal", {3, 3}, {3, 3}},
      {"start blocked", {10, 10}, {0, 0}},
      {"goal blocked", {0, 0}, {10, 10}},
      // A start or goal beyond the city's edge is refused like a blocked cell.
      {"start left of the grid", {-1, 3}, {0, 0}},
      {"start above the grid", {3, 25}, {0, 0}},
      {"goal right of the grid", {0, 0}, {25, 0}},
      {"goal below the grid", {0, 0}, {0, -1}},
  };
  block({{10, 10}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    markRoute(kPlane);
    planner.pathFound = 1;
    plan(kPlane, c.start, c.goal);
    EXPECT_EQ(planner.pathFound, 0);
    expectRouteMarked(kPlane);
    expectCleanGrid({{10, 10}});
  }
}

TEST_F(PlannerTest, EnclosedGoalFailsCleanlyAndTheNextSearchSucceeds) {
  const std::vector<Cell> walls = {{9, 10}, {11, 10}, {10, 9}, {10, 11}};
  block(walls);
  markRoute(kPlane);
  plan(kPlane, {2, 3}, {10, 10});
  EXPECT_EQ(planner.pathFound, 0);
  expectRouteMarked(kPlane);
  expectCleanGrid(walls);

  plan(kPlane, {2, 3}, {12, 12});
  ASSERT_EQ(planner.pathFound, 1);
  EXPECT_EQ(routecheck::routeProblem(kPlane, 2, 3, 12, 12), "");
  expectCleanGrid(walls);
}

// Cities built the way construction builds them (50 blocks on cells 5..23), some with a sealed
// pocket: a search finds a route exactly when one exists, every route is legal, and the grid is
// clean afterwards.
TEST_F(PlannerTest, RandomCitiesAgreeWithReachability) {
  std::mt19937 rng(12345);
  int found = 0, refused = 0;
  for (int city = 0; city < 60; ++city) {
    std::vector<Cell> blocked;
    for (auto& column : scene.grid)
      for (GridCell& cell : column) cell.blocked = false;
    while (blocked.size() < 50) {
      const int x = 5 + static_cast<int>(rng() % 19), y = 5 + static_cast<int>(rng() % 19);
      if (scene.grid[x][y].blocked) continue;
      scene.grid[x][y].blocked = true;
      blocked.emplace_back(x, y);
    }
    if (city % 3 == 0) {  // seal a ring of cells around (15, 15)
      for (int x = 13; x <= 17; ++x)
        for (int y = 13; y <= 17; ++y)
          if ((x == 13 || x == 17 || y == 13 || y == 17) && !scene.grid[x][y].blocked) {
            scene.grid[x][y].blocked = true;
            blocked.emplace_back(x, y);
          }
    }
    for (int trial = 0; trial < 20; ++trial) {
      const Cell s(static_cast<int>(rng() % 25), static_cast<int>(rng() % 25));
      const Cell g(static_cast<int>(rng() % 25), static_cast<int>(rng() % 25));
      const int k = trial % kPlaneCount;
      plan(k, s, g);
      const bool expected = s != g && routecheck::reachable(s.first, s.second, g.first, g.second);
      ASSERT_EQ(planner.pathFound, expected ? 1 : 0)
          << "city " << city << " (" << s.first << "," << s.second << ")->(" << g.first << ","
          << g.second << ")";
      if (expected) {
        ++found;
        ASSERT_EQ(routecheck::routeProblem(k, s.first, s.second, g.first, g.second), "");
      } else {
        ++refused;
      }
      expectCleanGrid(blocked);
    }
  }
  EXPECT_GT(found, 500);
  EXPECT_GT(refused, 20);
}

// The search written out step by step on a grid of its own, with the plain swap heap: visit
// the nine positions in order, test them in order, expand stale entries again.
struct ModelSearch {
  struct Cell {
    int listState, G, H, F, parentX, parentY;
    bool blocked;
  };
  Cell cells[kGridSize][kGridSize] = {};
  SwapHeap heap;
  std::vector<Cell> route;  // goal first; x and y in parentX and parentY

  bool run(int sx, int sy, int gx, int gy) {
    route.clear();
    if (sx == gx && sy == gy) return false;
    if (cells[sx][sy].blocked || cells[gx][gy].blocked) return false;
    heap.count = 0;
    cells[sx][sy].listState = 1;
    heap.push(0, sx, sy);
    bool found = false;
    while (heap.count > 0) {
      const int cx = heap.slots[1].x, cy = heap.slots[1].y;
      cells[cx][cy].listState = 2;
      heap.pop();
      for (int ny = cy - 1; ny <= cy + 1; ++ny) {
        for (int nx = cx - 1; nx <= cx + 1; ++nx) {
          if (nx < 0 || nx >= kGridSize || ny < 0 || ny >= kGridSize) continue;
          Cell& n = cells[nx][ny];
          if (n.listState == 2 || n.blocked) continue;
          if (nx != cx && ny != cy && (cells[nx][cy].blocked || cells[cx][ny].blocked)) continue;
          const int cost = nx != cx && ny != cy ? 14 : 10;
          const int g = cells[cx][cy].G + cost;
          if (n.listState != 1) {
            n.G = g;
            n.H = 10 * (std::abs(nx - gx) + std::abs(ny - gy));
            n.F = n.G + n.H;
            n.parentX = cx;
            n.parentY = cy;
            heap.push(n.F, nx, ny);
            n.listState = 1;
          } else if (g < n.G) {
            n.G = g;
            n.parentX = cx;
            n.parentY = cy;
            heap.push(n.H + g, nx, ny);
          }
        }
      }
      if (cells[gx][gy].listState == 1) {
        found = true;
        break;
      }
    }
    if (found) {
      route.push_back(Cell{0, 0, 0, 0, gx, gy, false});
      for (int x = gx, y = gy; x != sx || y != sy;) {
        const Cell& c = cells[x][y];
        route.push_back(Cell{0, 0, 0, 0, c.parentX, c.parentY, false});
        x = c.parentX;
        y = c.parentY;
      }
    }
    for (auto& column : cells)
      for (Cell& c : column) c = Cell{0, 0, 0, 0, 0, 0, c.blocked};
    return found;
  }
};

// Cities of every density, blocks anywhere including the edges, and starts and goals anywhere
// (blocked, equal, walled off): the planner stores exactly the route the step-by-step search
// yields, refuses exactly when it does, and leaves the grid clean.
TEST_F(PlannerTest, MatchesTheStepByStepSearchOnRandomCities) {
  static ModelSearch model;
  std::mt19937 rng(2024);
  int found = 0;
  for (int city = 0; city < 4000; ++city) {
    const unsigned density = rng() % 45;  // percent of blocked cells
    std::vector<Cell> blocked;
    for (int x = 0; x < kGridSize; ++x) {
      for (int y = 0; y < kGridSize; ++y) {
        const bool b = rng() % 100 < density;
        scene.grid[x][y].blocked = b;
        model.cells[x][y].blocked = b;
        if (b) blocked.emplace_back(x, y);
      }
    }
    for (int trial = 0; trial < 20; ++trial) {
      const int sx = static_cast<int>(rng() % 25), sy = static_cast<int>(rng() % 25);
      const int gx = static_cast<int>(rng() % 25), gy = static_cast<int>(rng() % 25);
      const int k = trial % kPlaneCount;
      markRoute(k);
      plan(k, {sx, sy}, {gx, gy});
      const bool expected = model.run(sx, sy, gx, gy);
      ASSERT_EQ(planner.pathFound, expected ? 1 : 0)
          << "city " << city << " (" << sx << "," << sy << ")->(" << gx << "," << gy << ")";
      if (expected) {
        ++found;
        std::vector<Cell> want;
        for (const auto& c : model.route) want.emplace_back(c.parentX, c.parentY);
        ASSERT_EQ(storedRoute(k), want)
            << "city " << city << " (" << sx << "," << sy << ")->(" << gx << "," << gy << ")";
      } else {
        expectRouteMarked(k);
      }
      expectCleanGrid(blocked);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
  EXPECT_GT(found, 20000);
}

}  // namespace
