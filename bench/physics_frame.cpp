// Cost of one physics frame (updateFlight + simulationStep) of the full city against a bare
// quick-step of the same world whose minimal near callback makes the same contacts. Every
// timed frame starts from the same snapshot, so both see the same poses and the same contacts.
// Prints the ratio of the medians at the end (target: 1.10 or less).
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "city_probes.h"
#include "navigation/autopilot.h"
#include "navigation/city_step.h"
#include "navigation/plane_rescue.h"
#include "physics/flight_control.h"
#include "physics/random.h"
#include "physics/scene.h"
#include "physics/simulation_step.h"
#include "settings/settings.h"

namespace {

using cityprobes::allBodies;
using cityprobes::threadSeconds;

struct BodyState {
  dBodyID body;
  dVector3 position;
  dQuaternion orientation;
  dVector3 linear, angular;
  bool enabled;
};

// World states to measure (no autopilot flying): just after the start (crates falling, planes dropping toward the
// hover height) and long after it (everything settled, the planes hovering).
const int kWarmFrames[] = {100, 6000};
constexpr float kFrameRate = 60;  // the measured rate the forces are scaled for
std::map<int, std::vector<BodyState>> snapshots;
// The city with every autopilot flying, after this many frames at 30 frames per second: its
// bodies and its plane records (routes, states, the autopilot's counts).
constexpr int kFlyingFrames = 6000;
std::vector<BodyState> flyingBodies;
Plane flyingPlanes[kPlaneCount];


std::vector<BodyState> takeSnapshot() {
  std::vector<BodyState> states;
  for (dBodyID b : allBodies()) {
    BodyState s;
    s.body = b;
    dCopyVector3(s.position, dBodyGetPosition(b));
    const dReal* q = dBodyGetQuaternion(b);
    for (int i = 0; i < 4; ++i) s.orientation[i] = q[i];
    dCopyVector3(s.linear, dBodyGetLinearVel(b));
    dCopyVector3(s.angular, dBodyGetAngularVel(b));
    s.enabled = dBodyIsEnabled(b) != 0;
    states.push_back(s);
  }
  return states;
}

// Puts every body back; re-enabling also restarts a body's idle count, as it would be for a
// body that moved in the previous frame.
void restore(const std::vector<BodyState>& states) {
  for (const BodyState& s : states) {
    dBodySetPosition(s.body, s.position[0], s.position[1], s.position[2]);
    dBodySetQuaternion(s.body, s.orientation);
    dBodySetLinearVel(s.body, s.linear[0], s.linear[1], s.linear[2]);
    dBodySetAngularVel(s.body, s.angular[0], s.angular[1], s.angular[2]);
    dBodySetForce(s.body, 0, 0, 0);
    dBodySetTorque(s.body, 0, 0, 0);
    if (s.enabled) dBodyEnable(s.body);
    else dBodyDisable(s.body);
  }
}

int bareContacts;  // contacts the bare callback made in its last collide

// The least a near callback can do to make the same contacts: skip hinged pairs, collide, and
// attach a contact joint with the same surface to each point.
void bareNearCallback(void*, dGeomID o1, dGeomID o2) {
  dBodyID b1 = dGeomGetBody(o1), b2 = dGeomGetBody(o2);
  if (b1 && b2 && dAreConnectedExcluding(b1, b2, dJointTypeContact)) return;
  dContact contact[8];
  const int n = dCollide(o1, o2, 8, &contact[0].geom, sizeof(dContact));
  for (int i = 0; i < n; ++i) {
    contact[i].surface.mode = dContactBounce | dContactSoftCFM;
    contact[i].surface.mu = 3.40282347e38f;
    contact[i].surface.mu2 = 0;
    contact[i].surface.bounce = 0.1f;
    contact[i].surface.bounce_vel = 0.1f;
    contact[i].surface.soft_cfm = 0.01f;
    dJointAttach(dJointCreateContact(scene.world, scene.contactGroup, &contact[i]), b1, b2);
  }
  bareContacts += n;
}

// Contact joints that touch at least one body (those between two static geoms have none).
int contactsOnBodies() {
  std::set<dJointID> seen;
  for (dBodyID b : allBodies())
    for (int i = 0; i < dBodyGetNumJoints(b); ++i) {
      dJointID j = dBodyGetJoint(b, i);
      if (dJointGetType(j) == dJointTypeContact) seen.insert(j);
    }
  return static_cast<int>(seen.size());
}

void countContacts(benchmark::State& state, const std::vector<BodyState>& snap) {
  restore(snap);
  dSpaceCollide(scene.space, nullptr, nearCallback);
  state.counters["contacts_full"] = contactsOnBodies();
  dJointGroupEmpty(scene.contactGroup);
  restore(snap);
  bareContacts = 0;
  dSpaceCollide(scene.space, nullptr, bareNearCallback);
  state.counters["contacts_bare"] = contactsOnBodies();
  state.counters["contacts_bare_all"] = bareContacts;
  dJointGroupEmpty(scene.contactGroup);
}

void BM_FullFrame(benchmark::State& state) {
  const auto& snap = snapshots[static_cast<int>(state.range(0))];
  countContacts(state, snap);
  for (auto _ : state) {
    state.PauseTiming();
    restore(snap);
    state.ResumeTiming();
    updateFlight(kFrameRate);
    simulationStep();
  }
}

void BM_BareFrame(benchmark::State& state) {
  const auto& snap = snapshots[static_cast<int>(state.range(0))];
  countContacts(state, snap);
  for (auto _ : state) {
    state.PauseTiming();
    restore(snap);
    state.ResumeTiming();
    dSpaceCollide(scene.space, nullptr, bareNearCallback);
    dWorldQuickStep(scene.world, 0.05f);
    dJointGroupEmpty(scene.contactGroup);
  }
}


double median(std::vector<double>& samples) {
  std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
  return samples[samples.size() / 2];
}

// Full and bare frames in turn from the same snapshot, each timed on the thread's CPU clock,
// so both meet the same machine load; the ratio is that of the per-frame medians.
void BM_FullVsBareInterleaved(benchmark::State& state) {
  const auto& snap = snapshots[static_cast<int>(state.range(0))];
  std::vector<double> full, bare;
  for (auto _ : state) {
    restore(snap);
    double t0 = threadSeconds();
    updateFlight(kFrameRate);
    simulationStep();
    double t1 = threadSeconds();
    restore(snap);
    double t2 = threadSeconds();
    dSpaceCollide(scene.space, nullptr, bareNearCallback);
    dWorldQuickStep(scene.world, 0.05f);
    dJointGroupEmpty(scene.contactGroup);
    double t3 = threadSeconds();
    full.push_back(t1 - t0);
    bare.push_back(t3 - t2);
  }
  const double fullMedian = median(full), bareMedian = median(bare);
  state.counters["full_us"] = 1e6 * fullMedian;
  state.counters["bare_us"] = 1e6 * bareMedian;
  state.counters["ratio"] = fullMedian / bareMedian;
}

void restoreFlying() {
  restore(flyingBodies);
  std::copy(std::begin(flyingPlanes), std::end(flyingPlanes), std::begin(scene.planes));
}

// The frame's physics as the show runs it with every autopilot flying, with and without the
// help for stuck planes, in turn from the same state: the cost of watching every plane's
// progress each frame.
void BM_CityFrameHelpOnVsOff(benchmark::State& state) {
  std::vector<double> on, off;
  for (auto _ : state) {
    restoreFlying();
    helpStuckPlanes = true;
    double t0 = threadSeconds();
    stepCity(30);
    double t1 = threadSeconds();
    restoreFlying();
    helpStuckPlanes = false;
    double t2 = threadSeconds();
    stepCity(30);
    double t3 = threadSeconds();
    on.push_back(t1 - t0);
    off.push_back(t3 - t2);
  }
  helpStuckPlanes = true;
  const double onMedian = median(on), offMedian = median(off);
  state.counters["help_us"] = 1e6 * onMedian;
  state.counters["nohelp_us"] = 1e6 * offMedian;
  state.counters["ratio"] = onMedian / offMedian;
}

// The rare part of the help: putting a plane back (the cell search and the contact tests),
// which a plane needs at most once in 2 x 1200 frames.
void BM_PutPlaneBack(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    restoreFlying();
    state.ResumeTiming();
    putPlaneBack(5);
  }
}

