// Shared checks for planner tests: a stored route is a chain of free, adjacent cells that
// never cuts the corner of a block, and a reachability reference that obeys the same moves.
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>

#include "physics/scene.h"

namespace routecheck {

inline bool inside(int x, int y) { return x >= 0 && x < kGridSize && y >= 0 && y < kGridSize; }

// Empty when plane k's stored route runs from (sx, sy) at index PFpathLength to (gx, gy) at
// index 0 through free cells, each a straight or corner-respecting diagonal step from the last.
inline std::string routeProblem(int k, int sx, int sy, int gx, int gy) {
  const Plane& p = scene.planes[k];
  std::ostringstream out;
  const int n = p.PFpathLength;
  if (n < 1 || n >= kGridSize * kGridSize) {
    out << "length " << n;
    return out.str();
  }
  if (p.pathX[0] != gx || p.pathY[0] != gy) out << "ends at (" << p.pathX[0] << "," << p.pathY[0] << ") ";
  if (p.pathX[n] != sx || p.pathY[n] != sy) out << "starts at (" << p.pathX[n] << "," << p.pathY[n] << ") ";
  for (int i = 0; i <= n; ++i) {
    const int x = p.pathX[i], y = p.pathY[i];
    if (!inside(x, y)) {
      out << "cell " << i << " outside the grid ";
      continue;
    }
    if (scene.grid[x][y].blocked) out << "cell " << i << " blocked ";
    if (i == 0) continue;
    const int px = p.pathX[i - 1], py = p.pathY[i - 1];
    const int dx = std::abs(x - px), dy = std::abs(y - py);
    if (dx > 1 || dy > 1 || (dx == 0 && dy == 0)) out << "step " << i << " not adjacent ";
    else if (dx == 1 && dy == 1 && inside(px, py) && (scene.grid[px][y].blocked || scene.grid[x][py].blocked))
      out << "step " << i << " cuts a corner ";
  }
  return out.str();
}

// Whether (gx, gy) can be reached from (sx, sy) with the planner's moves (breadth-first).
inline bool reachable(int sx, int sy, int gx, int gy) {
  if (scene.grid[sx][sy].blocked || scene.grid[gx][gy].blocked) return false;
  bool seen[kGridSize][kGridSize] = {};
  int queue[kGridSize * kGridSize][2];
  int head = 0, tail = 0;
  seen[sx][sy] = true;
  queue[tail][0] = sx;
  queue[tail++][1] = sy;
  while (head < tail) {
    const int cx = queue[head][0], cy = queue[head++][1];
    if (cx == gx && cy == gy) return true;
    for (int ny = cy - 1; ny <= cy + 1; ++ny) {
      for (int nx = cx - 1; nx <= cx + 1; ++nx) {
        if (!inside(nx, ny) || seen[nx][ny] || scene.grid[nx][ny].blocked) continue;
        if (nx != cx && ny != cy && (scene.grid[nx][cy].blocked || scene.grid[cx][ny].blocked)) continue;
        seen[nx][ny] = true;
        queue[tail][0] = nx;
        queue[tail++][1] = ny;
      }
    }
  }
  return false;
}

}  // namespace routecheck
