// The grid planner against Boost.Graph's astar_search on the same 8-connected city grid (same
// step costs, Manhattan x 10 heuristic and corner rule): typical searches between random free
// cells, and the worst case of an enclosed goal that makes both explore every reachable cell.
#include <benchmark/benchmark.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>
#include <boost/property_map/property_map.hpp>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "navigation/path_planner.h"
#include "physics/scene.h"

namespace {

using Cell = std::pair<int, int>;

constexpr int kCellCount = kGridSize * kGridSize;
constexpr int kPlane = 1;

int vertexOf(int x, int y) { return x * kGridSize + y; }

// Marks 50 tower blocks the way construction does (cells 5..23 on both axes) and, when asked,
// walls in (10, 10) on its four sides.
void buildCity(unsigned seed, bool encloseGoal) {
  std::mt19937 rng(seed);
  for (auto& column : scene.grid)
    for (GridCell& cell : column) cell = GridCell{};
  int placed = 0;
  while (placed < kBlockCount) {
    const int x = static_cast<int>(rng() % 24), y = static_cast<int>(rng() % 24);
    if (scene.grid[x][y].blocked || x <= 4 || y <= 4) continue;
    scene.grid[x][y].blocked = true;
    ++placed;
  }
  if (encloseGoal) {
    scene.grid[10][10].blocked = false;
    for (const Cell& c : {Cell{9, 10}, Cell{11, 10}, Cell{10, 9}, Cell{10, 11}}) scene.grid[c.first][c.second].blocked = true;
  }
  resetPlanner();
}

// Pairs of distinct free cells, start and goal drawn uniformly over the whole grid.
std::vector<std::pair<Cell, Cell>> randomQueries(unsigned seed, int count) {
  std::mt19937 rng(seed);
  std::vector<std::pair<Cell, Cell>> queries;
  while (static_cast<int>(queries.size()) < count) {
    const Cell s(static_cast<int>(rng() % 25), static_cast<int>(rng() % 25));
    const Cell g(static_cast<int>(rng() % 25), static_cast<int>(rng() % 25));
    if (s == g || scene.grid[s.first][s.second].blocked || scene.grid[g.first][g.second].blocked) continue;
    queries.emplace_back(s, g);
  }
  return queries;
}

// The same city as a Boost graph: an edge for every move the planner may take, weighted 10 or
// 14, with the corner rule applied when the edges are made.
using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                    boost::property<boost::edge_weight_t, int>>;
using Vertex = boost::graph_traits<Graph>::vertex_descriptor;

Graph cityGraph() {
  Graph g(kCellCount);
  for (int x = 0; x < kGridSize; ++x) {
    for (int y = 0; y < kGridSize; ++y) {
      if (scene.grid[x][y].blocked) continue;
      for (int ny = y - 1; ny <= y + 1; ++ny) {
        for (int nx = x - 1; nx <= x + 1; ++nx) {
          if (nx < 0 || nx >= kGridSize || ny < 0 || ny >= kGridSize) continue;
          if ((nx == x && ny == y) || scene.grid[nx][ny].blocked) continue;
          const bool diagonal = nx != x && ny != y;
          if (diagonal && (scene.grid[nx][y].blocked || scene.grid[x][ny].blocked)) continue;
          boost::add_edge(vertexOf(x, y), vertexOf(nx, ny), diagonal ? 14 : 10, g);
        }
      }
    }
  }
  return g;
}

struct ManhattanTimesTen : boost::astar_heuristic<Graph, int> {
  explicit ManhattanTimesTen(int goal) : gx(goal / kGridSize), gy(goal % kGridSize) {}
  int operator()(Vertex v) const {
    const int x = static_cast<int>(v) / kGridSize, y = static_cast<int>(v) % kGridSize;
    return 10 * (std::abs(x - gx) + std::abs(y - gy));
  }
  int gx, gy;
};

struct GoalReached {};

// Boost's documented way to end a search early: throw from the visitor at the goal. It throws
// when the goal is first discovered (put on the open list), the moment our search stops too.
struct StopAtGoal : boost::default_astar_visitor {
  explicit StopAtGoal(Vertex goal) : goal(goal) {}
  void discover_vertex(Vertex v, const Graph&) const {
    if (v == goal) throw GoalReached{};
  }
  Vertex goal;
};

// Preallocated property storage so that Boost pays only for its own search.
struct BoostMaps {
  std::vector<Vertex> predecessor = std::vector<Vertex>(kCellCount);
  std::vector<int> distance = std::vector<int>(kCellCount);
  std::vector<int> cost = std::vector<int>(kCellCount);
  std::vector<boost::default_color_type> color = std::vector<boost::default_color_type>(kCellCount);
};

bool boostSearch(const Graph& g, BoostMaps& maps, Cell from, Cell to) {
  const Vertex s = vertexOf(from.first, from.second), goal = vertexOf(to.first, to.second);
  const auto index = boost::get(boost::vertex_index, g);
  try {
    boost::astar_search(
        g, s, ManhattanTimesTen(static_cast<int>(goal)), StopAtGoal(goal),
        boost::make_iterator_property_map(maps.predecessor.begin(), index),
        boost::make_iterator_property_map(maps.cost.begin(), index),
        boost::make_iterator_property_map(maps.distance.begin(), index), boost::get(boost::edge_weight, g),
        index, boost::make_iterator_property_map(maps.color.begin(), index), std::less<int>(),
        std::plus<int>(), INT_MAX, 0);
  } catch (const GoalReached&) {
    return true;
  }
  return false;
}

bool ourSearch(Cell from, Cell to) {
  planner.pathStart = {from.first, from.second};
  planner.pathEnd = {to.first, to.second};
  findPath(kPlane);
  return planner.pathFound == 1;
}

// Both searches must agree on which goals are reachable before their times mean anything.
bool agree(const Graph& g, BoostMaps& maps, const std::vector<std::pair<Cell, Cell>>& queries) {
  for (const auto& q : queries) {
    if (ourSearch(q.first, q.second) != boostSearch(g, maps, q.first, q.second)) {
      std::fprintf(stderr, "planner and Boost disagree on (%d,%d)->(%d,%d)\n", q.first.first,
                   q.first.second, q.second.first, q.second.second);
      return false;
    }
  }
  return true;
}

constexpr int kQueryCount = 512;

void BM_TypicalOurs(benchmark::State& state) {
  buildCity(static_cast<unsigned>(state.range(0)), false);
  const auto queries = randomQueries(99, kQueryCount);
  std::size_t i = 0;
  int found = 0;
  for (auto _ : state) {
    const auto& q = queries[i++ % queries.size()];
    found += ourSearch(q.first, q.second);
  }
  benchmark::DoNotOptimize(found);
  state.counters["found%"] = 100.0 * found / static_cast<double>(state.iterations());
}

void BM_TypicalBoost(benchmark::State& state) {
  buildCity(static_cast<unsigned>(state.range(0)), false);
  const auto queries = randomQueries(99, kQueryCount);
  const Graph g = cityGraph();
  BoostMaps maps;
  if (!agree(g, maps, queries)) {
    state.SkipWithError("results differ");
    return;
  }
  std::size_t i = 0;
  int found = 0;
  for (auto _ : state) {
    const auto& q = queries[i++ % queries.size()];
    found += boostSearch(g, maps, q.first, q.second);
  }
  benchmark::DoNotOptimize(found);
  state.counters["found%"] = 100.0 * found / static_cast<double>(state.iterations());
}

void BM_EnclosedGoalOurs(benchmark::State& state) {
  buildCity(static_cast<unsigned>(state.range(0)), true);
  for (auto _ : state) {
    if (ourSearch({0, 0}, {10, 10})) state.SkipWithError("the enclosed goal was reached");
  }
}

void BM_EnclosedGoalBoost(benchmark::State& state) {
  buildCity(static_cast<unsigned>(state.range(0)), true);
  const Graph g = cityGraph();
  BoostMaps maps;
  for (auto _ : state) {
    if (boostSearch(g, maps, {0, 0}, {10, 10})) state.SkipWithError("the enclosed goal was reached");
  }
}

// The worst case again, from 64 different starts in turn. Every start still explores all it can
// reach, but the searches differ, as they do in the program; repeating one identical search
// lets the branch predictor learn its whole sequence of decisions, which no real search gets.
std::vector<Cell> enclosedStarts() {
  std::mt19937 rng(5);
  std::vector<Cell> starts;
  while (starts.size() < 64) {
    const Cell s(static_cast<int>(rng() % 25), static_cast<int>(rng() % 25));
    if (!scene.grid[s.first][s.second].blocked && s != Cell{10, 10}) starts.push_back(s);
  }
  return starts;
}

void BM_EnclosedGoalManyStartsOurs(benchmark::State& state) {
  buildCity(static_cast<unsigned>(state.range(0)), true);
  const auto starts = enclosedStarts();
  std::size_t i = 0;
  for (auto _ : state) {
    if (ourSearch(starts[i++ % starts.size()], {10, 10})) state.SkipWithError("the enclosed goal was reached");
  }
}

void BM_EnclosedGoalManyStartsBoost(benchmark::State& state) {
  buildCity(static_cast<unsigned>(state.range(0)), true);
  const auto starts = enclosedStarts();
  const Graph g = cityGraph();
  BoostMaps maps;
  std::size_t i = 0;
  for (auto _ : state) {
    if (boostSearch(g, maps, starts[i++ % starts.size()], {10, 10})) state.SkipWithError("the enclosed goal was reached");
  }
}

// The fastest of the repetitions (--benchmark_repetitions=N) is the least disturbed by other work
// on a shared machine.
double fastest(const std::vector<double>& v) {
  double m = v.empty() ? 0.0 : v[0];
  for (double x : v) m = x < m ? x : m;
  return m;
}

// Three different cities; the argument is the city's seed.
BENCHMARK(BM_TypicalOurs)->Arg(1)->Arg(2)->Arg(3)->ComputeStatistics("min", fastest);
BENCHMARK(BM_TypicalBoost)->Arg(1)->Arg(2)->Arg(3)->ComputeStatistics("min", fastest);
BENCHMARK(BM_EnclosedGoalOurs)->Arg(1)->Arg(2)->Arg(3)->ComputeStatistics("min", fastest);
BENCHMARK(BM_EnclosedGoalBoost)->Arg(1)->Arg(2)->Arg(3)->ComputeStatistics("min", fastest);
BENCHMARK(BM_EnclosedGoalManyStartsOurs)->Arg(1)->Arg(2)->Arg(3)->ComputeStatistics("min", fastest);
BENCHMARK(BM_EnclosedGoalManyStartsBoost)->Arg(1)->Arg(2)->Arg(3)->ComputeStatistics("min", fastest);

}  // namespace

BENCHMARK_MAIN();