// The parts of the full frame, to see where its time goes.
void BM_UpdateFlightOnly(benchmark::State& state) {
  const auto& snap = snapshots[static_cast<int>(state.range(0))];
  for (auto _ : state) {
    state.PauseTiming();
    restore(snap);
    state.ResumeTiming();
    updateFlight(kFrameRate);
  }
}

// Collision alone, with the saver's near callback or the minimal one.
template <dNearCallback* callback>
void collideOnly(benchmark::State& state) {
  restore(snapshots[static_cast<int>(state.range(0))]);
  for (auto _ : state) {
    dSpaceCollide(scene.space, nullptr, callback);
    dJointGroupEmpty(scene.contactGroup);
  }
}

void BM_CollideOnly(benchmark::State& state) { collideOnly<nearCallback>(state); }
void BM_BareCollideOnly(benchmark::State& state) { collideOnly<bareNearCallback>(state); }

void BM_QuickStepOnly(benchmark::State& state) {
  const auto& snap = snapshots[static_cast<int>(state.range(0))];
  for (auto _ : state) {
    state.PauseTiming();
    restore(snap);
    dSpaceCollide(scene.space, nullptr, nearCallback);
    state.ResumeTiming();
    dWorldQuickStep(scene.world, 0.05f);
    dJointGroupEmpty(scene.contactGroup);
  }
}

