// The autopilot's cost per frame for ten planes, in a real world on the headless platform: the
// ten runAutopilot calls of a frame are timed, the simulation step between frames is not. Also
// the 20 000-frame navigation soak, run once, with its counts.
#include <benchmark/benchmark.h>

#include <chrono>

#include "navigation/autopilot.h"
#include "physics/flight_control.h"
#include "physics/random.h"
#include "physics/scene.h"
#include "physics/simulation_step.h"
#include "settings/settings.h"
#include "tests/unit/core/navigation_soak.h"

namespace {

void BM_AutopilotTenPlanesPerFrame(benchmark::State& state) {
  pinRandomSeed(7);
  buildScene(settings.sGravity);
  long plans = 0;
  // The ten steps run where the frame runs them: after lift and damping, before the
  // simulation step.
  for (auto _ : state) {
    updateFlight(60);
    for (int k = 1; k < kPlaneCount; ++k) plans += scene.planes[k].PlaneState == 1;
    const auto start = std::chrono::steady_clock::now();
    for (int k = 1; k < kPlaneCount; ++k) runAutopilot(k);
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    simulationStep();
  }
  state.counters["plans/frame"] = static_cast<double>(plans) / static_cast<double>(state.iterations());
  destroyWorld();
  unpinRandomSeed();
}
BENCHMARK(BM_AutopilotTenPlanesPerFrame)->UseManualTime()->Iterations(20000);

void BM_NavigationSoak20000Frames(benchmark::State& state) {
  for (auto _ : state) {
    pinRandomSeed(11);
    buildScene(settings.sGravity);
    const navigationsoak::SoakResult r = navigationsoak::runSoak(20000, 60);
    state.counters["routes"] = static_cast<double>(r.routesPlanned);
    state.counters["arrivals"] = static_cast<double>(r.destinationsReached);
    state.counters["planes_arrived"] = r.planesThatArrived;
    state.counters["recentres"] = static_cast<double>(r.recentres);
    if (!r.firstProblem.empty()) state.SkipWithError(r.firstProblem.c_str());
    destroyWorld();
    unpinRandomSeed();
  }
}
BENCHMARK(BM_NavigationSoak20000Frames)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
