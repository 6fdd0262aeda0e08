// A* search over the city grid with 8-connected moves; routes go into the plane's record.
// All storage is static: a search allocates nothing.
#pragma once

#include <cstdint>

struct HeapEntry {
  std::int32_t f, x, y;
};

// A 1-based binary min-heap on f. Equal f rises on push; on pop the parent moves down on ties
// and the right child wins a tie between children.
class OpenList {
 public:
  static constexpr int kSlots = 9999;  // slot 0 unused
  OpenList() : count_(0) {}
  void clear() { count_ = 0; }
  int count() const { return count_; }
  std::int32_t topX() const { return slots_[1].x; }
  std::int32_t topY() const { return slots_[1].y; }
  std::int32_t topF() const { return slots_[1].f; }
  void push(std::int32_t f, std::int32_t x, std::int32_t y);
  void pop();

 private:
  std::int32_t count_;
  HeapEntry slots_[kSlots];
};

struct GridPoint {
  std::int32_t x, y;
};

// The planner's request, its answer and its open list; `planner = {}` starts it again.
struct Planner {
  GridPoint pathStart{};
  GridPoint pathEnd{};
  bool pathFound = false;
  OpenList openList;
};
extern Planner planner;

// Plans from pathStart to pathEnd for plane k; sets pathFound and, on success, the route.
void findPath(int k);
// Empties the open list and clears every search field of the grid (never `blocked`).
void resetPlanner();