void frameArgs(benchmark::internal::Benchmark* b) {
  for (int warm : kWarmFrames) b->Arg(warm);
  b->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_FullFrame)->Apply(frameArgs);
BENCHMARK(BM_BareFrame)->Apply(frameArgs);
BENCHMARK(BM_FullVsBareInterleaved)->Apply(frameArgs);
BENCHMARK(BM_UpdateFlightOnly)->Apply(frameArgs);
BENCHMARK(BM_CityFrameHelpOnVsOff)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PutPlaneBack)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_CollideOnly)->Apply(frameArgs);
BENCHMARK(BM_BareCollideOnly)->Apply(frameArgs);
BENCHMARK(BM_QuickStepOnly)->Apply(frameArgs);

// Keeps the median CPU time of each benchmark, and the median interleaved ratio, so the
// ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> medians;
  std::map<std::string, double> interleavedRatio;
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
      medians[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedCPUTime();
      const auto ratio = run.counters.find("ratio");
      if (ratio != run.counters.end()) interleavedRatio[run.run_name.args] = ratio->second.value;
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  pinRandomSeed(20240611);
  buildScene(settings.sGravity);
  int frame = 0;
  for (int warm : kWarmFrames) {
    for (; frame < warm; ++frame) {
      updateFlight(kFrameRate);
      simulationStep();
    }
    snapshots[warm] = takeSnapshot();
  }
  for (int k = 0; k < kPlaneCount; ++k) switchAutopilot(k, true);
  for (int i = 0; i < kFlyingFrames; ++i) stepCity(30);
  flyingBodies = takeSnapshot();
  std::copy(std::begin(scene.planes), std::end(scene.planes), std::begin(flyingPlanes));

  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (int warm : kWarmFrames) {
    const std::string suffix = "/" + std::to_string(warm);
    const auto full = reporter.medians.find("BM_FullFrame" + suffix);
    const auto bare = reporter.medians.find("BM_BareFrame" + suffix);
    if (full != reporter.medians.end() && bare != reporter.medians.end())
      std::printf("after %d frames: full %.1f us, bare %.1f us, ratio %.3f (target <= 1.10)\n",
                  warm, full->second, bare->second, full->second / bare->second);
    const auto interleaved = reporter.interleavedRatio.find(std::to_string(warm));
    if (interleaved != reporter.interleavedRatio.end())
      std::printf("after %d frames: interleaved ratio %.3f (target <= 1.10)\n", warm,
                  interleaved->second);
  }
  const auto help = reporter.interleavedRatio.find("");
  if (help != reporter.interleavedRatio.end())
    std::printf("every autopilot flying: the frame with the help for stuck planes / without it "
                "%.4f (target <= 1.01)\n", help->second);
  destroyWorld();
  benchmark::Shutdown();
  return 0;
}
